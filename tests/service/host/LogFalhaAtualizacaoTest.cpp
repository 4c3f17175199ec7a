// When a failed start-time update may go to the cloud's log again: an hour
// after the last record by the INI file's moment, on either side of it (a
// clock set back by an hour or more holds nothing back), and at once when
// the moment is missing or unreadable; writing the moment keeps the file's
// other lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/host/LogFalhaAtualizacao.h"
#include "support/Momento.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::Momento;

class LogFalhaAtualizacaoTest : public ::testing::Test {
protected:
    teste::PastaTemporaria pasta;
    const std::string ini = pasta / "VandoroTidevault.ini";
};

TEST_F(LogFalhaAtualizacaoTest, AnHourAfterTheLastRecordOrWithoutOne) {
    const TDateTime registro = Momento(2026, 6, 10, 14, 30, 0);
    struct Caso {
        const char* nome;
        std::string valor;  // of the key; "-" for no key
        TDateTime agora;
        bool permitido;
    };
    const std::vector<Caso> casos = {
        {"sem registro", "-", registro, true},
        {"no mesmo momento", "10/06/2026 14:30:00", registro, false},
        {"um minuto antes da hora", "10/06/2026 14:30:00", Momento(2026, 6, 10, 15, 29, 0), false},
        {"uma hora depois", "10/06/2026 14:30:00", Momento(2026, 6, 10, 15, 30, 0), true},
        {"relógio atrasado meia hora", "10/06/2026 14:30:00", Momento(2026, 6, 10, 14, 0, 0), false},
        {"relógio atrasado duas horas", "10/06/2026 14:30:00", Momento(2026, 6, 10, 12, 30, 0), true},
        {"texto ilegível", "ontem", registro, true},
    };
    for (const auto& c : casos) {
        std::string conteudo = "[SISTEMA]\nDATAVERIFICACAOATIVO=10/06/2026\n";
        if (c.valor != "-") conteudo += "DATAHORALOGFALHAATUALIZACAO=" + c.valor + "\n";
        teste::EscreveArquivo(ini, conteudo);
        EXPECT_EQ(LogFalhaAtualizacaoPermitido(ini, c.agora), c.permitido) << c.nome;
    }
}

TEST_F(LogFalhaAtualizacaoTest, TheMomentIsWrittenBesideTheOtherLines) {
    teste::EscreveArquivo(ini, "[BANCO]\nCAMINHO=/dados/erp.fdb\n[SISTEMA]\nDATAVERIFICACAOATIVO=10/06/2026\n");

    AnotaLogFalhaAtualizacao(ini, Momento(2026, 6, 10, 14, 30, 5));

    EXPECT_EQ(teste::LeArquivo(ini), "[BANCO]\nCAMINHO=/dados/erp.fdb\n[SISTEMA]\nDATAVERIFICACAOATIVO=10/06/2026\n"
                                     "DATAHORALOGFALHAATUALIZACAO=10/06/2026 14:30:05\n");
    EXPECT_FALSE(LogFalhaAtualizacaoPermitido(ini, Momento(2026, 6, 10, 15, 30, 4)));
    EXPECT_TRUE(LogFalhaAtualizacaoPermitido(ini, Momento(2026, 6, 10, 15, 30, 5)));
}

}  // namespace
}  // namespace tv
