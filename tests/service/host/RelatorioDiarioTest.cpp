// The daily plan report's rules in the INI file: which day texts make it
// run, what is written back, and that every other line stays as it was.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/DateTime.h"
#include "service/host/ApoioRelatorioDiario.h"
#include "service/host/RelatorioDiario.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::Hoje;

// Antes and Depois hold the complete text of the file, line endings included, so a row also pins
// the lines the report has no business touching.
struct Caso {
    const char* Nome;
    std::string Antes;   // the file before; "-" for no file
    bool Reporta;
    std::string Depois;  // the file afterwards
};

class RelatorioDiarioTest : public ::testing::TestWithParam<Caso> {};

TEST_P(RelatorioDiarioTest, ReportsWhenTheDayIsNotTodayAndStoresToday) {
    const Caso& caso = GetParam();
    teste::PastaTemporaria pasta;
    const std::string ini = pasta / "VandoroTidevault.ini";
    if (caso.Antes != "-") teste::EscreveArquivo(ini, caso.Antes);
    int relatorios = 0;

    // The callback only counts, so the returned bool and the number of calls are checked apart:
    // true must go with exactly one call, false with none.
    EXPECT_EQ(ReportaPlanosUmaVezAoDia(ini, Hoje, [&] { ++relatorios; }), caso.Reporta);

    EXPECT_EQ(relatorios, caso.Reporta ? 1 : 0);
    // Compared in rows that do not report as well, where Depois equals Antes and any rewriting of
    // the file would show.
    EXPECT_EQ(teste::LeArquivo(ini), caso.Depois);
}

// CRLF endings, a comment line and accented text ahead of the section: all of it has to come back
// byte for byte.
const std::string Outras = "; gravado pelo programa de configuração\r\n[BANCO]\r\nCAMINHO=/dados/erp.fdb\r\n";

// A missing key goes in at the end of its own section, before [FIM], and a missing section at the
// end of the file. Added lines take the file's ending, CRLF after Outras, and LF in an empty file.
// 2024-05-10 names the same day yet still reports, because the stored text must have the
// dd/mm/yyyy form. Section and key match in any case, so the last row gains no second key.
INSTANTIATE_TEST_SUITE_P(Casos, RelatorioDiarioTest,
    ::testing::Values(
        Caso{"Hoje", Outras + "[SISTEMA]\r\nDATAVERIFICACAOATIVO=10/05/2024\r\nOUTRA=1\r\n", false,
             Outras + "[SISTEMA]\r\nDATAVERIFICACAOATIVO=10/05/2024\r\nOUTRA=1\r\n"},
        Caso{"Ontem", Outras + "[SISTEMA]\r\nDATAVERIFICACAOATIVO=09/05/2024\r\nOUTRA=1\r\n", true,
             Outras + "[SISTEMA]\r\nDATAVERIFICACAOATIVO=10/05/2024\r\nOUTRA=1\r\n"},
        Caso{"MesmoDiaEmOutroAno", "[SISTEMA]\nDATAVERIFICACAOATIVO=10/05/2023\n", true,
             "[SISTEMA]\nDATAVERIFICACAOATIVO=10/05/2024\n"},
        Caso{"ChaveAusente", Outras + "[SISTEMA]\r\nOUTRA=1\r\n[FIM]\r\n", true,
             Outras + "[SISTEMA]\r\nOUTRA=1\r\nDATAVERIFICACAOATIVO=10/05/2024\r\n[FIM]\r\n"},
        Caso{"SecaoAusente", Outras, true, Outras + "[SISTEMA]\r\nDATAVERIFICACAOATIVO=10/05/2024\r\n"},
        Caso{"ArquivoVazio", "", true, "[SISTEMA]\nDATAVERIFICACAOATIVO=10/05/2024\n"},
        Caso{"OutroFormato", "[SISTEMA]\nDATAVERIFICACAOATIVO=2024-05-10\n", true,
             "[SISTEMA]\nDATAVERIFICACAOATIVO=10/05/2024\n"},
        Caso{"TextoQueNaoEData", "[SISTEMA]\nDATAVERIFICACAOATIVO=ontem\n", true,
             "[SISTEMA]\nDATAVERIFICACAOATIVO=10/05/2024\n"},
        Caso{"ChaveEmOutraCaixa", "[sistema]\ndataVerificacaoAtivo=10/05/2024\n", false,
             "[sistema]\ndataVerificacaoAtivo=10/05/2024\n"}),
    [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

}  // namespace
}  // namespace tv
