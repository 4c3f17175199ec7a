// A cloud address that is not https: the start logs one Alerta naming it
// (without its login) and goes on; the address is used as it stands.
#include <gtest/gtest.h>

#include "service/host/ApoioServicoPrincipal.h"

#include <string>
#include <vector>

#include "service/host/AvisoNuvemSemCriptografia.h"
#include "service/host/ServicoPrincipal.h"
#include "support/CapturaLog.h"

namespace tv {
namespace {

class AvisoNuvemSemCriptografiaTest : public ServicoPrincipalTest {};

TEST_F(AvisoNuvemSemCriptografiaTest, AnAddressThatIsNotHttpsIsOneAlertaPerStartAndTheStartGoesOn) {
    const std::string texto =
        "O endereço do QVX Cloud (configuração URLQVXCLOUD) \"http://nuvem.exemplo:2020/qvxcloud\" não usa https: a "
        "senha da conta, o segredo do cliente OAuth, os tokens de acesso e os arquivos de backup trafegam sem "
        "criptografia. Configure um endereço https.";
    struct Caso {
        std::string Endereco;
        bool Lanca;
        std::vector<std::string> Alertas;
    };
    const std::vector<Caso> casos = {
        {"http://nuvem.exemplo:2020/qvxcloud", false, {texto}},
        // The login of an address never reaches the log.
        {"http://conta:s3nh4-da-url@nuvem.exemplo:2020/qvxcloud", false, {texto}},
        {" HTTP://nuvem.exemplo/ ", false,
         {TextoNuvemSemCriptografia("HTTP://nuvem.exemplo/")}},
        // Without a scheme the HTTP client goes over http.
        {"nuvem.exemplo/qvxcloud", false, {TextoNuvemSemCriptografia("nuvem.exemplo/qvxcloud")}},
        {"https://nuvem.exemplo/qvxcloud", false, {}},
        {"HTTPS://nuvem.exemplo/qvxcloud", false, {}},
        {"", false, {}},
        {"http://nuvem.exemplo", true, {}},  // a setting that cannot be read is the operations' concern
    };
    EscreveIni("10/05/2024");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Endereco);
        tarefas.Endereco = caso.Endereco;
        tarefas.EnderecoLanca = caso.Lanca;
        teste::CapturaLog log;
        TVandoroTidevaultService servico(tarefas, pasta.Caminho());
        EXPECT_TRUE(servico.ServiceStart().Prossegue);
        servico.ServiceStop();
        std::vector<std::string> alertas;
        for (const auto& linha : log.Linhas(Classe))
            if (linha.Nivel == "ALERTA") alertas.push_back(linha.Texto);
        EXPECT_EQ(alertas, caso.Alertas);
        EXPECT_EQ(log.Texto().find("s3nh4-da-url"), std::string::npos);
    }
}

}  // namespace
}  // namespace tv
