// The start-up checks over a played machine: each row sets one fault (or
// none) and says how the start must end, with which log lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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

class AmbienteFalso : public TAmbienteEntrada {
public:
    std::string Nome = "ServicoVandoroTidevault";
    std::string Versao = "3.0.11.33637";
    int FalhasAteRodar = 0;  // failed checks before the server runs; -1: never
    bool Registrado = false;
    bool BancoExiste = true;
    bool RegistroLanca = false;  // the store raises on the look-up
    bool GravacaoLanca = false;  // ... or on the write
    int32_t Instancias = 1;

    int Verificacoes = 0;
    std::vector<std::chrono::milliseconds> Pausas;
    std::vector<std::string> Gravados;

    std::string NomeExecutavel() override { return Nome; }
    std::string VersaoFirebird() override { return Versao; }
    bool FirebirdRodando() override {
        ++Verificacoes;
        return FalhasAteRodar >= 0 && Verificacoes > FalhasAteRodar;
    }
    bool Pausa(std::chrono::milliseconds pDuracao) override {
        Pausas.push_back(pDuracao);
        return false;
    }
    bool BancoRegistrado() override {
        if (RegistroLanca) throw std::runtime_error("registro corrompido");
        return Registrado;
    }
    bool ArquivoExiste(const std::string&) override { return BancoExiste; }
    void RegistraBanco(const std::string& pCaminho) override {
        if (GravacaoLanca) throw std::runtime_error("sem permissão de escrita");
        Gravados.push_back(pCaminho);
    }
    int32_t InstanciasEmExecucao() override { return Instancias; }
};

const std::string Espera = "Firebird não está em execução. Verificando novamente.";

struct Caso {
    const char* Nome;
    std::function<void(AmbienteFalso&)> Ajusta;
    bool Prossegue;
    int Codigo;
    std::string LinhaErro;  // the Erro line that ends the start; "" when it goes on
    int LinhasEspera;       // "não está em execução" lines
    std::vector<std::string> Gravados;
};

class VerificacoesEntradaTest : public ::testing::TestWithParam<Caso> {};

TEST_P(VerificacoesEntradaTest, EncerraOuProssegueComAsLinhasDoCaso) {
    const Caso& caso = GetParam();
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
        if (linha.Nivel == "ERRO" && linha.Texto.rfind("Exceção ", 0) != 0) erros.push_back(linha.Texto);
    }
    EXPECT_EQ(esperas, caso.LinhasEspera);
    if (caso.LinhaErro.empty())
        EXPECT_TRUE(erros.empty()) << erros.front();
    else
        EXPECT_EQ(erros, std::vector<std::string>{caso.LinhaErro});
    // One pause of 5 s after each failed check but the last.
    EXPECT_EQ(ambiente.Pausas, std::vector<std::chrono::milliseconds>(caso.LinhasEspera, 5000ms));
    EXPECT_EQ(ambiente.Gravados, caso.Gravados);
}

const std::string Nome =
    "Nome da aplicação está inválido. O nome da aplicação está diferende de \"ServicoVandoroTidevault\". Defina o "
    "nome corretamente, ou não será possível utilizá-la.\rA aplicação será finalizada.";
const std::string Versao = "Versão do Firebird inválida.\rA aplicação será finalizada.";
const std::string SemFirebird =
    "Após 30 tentativas, a instância do Firebird não foi encontrada.\rVerifique a instalação e a disponibilidade do "
    "mesmo.\rA aplicação será finalizada.";
const std::string Registro =
    "Sem acesso ao registro do Windows. Verifique se a aplicação está executando como Administrador.\rA aplicação "
    "será finalizada.";
const std::string Sessao = "Somente uma sessão do sistema é permitida.\rO sistema será finalizado.";
const std::vector<std::string> Padrao{"/opt/vault/Banco/VandoroBackup.FB"};

INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacoesEntradaTest,
    ::testing::Values(
        Caso{"TudoCerto", [](AmbienteFalso&) {}, true, 0, "", 0, Padrao},
        Caso{"NomeEmOutraCaixa", [](AmbienteFalso& a) { a.Nome = "servicovandorotidevault"; }, false, 78, Nome, 0,
             {}},
        Caso{"NomeComExe", [](AmbienteFalso& a) { a.Nome = "ServicoVandoroTidevault.exe"; }, false, 78, Nome, 0, {}},
        Caso{"NomeCortadoComoComm", [](AmbienteFalso& a) { a.Nome = "ServicoVandoroT"; }, false, 78, Nome, 0, {}},
        Caso{"Versao21", [](AmbienteFalso& a) { a.Versao = "2.1.7.18553"; }, false, 78, Versao, 0, {}},
        Caso{"Versao19", [](AmbienteFalso& a) { a.Versao = "1.9.0.1"; }, false, 78, Versao, 0, {}},
        Caso{"Versao25", [](AmbienteFalso& a) { a.Versao = "2.5.9.27139"; }, true, 0, "", 0, Padrao},
        Caso{"Versao30", [](AmbienteFalso& a) { a.Versao = "3.0.10.33601"; }, true, 0, "", 0, Padrao},
        Caso{"VersaoIlegivel", [](AmbienteFalso& a) { a.Versao = ""; }, true, 0, "", 0, Padrao},
        Caso{"VersaoSemNumeros", [](AmbienteFalso& a) { a.Versao = "WI-T.1"; }, true, 0, "", 0, Padrao},
        Caso{"ServidorRodaAposTresVerificacoes", [](AmbienteFalso& a) { a.FalhasAteRodar = 3; }, true, 0, "", 3,
             Padrao},
        Caso{"ServidorRodaNaUltimaVerificacao", [](AmbienteFalso& a) { a.FalhasAteRodar = 30; }, true, 0, "", 30,
             Padrao},
        Caso{"ServidorNuncaRoda", [](AmbienteFalso& a) { a.FalhasAteRodar = -1; }, false, 1, SemFirebird, 30, {}},
        Caso{"BancoJaRegistrado", [](AmbienteFalso& a) { a.Registrado = true; }, true, 0, "", 0, {}},
        Caso{"BancoPadraoAusente", [](AmbienteFalso& a) { a.BancoExiste = false; }, true, 0, "", 0, {}},
        Caso{"RegistroLancaNaLeitura", [](AmbienteFalso& a) { a.RegistroLanca = true; }, false, 78, Registro, 0, {}},
        Caso{"RegistroLancaNaGravacao", [](AmbienteFalso& a) { a.GravacaoLanca = true; }, false, 78, Registro, 0,
             {}},
        Caso{"SegundaInstancia", [](AmbienteFalso& a) { a.Instancias = 2; }, false, 1, Sessao, 0, Padrao}),
    [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

TEST(VerificacoesEntrada, VerificaAsFalhasNaOrdemEParaNaPrimeira) {
    // A wrong name stops before anything else is asked.
    AmbienteFalso ambiente;
    ambiente.Nome = "outro";
    ambiente.FalhasAteRodar = -1;
    ambiente.Instancias = 3;
    EXPECT_FALSE(VerificaEntrada(ambiente, "/opt/vault/").Prossegue);
    EXPECT_EQ(ambiente.Verificacoes, 0);
    EXPECT_TRUE(ambiente.Pausas.empty());
}

TEST(VerificacoesEntrada, UmaParadaDuranteAEsperaEncerraSemFalha) {
    class AmbienteParado : public AmbienteFalso {
        bool Pausa(std::chrono::milliseconds pDuracao) override {
            AmbienteFalso::Pausa(pDuracao);
            return Pausas.size() == 2;
        }
    } ambiente;
    ambiente.FalhasAteRodar = -1;
    const TDesfechoInicio desfecho = VerificaEntrada(ambiente, "/opt/vault/");
    EXPECT_FALSE(desfecho.Prossegue);
    EXPECT_EQ(desfecho.Codigo, codigo_saida::Normal);
    EXPECT_EQ(ambiente.Verificacoes, 2);
}

TEST(AmbienteEntradaSistema, APausaCorreNoRelogioDoProcessoEAcabaComAParada) {
    teste::GuardaRelogio relogio(EncodeDateTime(2024, 5, 10, 10, 0, 0, 0));
    TSinalParada parada;
    TAmbienteEntradaSistema ambiente(parada);
    bool parou = true;
    std::thread espera([&] { parou = ambiente.Pausa(5000ms); });
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    relogio->AvancaSegundos(5);
    espera.join();
    EXPECT_FALSE(parou);

    std::thread interrompida([&] { parou = ambiente.Pausa(5000ms); });
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    parada.Para();
    interrompida.join();
    EXPECT_TRUE(parou);
}

TEST(AmbienteEntradaSistema, ContaAsInstanciasPeloCaminhoCompletoNuncaPeloNome) {
    // Two copies of one program under the same long name in two folders:
    // each folder's copy is an installation of its own.
    teste::PastaTemporaria pasta;
    const std::string nome = "ServicoVandoroTidevault-instancias-" + std::to_string(::getpid());
    std::filesystem::create_directories(pasta / "a");
    std::filesystem::create_directories(pasta / "b");
    const std::string a = pasta / ("a/" + nome), b = pasta / ("b/" + nome);
    std::filesystem::copy_file(teste::ProgramaDeTeste("filho_teste"), a);
    std::filesystem::copy_file(teste::ProgramaDeTeste("filho_teste"), b);
    std::vector<pid_t> pids;
    for (const auto& programa : {a, a, b})
        pids.push_back(static_cast<pid_t>(TFuncoes::CriaProcesso(TComando{{programa, "dorme"}, {}})));
    // The new images may take a moment to replace the forked ones.
    for (auto limite = std::chrono::steady_clock::now() + 5s;
         InstanciasDoExecutavel(a) + InstanciasDoExecutavel(b) < 3 && std::chrono::steady_clock::now() < limite;)
        std::this_thread::yield();

    EXPECT_EQ(InstanciasDoExecutavel(a), 2);
    EXPECT_EQ(InstanciasDoExecutavel(b), 1);
    EXPECT_EQ(TFuncoes::QuantidaProcessoRodando(nome), 3);  // what a count by name would see
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids) EXPECT_TRUE(teste::AguardaFimDoProcesso(pid, 5s));
    EXPECT_EQ(InstanciasDoExecutavel(a), 0);
}

}  // namespace
}  // namespace tv
