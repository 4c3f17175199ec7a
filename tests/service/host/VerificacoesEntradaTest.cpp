// The start-up checks over a played machine: each row sets one fault (or
// none) and says how the start must end, with which log lines.
#include <gtest/gtest.h>

#include "service/host/ApoioVerificacoesEntrada.h"
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/SinalParada.h"
#include "service/host/AmbienteEntradaSistema.h"
#include "service/host/CodigosSaida.h"
#include "service/host/VerificacoesEntrada.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

// The text is compared whole with every captured line, so each repeat counts as one failed check
// of the server.
const std::string Espera = "Firebird não está em execução. Verificando novamente.";

struct CasoVerificacao {
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // hold only letters, digits or underscores.
    const char* Nome;
    std::function<void(AmbienteFalso&)> Ajusta;
    bool Prossegue;
    // 0 when the start goes on; a start that ends carries 78 or 1.
    int Codigo;
    std::string LinhaErro;  // the Erro line that ends the start; "" when it goes on
    int LinhasEspera;       // "não está em execução" lines
    // Compared in order with the paths the played machine recorded; empty where the start ends
    // before that step or the step has nothing to do.
    std::vector<std::string> Gravados;
};

class VerificacoesEntradaTest : public ::testing::TestWithParam<CasoVerificacao> {};

// The fault is set before the checks run, and the capture is opened before them too, since it must
// be there to receive their lines. Everything is then judged from outside: the outcome, the log,
// the pauses and the recorded paths.
TEST_P(VerificacoesEntradaTest, EndsOrGoesOnWithTheCasesLines) {
    const CasoVerificacao& caso = GetParam();
    AmbienteFalso ambiente;
    caso.Ajusta(ambiente);
    teste::CapturaLog log;

    const TDesfechoInicio desfecho = VerificaEntrada(ambiente, "/opt/vault/");

    EXPECT_EQ(desfecho.Prossegue, caso.Prossegue);
    EXPECT_EQ(desfecho.Codigo, caso.Codigo);
    int esperas = 0;
    std::vector<std::string> erros;
    for (const auto& linha : log.Linhas("*")) {
        if (linha.Texto == Espera) {
            EXPECT_EQ(linha.Nivel, "DEBUG");
            ++esperas;
        }
        // Lines that begin with "Exceção " are left out, so a row names only the message that ends
        // the start; rfind from position 0 is a plain prefix test.
        if (linha.Nivel == "ERRO" && linha.Texto.rfind("Exceção ", 0) != 0) erros.push_back(linha.Texto);
    }
    EXPECT_EQ(esperas, caso.LinhasEspera);
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    if (caso.LinhaErro.empty())
        EXPECT_TRUE(erros.empty()) << erros.front();
    else
        EXPECT_EQ(erros, std::vector<std::string>{caso.LinhaErro});
    // One pause of 5 s after each failed check but the last.
    EXPECT_EQ(ambiente.Pausas, std::vector<std::chrono::milliseconds>(caso.LinhasEspera, 5000ms));
    EXPECT_EQ(ambiente.Gravados, caso.Gravados);
}
// The \r characters belong to the message and are compared like any other; a \n in their place
// would fail the row.
const std::string SemFirebird =
    "Após 30 tentativas, a instância do Firebird não foi encontrada.\rVerifique a instalação e a disponibilidade do "
    "mesmo.\rA aplicação será finalizada.";
const std::string Registro =
    "Sem acesso ao registro do Windows. Verifique se a aplicação está executando como Administrador.\rA aplicação "
    "será finalizada.";
const std::string Sessao = "Somente uma sessão do sistema é permitida.\rO sistema será finalizado.";
const std::string Trava = "/opt/vault/log/ServicoVandoroTidevault.lock";
// Only the lock's own message, the one ELOOP gives; the row that uses it appends the closing
// sentence.
const std::string TravaComLink =
    "Não foi possível usar o arquivo de trava \"/opt/vault/log/ServicoVandoroTidevault.lock\": há um link simbólico "
    "no seu lugar.";
// Also expected by the two lock rows, because the default database is recorded before the lock is
// tried.
const std::vector<std::string> Padrao{"/opt/vault/Banco/VandoroBackup.FB"};

// The rows also fix the order of the checks. A wrong name or an old version ends with no wait line
// and nothing recorded, so both come before those steps. Versions 1.9 and 2.1 are refused, 2.5 and
// 3.0 pass, and one that is empty or has no numbers passes as well. With 30 failures the start
// still goes on after 30 waits, so a 31st check is made; a server that never runs ends it there
// with the same 30 waits.
INSTANTIATE_TEST_SUITE_P(Casos, VerificacoesEntradaTest,
    ::testing::Values(
        CasoVerificacao{"TudoCerto", [](AmbienteFalso&) {}, true, 0, "", 0, Padrao},
        CasoVerificacao{"NomeEmOutraCaixa", [](AmbienteFalso& a) { a.Nome = "servicovandorotidevault"; }, false, 78, Nome, 0,
             {}},
        CasoVerificacao{"NomeComExe", [](AmbienteFalso& a) { a.Nome = "ServicoVandoroTidevault.exe"; }, false, 78, Nome, 0, {}},
        CasoVerificacao{"NomeCortadoComoComm", [](AmbienteFalso& a) { a.Nome = "ServicoVandoroT"; }, false, 78, Nome, 0, {}},
        CasoVerificacao{"Versao21", [](AmbienteFalso& a) { a.Versao = "2.1.7.18553"; }, false, 78, Versao, 0, {}},
        CasoVerificacao{"Versao19", [](AmbienteFalso& a) { a.Versao = "1.9.0.1"; }, false, 78, Versao, 0, {}},
        CasoVerificacao{"Versao25", [](AmbienteFalso& a) { a.Versao = "2.5.9.27139"; }, true, 0, "", 0, Padrao},
        CasoVerificacao{"Versao30", [](AmbienteFalso& a) { a.Versao = "3.0.10.33601"; }, true, 0, "", 0, Padrao},
        CasoVerificacao{"VersaoIlegivel", [](AmbienteFalso& a) { a.Versao = ""; }, true, 0, "", 0, Padrao},
        CasoVerificacao{"VersaoSemNumeros", [](AmbienteFalso& a) { a.Versao = "WI-T.1"; }, true, 0, "", 0, Padrao},
        CasoVerificacao{"ServidorRodaAposTresVerificacoes", [](AmbienteFalso& a) { a.FalhasAteRodar = 3; }, true, 0, "", 3,
             Padrao},
        CasoVerificacao{"ServidorRodaNaUltimaVerificacao", [](AmbienteFalso& a) { a.FalhasAteRodar = 30; }, true, 0, "", 30,
             Padrao},
        CasoVerificacao{"ServidorNuncaRoda", [](AmbienteFalso& a) { a.FalhasAteRodar = -1; }, false, 1, SemFirebird, 30, {}},
        CasoVerificacao{"BancoJaRegistrado", [](AmbienteFalso& a) { a.Registrado = true; }, true, 0, "", 0, {}},
        CasoVerificacao{"BancoPadraoAusente", [](AmbienteFalso& a) { a.BancoExiste = false; }, true, 0, "", 0, {}},
        CasoVerificacao{"RegistroIlegivel",
             [](AmbienteFalso& a) {
                 // Three faults at once, yet only the registry's message is expected: its reading
                 // comes first and hides the other two.
                 a.LeituraLanca = true;
                 // Alone, this version would end the start with the version message.
                 a.Versao = "2.1.7.18553";
                 // Alone, this would add 30 wait lines; the row expects none.
                 a.FalhasAteRodar = -1;
             },
             false, 78, Registro, 0, {}},
        CasoVerificacao{"RegistroLancaNaLeitura", [](AmbienteFalso& a) { a.RegistroLanca = true; }, false, 78, Registro, 0, {}},
        CasoVerificacao{"RegistroLancaNaGravacao", [](AmbienteFalso& a) { a.GravacaoLanca = true; }, false, 78, Registro, 0,
             {}},
        CasoVerificacao{"SegundaInstancia", [](AmbienteFalso& a) { a.OutraInstancia = true; }, false, 1, Sessao, 0, Padrao},
        CasoVerificacao{"TravaInutilizavel", [](AmbienteFalso& a) { a.TravaLanca = ErroTravaInstancia(Trava, ELOOP); },
             false, 78, TravaComLink + "\rA aplicação será finalizada.", 0, Padrao}),
    [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

}  // namespace
}  // namespace tv
