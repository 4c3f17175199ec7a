// A failure that comes back at every tick is said once a spell: its first
// occurrence, then at most once an hour of steady time, and one Info line
// when it clears; each plan and cause on its own.
#include "foundation/FalhasRepetidas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/CapturaLog.h"
#include "support/Momento.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::LinhaLog;
using R = TFalhasRepetidas::TRepeticao;

class TFonteDeTeste : public TObject {};

TEST(FalhasRepetidasTest, ASpellIsLoggedAtItsStartHourlyAndWhenItClears) {
    teste::GuardaRelogio relogio(teste::Momento(2026, 6, 10, 9, 0));
    TFalhasRepetidas falhas;
    TFonteDeTeste fonte;
    teste::CapturaLog log;
    const auto ocorre = [&](int32_t pPlano, const std::string& pTexto) {
        return falhas.Ocorreu(&fonte, TTipoLog::Erro, pPlano, "banco", pTexto);
    };

    // One plan failing every 30 seconds for two hours and a half: its first
    // occurrence, then the first one an hour after the last line.
    std::vector<int> registradas;
    for (int i = 0; i <= 300; ++i) {
        if (ocorre(1, "falha " + std::to_string(i))) registradas.push_back(i);
        relogio->Avanca(30s);
    }
    EXPECT_EQ(registradas, (std::vector<int>{0, 120, 240}));

    // A wall clock set forward does not count: the hour is steady time.
    relogio->Define(teste::Momento(2026, 6, 10, 18, 0));
    EXPECT_FALSE(ocorre(1, "relógio adiantado"));

    // Another plan, and another cause of the same plan, are spells of their own.
    EXPECT_TRUE(ocorre(2, "outro plano"));
    EXPECT_TRUE(falhas.Ocorreu(&fonte, TTipoLog::Erro, 1, "horário", "outra causa"));

    // Cleared: one line, once; the next occurrence starts a new spell.
    EXPECT_TRUE(falhas.Cessou(&fonte, 1, "banco", "voltou"));
    EXPECT_FALSE(falhas.Cessou(&fonte, 1, "banco", "voltou de novo"));
    EXPECT_FALSE(falhas.Cessou(&fonte, 3, "banco", "nunca falhou"));
    EXPECT_TRUE(ocorre(1, "de novo"));
    EXPECT_FALSE(falhas.Ocorreu(&fonte, TTipoLog::Erro, 1, "horário", "outra causa, ainda"))
        << "clearing one cause leaves the other's spell";

    EXPECT_EQ(log.Linhas("TFonteDeTeste"),
              (std::vector<LinhaLog>{{"ERRO", "TFonteDeTeste", "de novo"},
                                     {"ERRO", "TFonteDeTeste", "falha 0"},
                                     {"ERRO", "TFonteDeTeste", "falha 120"},
                                     {"ERRO", "TFonteDeTeste", "falha 240"},
                                     {"ERRO", "TFonteDeTeste", "outra causa"},
                                     {"ERRO", "TFonteDeTeste", "outro plano"},
                                     {"INFO", "TFonteDeTeste", "voltou"}}));
}

TEST(FalhasRepetidasTest, AStateOfTheSettingsIsSaidOnceUntilItClears) {
    teste::GuardaRelogio relogio(teste::Momento(2026, 6, 10, 9, 0));
    TFalhasRepetidas falhas;
    TFonteDeTeste fonte;
    teste::CapturaLog log;
    int registradas = 0;
    for (int i = 0; i < 3 * 60; ++i) {  // three hours, within the log's day
        registradas += falhas.Ocorreu(&fonte, TTipoLog::Alerta, 7, "sem horário", "sem horário", R::Nunca);
        relogio->Avanca(1min);
    }
    EXPECT_EQ(registradas, 1);
    EXPECT_TRUE(falhas.Cessou(&fonte, 7, "sem horário", "com horário"));
    EXPECT_TRUE(falhas.Ocorreu(&fonte, TTipoLog::Alerta, 7, "sem horário", "sem horário", R::Nunca));
    EXPECT_EQ(log.Linhas("TFonteDeTeste"), (std::vector<LinhaLog>{{"ALERTA", "TFonteDeTeste", "sem horário"},
                                                                  {"ALERTA", "TFonteDeTeste", "sem horário"},
                                                                  {"INFO", "TFonteDeTeste", "com horário"}}));
}

}  // namespace
}  // namespace tv
