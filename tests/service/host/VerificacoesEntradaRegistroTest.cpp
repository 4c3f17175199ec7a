// The settings store's mode at the start: a store that users other than its
// owner may open is one Alerta naming the file and its mode, and never stops
// the start.
#include <gtest/gtest.h>

#include "service/host/ApoioVerificacoesEntrada.h"

#include <cstdio>
#include <string>
#include <vector>

#include "service/host/VerificacoesEntrada.h"
#include "support/CapturaLog.h"

namespace tv {
namespace {

TEST(VerificacoesEntradaRegistroTest, AStoreOthersMayOpenIsOneAlertaAndTheStartGoesOn) {
    const std::string aberto =
        "O arquivo de configurações \"/etc/qvx-zavevezodev/registry.json\" tem o modo 0644: outros usuários podem "
        "acessá-lo, e ele guarda a chave dos arquivos de backup e o segredo OAuth do QVX Cloud. Deixe-o com o modo "
        "0600.";
    struct Caso {
        mode_t Modo;  // 0: no store file
        int Alertas;
    };
    for (const Caso& caso : std::vector<Caso>{
             {0600, 0}, {0400, 0}, {0, 0}, {0644, 1}, {0640, 1}, {0604, 1}, {0620, 1}, {0602, 1}, {0666, 1}}) {
        SCOPED_TRACE(caso.Modo);
        AmbienteFalso ambiente;
        ambiente.ModoDoRegistro = caso.Modo;
        teste::CapturaLog log;
        EXPECT_TRUE(VerificaEntrada(ambiente, "/opt/vault/").Prossegue);
        int alertas = 0;
        for (const auto& linha : log.Linhas("*")) {
            if (linha.Nivel != "ALERTA") continue;
            ++alertas;
            char modo[8];
            std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(caso.Modo));
            EXPECT_NE(linha.Texto.find(std::string("\" tem o modo ") + modo + ":"), std::string::npos) << linha.Texto;
            if (caso.Modo == 0644) {
                EXPECT_EQ(linha.Texto, aberto);
            }
        }
        EXPECT_EQ(alertas, caso.Alertas);
    }
}

}  // namespace
}  // namespace tv
