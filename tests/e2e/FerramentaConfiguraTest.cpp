// tidevault-configura as an operator runs it against the real Firebird
// server: a value it cannot use (or that does not fit its column) is refused
// before anything is written, a run that fails leaves the installation as it
// was, a run again changes only what its options name, and two ERP databases
// of one company become two plans of their own that the real program backs
// up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/InstalacaoServico.h"
#include "fakes/ServidorNuvemFalso.h"
#include "foundation/Criptografia.h"
#include "platform/ConteudoRegistro.h"
#include "platform/DateTime.h"
#include "platform/ProcessoFilho.h"
#include "platform/RegistroArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "support/BancoTeste.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/Contem.h"
#include "support/ExecutaPrograma.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv::teste::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Argumentos = std::vector<std::pair<std::string, std::string>>;

// A folder as the program's installation holds it before its first
// configuration: Banco/ reachable by the server, the settings store with the
// installation defaults.
class Instalacao {
public:
    Instalacao() {
        fs::create_directories(vPasta / "Banco");
        fs::permissions(vPasta / "Banco", fs::perms::all);
        TRegistroArquivo(Registro()).MesclaAusentes(TRegistroArquivo(CaminhoPadroesRegistro()).Le());
    }

    std::string Registro() const { return vPasta / "registry.json"; }
    std::string Banco() const { return vPasta / "Banco/VandoroBackup.FB"; }
    std::string Erp() const { return vPasta / "erp.fdb"; }

    // Runs the tool with the options every run needs, those of pMais in
    // place of the defaults, and the login and cloud password of pAmbiente.
    ResultadoPrograma Configura(const Argumentos& pMais, Argumentos pAmbiente) const {
        Argumentos opcoes{{"--programa", vPasta.Caminho()}, {"--erp", Erp()},
                          {"--nuvem", "http://127.0.0.1:9"},  {"--cnpj", "11222333000181"},
                          {"--usuario-nuvem", "conta"},       {"--horarios", "02:00"},
                          {"--cria-erp-exemplo", "10"}};
        // An empty value leaves the option out, but for those that take an
        // empty text; the flags take none.
        const auto bandeira = [](const std::string& pNome) {
            return pNome == "--sem-email" || pNome == "--envio-unico";
        };
        for (const auto& [nome, valor] : pMais) {
            std::erase_if(opcoes, [&](const auto& o) { return o.first == nome; });
            if (!valor.empty() || nome == "--cnpj" || nome == "--empresa" || bandeira(nome))
                opcoes.emplace_back(nome, valor);
        }
        std::vector<std::string> argv{TIDEVAULT_FERRAMENTA_CONFIGURA};
        for (const auto& [nome, valor] : opcoes) {
            argv.push_back(nome);
            if (!bandeira(nome)) argv.push_back(valor);
        }
        pAmbiente.emplace_back(TRegistroArquivo::VariavelCaminho, Registro());
        return ExecutaPrograma(argv, pAmbiente);
    }

    static Argumentos Ambiente() {
        const auto login = LoginTeste();
        return {{"TIDEVAULT_FB_USER", login.User_Name},
                {"TIDEVAULT_FB_PASSWORD", login.Password},
                {"TIDEVAULT_SENHA_NUVEM", "senha \"da' nuvem\n"}};
    }

    // The files of the folder (but the tool's own log) and of Banco/, with
    // the settings store's text.
    std::string Estado() const {
        std::string estado;
        for (const auto& nome : ConteudoPasta(vPasta.Caminho()))
            if (nome != "log") estado += nome + "\n";
        for (const auto& nome : ConteudoPasta(vPasta / "Banco")) estado += "Banco/" + nome + "\n";
        return estado + LeArquivo(Registro());
    }

private:
    PastaTemporaria vPasta{true, PastaDosBancosTeste()};
};

TEST(FerramentaConfiguraTest, RefusesAValueItCannotUseBeforeWritingAnything) {
    struct Caso {
        Argumentos Opcoes;
        std::string Nomeada;     // what the error names
        Argumentos Ambiente{};   // variables in place of the defaults
        std::string Oculto{};    // what the error must not show
    };
    // The ERP path of pBytes bytes: gbak keeps 255 bytes of the name it is
    // given, "localhost:" included.
    const auto erp = [](size_t pBytes) { return "/dados/" + std::string(pBytes - 11, 'e') + ".fdb"; };
    const std::string senhaLonga(31, 's');
    const std::vector<Caso> casos = {
        {{{"--horarios", "25:00"}}, "--horarios"},
        {{{"--horarios", "02:00,13:60"}}, "--horarios"},
        {{{"--horarios", "duas"}}, "--horarios"},
        {{{"--horarios", ""}, {"--a-cada", "abc"}}, "--a-cada"},
        {{{"--horarios", ""}, {"--a-cada", "0"}}, "--a-cada"},
        {{{"--cria-erp-exemplo", "muitas"}}, "--cria-erp-exemplo"},
        {{{"--cnpj", "11 222 333/0001-81"}}, "--cnpj"},
        {{{"--cnpj", "11222333000181'--"}}, "--cnpj"},
        {{{"--cnpj", "1122233300018100000"}}, "--cnpj"},
        {{{"--cnpj", ""}}, "--cnpj"},
        // A CNPJ is 12 letters or digits and 2 check digits, a CPF 11 digits
        // with theirs.
        {{{"--cnpj", "11.222.333/0001-82"}}, "--cnpj"},
        {{{"--cnpj", "1122233300018"}}, "--cnpj"},
        {{{"--cnpj", "11.111.111/1111-11"}}, "--cnpj"},
        {{{"--cnpj", "12.ABC.345/01DE-36"}}, "--cnpj"},
        {{{"--cnpj", "12.ABC.345/01DE-3A"}}, "--cnpj"},
        {{{"--cnpj", "12.ABÇ.345/01DE-35"}}, "--cnpj"},
        {{{"--cnpj", "12.ABC.345/01DE"}}, "--cnpj"},
        {{{"--cnpj", "529.982.247-24"}}, "--cnpj"},
        {{{"--cnpj", "529.982.2A7-25"}}, "--cnpj"},
        {{{"--cnpj", "111.111.111-11"}}, "--cnpj"},
        {{{"--cnpj", "529.982.247-2"}}, "--cnpj"},
        // Values longer than their columns, or without a WIN1252 form.
        {{{"--empresa", std::string(1000, 'x')}}, "--empresa"},
        {{{"--empresa", std::string(101, 'x')}}, "--empresa"},
        {{{"--empresa", "Empresa 東京"}}, "--empresa"},
        {{{"--empresa", ""}}, "--empresa"},
        {{{"--usuario-nuvem", std::string(31, 'u')}}, "--usuario-nuvem"},
        {{{"--nuvem", "http://127.0.0.1:9/" + std::string(490, 'n')}}, "--nuvem"},
        {{{"--erp", "/dados/" + std::string(600, 'e') + ".fdb"}, {"--cria-erp-exemplo", ""}}, "--erp"},
        {{{"--erp", erp(256)}, {"--cria-erp-exemplo", ""}}, "--erp"},
        {{{"--erp", erp(246)}, {"--cria-erp-exemplo", ""}}, "--erp"},
        {{{"--erp", "/dados/東京.fdb"}, {"--cria-erp-exemplo", ""}}, "--erp"},
        {{}, "TIDEVAULT_SENHA_NUVEM", {{"TIDEVAULT_SENHA_NUVEM", senhaLonga}}, senhaLonga},
        {{}, "TIDEVAULT_SENHA_NUVEM", {{"TIDEVAULT_SENHA_NUVEM", "senha ☃"}}, "☃"},
        {{}, "TIDEVAULT_FB_USER", {{"TIDEVAULT_FB_USER", std::string(31, 'u')}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Opcoes.empty() ? caso.Ambiente.back().first
                                         : caso.Opcoes.back().first + "=" + caso.Opcoes.back().second.substr(0, 80));
        Instalacao instalacao;
        const std::string antes = instalacao.Estado();
        auto ambiente = Instalacao::Ambiente();
        for (const auto& [nome, valor] : caso.Ambiente) {
            std::erase_if(ambiente, [&](const auto& a) { return a.first == nome; });
            ambiente.emplace_back(nome, valor);
        }
        const auto resultado = instalacao.Configura(caso.Opcoes, ambiente);
        EXPECT_EQ(resultado.Codigo, 2) << resultado.Saida;
        EXPECT_TRUE(Contem(resultado.Saida, caso.Nomeada)) << resultado.Saida;
        if (!caso.Oculto.empty()) {
            EXPECT_FALSE(Contem(resultado.Saida, caso.Oculto)) << resultado.Saida;
        }
        EXPECT_EQ(instalacao.Estado(), antes);
    }

    // No cloud password in the environment.
    Instalacao instalacao;
    const std::string antes = instalacao.Estado();
    auto ambiente = Instalacao::Ambiente();
    ambiente.pop_back();
    ambiente.emplace_back("TIDEVAULT_SENHA_NUVEM", "");
    const auto resultado = instalacao.Configura({}, ambiente);
    EXPECT_EQ(resultado.Codigo, 1) << resultado.Saida;
    EXPECT_TRUE(Contem(resultado.Saida, "TIDEVAULT_SENHA_NUVEM")) << resultado.Saida;
    EXPECT_EQ(instalacao.Estado(), antes);
}

TEST(FerramentaConfiguraTest, AWrongLoginLeavesTheRegisteredServiceDatabaseAsItWas) {
    Instalacao instalacao;
    // Times as an operator may type them, stored as the schedule reads them;
    // a CNPJ as it is usually written, stored as its digits.
    const auto primeira = instalacao.Configura({{"--horarios", "2:0,13:05"}, {"--cnpj", "11.222.333/0001-81"}},
                                               Instalacao::Ambiente());
    ASSERT_EQ(primeira.Codigo, 0) << primeira.Saida;
    {
        TSQLConnection conexao(LoginTeste(instalacao.Banco()));
        conexao.Open();
        EXPECT_EQ(Valor(conexao, "SELECT LIST(DISTINCT TRIM(HORARIO)) FROM AGENDAMENTOS"), "02:00,13:05");
        EXPECT_EQ(Valor(conexao, "SELECT CNPJ FROM EMPRESA"), "11222333000181");
    }

    const std::string antes = instalacao.Estado();
    auto ambiente = Instalacao::Ambiente();
    ambiente[1].second = "não é a senha";
    const auto resultado = instalacao.Configura({}, ambiente);
    EXPECT_EQ(resultado.Codigo, 1) << resultado.Saida;
    EXPECT_EQ(instalacao.Estado(), antes) << "the service would no longer reach its database";
}

// A CNPJ of letters and digits and a CPF, typed with or without their
// punctuation and letters in either case, are stored without punctuation,
// letters in upper case (as a CNPJ of digits is stored as its digits); the
// same number typed another way is the same company.
TEST(FerramentaConfiguraTest, AnAlphanumericCnpjAndACpfAreStoredWithoutPunctuation) {
    Instalacao instalacao;
    const struct {
        const char* digitado;
        const char* gravado;
        int empresas;  // companies after the run
    } casos[] = {
        {"12.ABC.345/01DE-35", "12ABC34501DE35", 1},
        {"12.abc.345/01de-35", "12ABC34501DE35", 1},
        {"12AbC34501dE35", "12ABC34501DE35", 1},
        {"529.982.247-25", "52998224725", 2},
        {"52998224725", "52998224725", 2},
        {"11.222.333/0001-81", "11222333000181", 3},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado);
        const auto resultado = instalacao.Configura({{"--cnpj", caso.digitado}}, Instalacao::Ambiente());
        ASSERT_EQ(resultado.Codigo, 0) << resultado.Saida;
        TSQLConnection conexao(LoginTeste(instalacao.Banco()));
        conexao.Open();
        EXPECT_EQ(Valor(conexao, "SELECT E.CNPJ FROM EMPRESA E JOIN BACKUPS B ON B.EMPRESAID = E.ID"), caso.gravado);
        EXPECT_EQ(Valor(conexao, "SELECT COUNT(*) FROM EMPRESA"), std::to_string(caso.empresas));
    }
    // A company an earlier version stored as typed is found and stored anew.
    {
        TSQLConnection conexao(LoginTeste(instalacao.Banco()));
        conexao.Open();
        conexao.ExecuteDirect("UPDATE EMPRESA SET CNPJ = '12.abc.345/01de-35' WHERE CNPJ = '12ABC34501DE35'");
    }
    ASSERT_EQ(instalacao.Configura({{"--cnpj", "12ABC34501DE35"}}, Instalacao::Ambiente()).Codigo, 0);
    TSQLConnection conexao(LoginTeste(instalacao.Banco()));
    conexao.Open();
    EXPECT_EQ(Valor(conexao, "SELECT COUNT(*) || ':' || LIST(CNPJ, ',') FROM (SELECT CNPJ FROM EMPRESA ORDER BY CNPJ)"),
              "3:11222333000181,12ABC34501DE35,52998224725");
}

TEST(FerramentaConfiguraTest, APlanItCannotWriteLeavesTheCompanyAndTheCloudAddressAsTheyWere) {
    Instalacao instalacao;
    ASSERT_EQ(instalacao.Configura({}, Instalacao::Ambiente()).Codigo, 0);
    const std::string consulta =
        "SELECT (SELECT LIST(NOME) FROM EMPRESA) || '|' || (SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = "
        "'URLQVXCLOUD') || '|' || (SELECT COUNT(*) FROM BACKUPS) FROM RDB$DATABASE";
    std::string antes;
    {
        TSQLConnection conexao(LoginTeste(instalacao.Banco()));
        conexao.Open();
        antes = Valor(conexao, consulta);
    }
    // The database refuses every plan row (the tool's own checks pass).
    {
        TSQLConnection conexao(LoginTeste(instalacao.Banco()));
        conexao.Open();
        conexao.ExecuteDirect("CREATE EXCEPTION E_PLANO_RECUSADO 'plano recusado'");
        conexao.ExecuteDirect(
            "CREATE TRIGGER T_PLANO_RECUSADO FOR BACKUPS BEFORE INSERT OR UPDATE AS BEGIN EXCEPTION "
            "E_PLANO_RECUSADO; END");
        conexao.Close();
    }
    const auto resultado = instalacao.Configura(
        {{"--erp", instalacao.Erp() + ".outro"}, {"--empresa", "Outra"}, {"--nuvem", "http://127.0.0.1:8"},
         {"--cria-erp-exemplo", ""}},
        Instalacao::Ambiente());
    EXPECT_EQ(resultado.Codigo, 1) << resultado.Saida;
    EXPECT_TRUE(Contem(resultado.Saida, "plano recusado")) << resultado.Saida;
    TSQLConnection conexao(LoginTeste(instalacao.Banco()));
    conexao.Open();
    EXPECT_EQ(Valor(conexao, consulta), antes);
}

TEST(FerramentaConfiguraTest, AnErpPathLongerThanThePlansDescriptionIsConfigured) {
    Instalacao instalacao;
    const std::string erp = "/dados/" + std::string(150, 'e') + ".fdb";
    const auto resultado =
        instalacao.Configura({{"--erp", erp}, {"--cria-erp-exemplo", ""}}, Instalacao::Ambiente());
    ASSERT_EQ(resultado.Codigo, 0) << resultado.Saida;
    TSQLConnection conexao(LoginTeste(instalacao.Banco()));
    conexao.Open();
    EXPECT_EQ(Valor(conexao, "SELECT TRIM(ORIGEM) FROM BACKUPS"), erp);
    EXPECT_EQ(Valor(conexao, "SELECT DESCRICAO FROM BACKUPS"), ("Backup de " + erp).substr(0, 100));
}

TEST(FerramentaConfiguraTest, RelativePathsAreRegisteredFromTheOperatorsFolder) {
    // The service and the server resolve a relative path from their own
    // folders, never from the one the tool ran in.
    Instalacao instalacao;
    const fs::path aqui = fs::current_path();
    const std::string pasta = fs::relative(fs::path(instalacao.Banco()).parent_path().parent_path(), aqui).string();
    const std::string erp = fs::relative(instalacao.Erp(), aqui).string();
    ASSERT_EQ(pasta.front(), '.');
    const auto resultado = instalacao.Configura({{"--programa", pasta}, {"--erp", erp}}, Instalacao::Ambiente());
    ASSERT_EQ(resultado.Codigo, 0) << resultado.Saida;
    const TConteudoRegistro registro = TRegistroArquivo(instalacao.Registro()).Le();
    const TValorRegistro* caminho = registro.Valor("SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault", "CaminhoBD");
    ASSERT_NE(caminho, nullptr);
    EXPECT_EQ(caminho->Texto, instalacao.Banco());
    TSQLConnection conexao(LoginTeste(instalacao.Banco()));
    conexao.Open();
    EXPECT_EQ(Valor(conexao, "SELECT TRIM(ORIGEM) FROM BACKUPS"), instalacao.Erp());
}

// Values at the very length of their columns (counted in characters, as
// the columns count them) are stored as given; a password of characters up
// to U+00FF comes back from its scrambled form.
TEST(FerramentaConfiguraTest, ValuesThatJustFitTheirColumnsAreStoredAsGiven) {
    Instalacao instalacao;
    std::string empresa, senhaNuvem;
    for (int i = 0; i < 100; ++i) empresa += "ç";
    for (int i = 0; i < 30; ++i) senhaNuvem += "ã";
    const std::string usuario(30, 'u');
    // 245 bytes: with "localhost:" in front, the 255 that gbak keeps.
    const std::string erp = "/dados/" + std::string(234, 'e') + ".fdb";
    ASSERT_EQ(erp.size(), 245u);
    auto ambiente = Instalacao::Ambiente();
    ambiente.back().second = senhaNuvem;
    const auto resultado = instalacao.Configura(
        {{"--empresa", empresa}, {"--usuario-nuvem", usuario}, {"--erp", erp}, {"--cria-erp-exemplo", ""}}, ambiente);
    ASSERT_EQ(resultado.Codigo, 0) << resultado.Saida;
    TSQLConnection conexao(LoginTeste(instalacao.Banco()));
    conexao.Open();
    EXPECT_EQ(Valor(conexao, "SELECT NOME FROM EMPRESA"), empresa);
    EXPECT_EQ(Valor(conexao, "SELECT RAZAOSOCIAL FROM EMPRESA"), empresa);
    EXPECT_EQ(Valor(conexao, "SELECT QVXCLOUD_USUARIO FROM EMPRESA"), usuario);
    EXPECT_EQ(Valor(conexao, "SELECT TRIM(ORIGEM) FROM BACKUPS"), erp);
    InstalaChaveCriptografiaPadrao();
    EXPECT_EQ(TCriptografia::get().decriptaString(Valor(conexao, "SELECT QVXCLOUD_SENHA FROM EMPRESA")), senhaNuvem);
}

bool IdentificadorAleatorio(const std::string& pTexto) {
    static const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(pTexto, uuid);
}

// Run again for the same ERP database, the tool writes what its options name
// (the schedule, the cloud account, the company of the CNPJ) and leaves the
// rest of the plan and the company as they are; the plan keeps its unique
// id, unless earlier versions of the tool made it one the run's work files
// cannot be named with, or gave another plan the same.
TEST(FerramentaConfiguraTest, RunAgainItChangesOnlyWhatItsOptionsName) {
    Instalacao instalacao;
    const std::string outroErp = instalacao.Erp() + ".dois";
    ASSERT_EQ(instalacao.Configura({{"--empresa", "Empresa Um"}}, Instalacao::Ambiente()).Codigo, 0);
    ASSERT_EQ(instalacao.Configura({{"--erp", outroErp}, {"--cria-erp-exemplo", ""}}, Instalacao::Ambiente()).Codigo,
              0);
    TSQLConnection conexao(LoginTeste(instalacao.Banco()));
    conexao.Open();
    const std::string doPlano = "SELECT UNIQUEID FROM BACKUPS WHERE TRIM(ORIGEM) = '" + instalacao.Erp() + "'";
    const std::string doOutro = "SELECT UNIQUEID FROM BACKUPS WHERE TRIM(ORIGEM) = '" + outroErp + "'";
    const std::string id = Valor(conexao, doPlano);
    EXPECT_TRUE(IdentificadorAleatorio(id)) << id;
    EXPECT_EQ(Valor(conexao, "SELECT NOME FROM EMPRESA"), "Empresa Um") << "one company, its name kept";

    // What an operator (or the desktop program) changed since.
    const std::string campos = "DESCRICAO, VERIFICADADOS, REALIZARESTORE, CRIPTOGRAFIA, NOVATENTATIVA, TENTATIVAS, "
                               "TEMPOTENTATIVAS, BACKUPSANTIGOS, ALERTAINICIO, ATIVO, SENHACRIPTOGRAFIA";
    conexao.ExecuteDirect(
        "UPDATE BACKUPS SET DESCRICAO = 'Do operador', VERIFICADADOS = 1, REALIZARESTORE = 0, CRIPTOGRAFIA = 0, "
        "NOVATENTATIVA = 0, TENTATIVAS = 7, TEMPOTENTATIVAS = 15, BACKUPSANTIGOS = 3, ALERTAINICIO = 1, "
        "SENHACRIPTOGRAFIA = 'x'");
    conexao.ExecuteDirect("UPDATE EMPRESA SET CODIGOQVX = 42, EMAILSUPORTE = 'suporte@nuvem'");
    const std::string plano = Valor(conexao, "SELECT " + std::string(campos) + " FROM BACKUPS WHERE UNIQUEID = '" +
                                                 id + "'");
    conexao.Close();

    const auto novamente = instalacao.Configura(
        {{"--horarios", "04:30"}, {"--usuario-nuvem", "outra-conta"}, {"--nuvem", "http://127.0.0.1:7"}},
        Instalacao::Ambiente());
    ASSERT_EQ(novamente.Codigo, 0) << novamente.Saida;
    conexao.Open();
    EXPECT_EQ(Valor(conexao, doPlano), id);
    EXPECT_EQ(Valor(conexao, "SELECT " + std::string(campos) + " FROM BACKUPS WHERE UNIQUEID = '" + id + "'"), plano);
    EXPECT_EQ(Valor(conexao, "SELECT LIST(DISTINCT TRIM(HORARIO)) FROM AGENDAMENTOS A JOIN BACKUPS B ON B.ID = "
                             "A.ID_BACKUP WHERE B.UNIQUEID = '" + id + "'"),
              "04:30");
    EXPECT_EQ(Valor(conexao, "SELECT NOME || '|' || CODIGOQVX || '|' || EMAILSUPORTE || '|' || QVXCLOUD_USUARIO "
                             "FROM EMPRESA"),
              "Empresa Um|42|suporte@nuvem|outra-conta");
    EXPECT_EQ(Valor(conexao, "SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'URLQVXCLOUD'"),
              "http://127.0.0.1:7");

    // Ids as earlier versions of the tool made them: the CNPJ as typed (not a
    // name part), and one id for two plans of a company. The company's CNPJ
    // was stored as typed too.
    conexao.ExecuteDirect("UPDATE BACKUPS SET UNIQUEID = 'plano-11.222.333/0001-81' WHERE UNIQUEID = '" + id + "'");
    conexao.ExecuteDirect("UPDATE BACKUPS SET UNIQUEID = 'plano-11222333000181' WHERE TRIM(ORIGEM) = '" + outroErp +
                          "'");
    conexao.ExecuteDirect("UPDATE EMPRESA SET CNPJ = '11.222.333/0001-81'");
    conexao.Close();
    const auto substituido = instalacao.Configura({}, Instalacao::Ambiente());
    ASSERT_EQ(substituido.Codigo, 0) << substituido.Saida;
    EXPECT_TRUE(Contem(substituido.Saida, "plano-11.222.333/0001-81")) << substituido.Saida;
    conexao.Open();
    const std::string novo = Valor(conexao, doPlano);
    EXPECT_TRUE(IdentificadorAleatorio(novo)) << novo;
    EXPECT_EQ(Valor(conexao, "SELECT COUNT(*) || ':' || MIN(CNPJ) FROM EMPRESA"), "1:11222333000181");
    conexao.ExecuteDirect("UPDATE BACKUPS SET UNIQUEID = 'plano-11222333000181' WHERE UNIQUEID = '" + novo + "'");
    conexao.Close();
    ASSERT_EQ(instalacao.Configura({{"--erp", outroErp}, {"--cria-erp-exemplo", ""}}, Instalacao::Ambiente()).Codigo,
              0);
    conexao.Open();
    EXPECT_TRUE(IdentificadorAleatorio(Valor(conexao, doOutro))) << "the plan configured gets an id of its own";
    EXPECT_EQ(Valor(conexao, doPlano), "plano-11222333000181") << "the other plan keeps the one it had";
}

// A company's CNPJ as the operator types it and as it is stored.
struct CnpjDigitado {
    const char* Digitado;
    const char* Gravado;
};

void PrintTo(const CnpjDigitado& pCnpj, std::ostream* pSaida) { *pSaida << pCnpj.Digitado; }

class DuasBasesTest : public ::testing::TestWithParam<CnpjDigitado> {};

// Two ERP databases of one company, its CNPJ typed as it is usually written
// (of digits, or of letters and digits): two plans with random ids of their
// own, and the real program backs up each to the cloud stand-in, which knows
// the company by the stored CNPJ, registered there under its own id.
TEST_P(DuasBasesTest, TwoErpDatabasesOfOneCompanyAreTwoPlansThatBothBackUp) {
    Instalacao instalacao;
    const fs::path pasta = fs::path(instalacao.Banco()).parent_path().parent_path();
    const std::string cnpj = GetParam().Gravado;
    const TConteudoRegistro padroes = TRegistroArquivo(CaminhoPadroesRegistro()).Le();
    const char* definicoes = "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes";
    ServidorNuvemFalso nuvem(pasta / "nuvem");
    nuvem.DefineCliente(padroes.Valor(definicoes, "ClienteOAuthQVXCloud")->Texto,
                        padroes.Valor(definicoes, "SegredoOAuthQVXCloud")->Texto);
    const std::string senhaNuvem = "senha \"da' nuvem\n";
    nuvem.AdicionaConta("conta", senhaNuvem);
    nuvem.AdicionaEmpresa(cnpj);
    nuvem.DefinePlano(cnpj, {{"ativo", true}, {"codigoSac", 1}, {"descricao", "Plano"}, {"id", 1}, {"tamanho", 1024.0}});

    // What the installation step gives the program besides the tool's work.
    const std::string programa = pasta / "ServicoVandoroTidevault";
    fs::copy_file(TIDEVAULT_PROGRAMA_E2E, programa);
    fs::create_directories(pasta / "log");
    fs::permissions(pasta / "log", fs::perms::all);
    // The work folder as the scripts make it, in a folder of root's: the
    // server writes the ERP databases of this test in the installation's
    // folder, and a work folder in a folder others may write is refused.
    PastaTemporaria trabalho;
    ::chmod(trabalho.Caminho().c_str(), 0755);
    PastaCompartilhadaComServidor(trabalho / "TMP");
    TRegistroArquivo(instalacao.Registro()).Altera([&](TConteudoRegistro& pConteudo) {
        pConteudo.GravaValor(definicoes, "ChaveArquivoBackup",
                             TValorRegistro::DeTexto("00112233445566778899AABBCCDDEEFF"));
        return true;
    });

    const std::vector<std::string> erps = {instalacao.Erp(), (pasta / "erp-dois.fdb").string()};
    const auto configura = [&](const std::string& pErp, const std::string& pHorarios) {
        auto ambiente = Instalacao::Ambiente();
        ambiente.back().second = senhaNuvem;
        const auto resultado = instalacao.Configura({{"--erp", pErp},
                                                     {"--cnpj", GetParam().Digitado},
                                                     {"--nuvem", nuvem.Url()},
                                                     {"--horarios", pHorarios},
                                                     {"--sem-email", ""},
                                                     {"--envio-unico", ""}},
                                                    ambiente);
        EXPECT_EQ(resultado.Codigo, 0) << resultado.Saida;
    };
    for (const auto& erp : erps) configura(erp, "02:00");

    // Both due this minute and the next (the program's first schedule tick
    // comes 5 s after its start).
    const TDateTime agora = Now();
    const std::string horarios =
        FormatDateTime("hh:nn", agora) + "," + FormatDateTime("hh:nn", agora + 60.0 / 86400.0);
    for (const auto& erp : erps) configura(erp, horarios);
    if (HasFailure()) return;

    std::vector<std::string> ids;
    {
        TSQLConnection conexao(LoginTeste(instalacao.Banco()));
        conexao.Open();
        EXPECT_EQ(Valor(conexao, "SELECT COUNT(*) || ':' || MIN(CNPJ) FROM EMPRESA"), "1:" + cnpj);
        TSQLQuery qry(&conexao);
        qry.SetSQL("SELECT UNIQUEID FROM BACKUPS ORDER BY ID");
        qry.Open();
        for (; !qry.Eof(); qry.Next()) ids.push_back(qry.Fields(0).AsString());
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    for (const auto& id : ids) EXPECT_TRUE(IdentificadorAleatorio(id)) << id;

    {
        TSQLConnection conexao(LoginTeste(instalacao.Banco()));
        conexao.Open();
        configuracao::GravaConfiguracao(conexao, "DIRETORIOTMP", trabalho / "TMP/");
    }

    Argumentos ambiente = AmbienteRapido();
    ambiente.emplace_back(TRegistroArquivo::VariavelCaminho, instalacao.Registro());
    std::string erro;
    auto servico = TProcessoFilho::Inicia({{programa}, ambiente}, TProcessoFilho::TSaida::Herdada, &erro);
    ASSERT_TRUE(servico) << erro;
    // Each plan's run concluded, its archive registered at the cloud under
    // the plan's own id.
    const auto registrados = [&] {
        std::vector<std::string> uniqueIDs;
        for (const auto& backup : nuvem.Backups(cnpj)) uniqueIDs.push_back(backup.value("uniqueID", ""));
        std::sort(uniqueIDs.begin(), uniqueIDs.end());
        return uniqueIDs;
    };
    std::vector<std::string> esperados = ids;
    std::sort(esperados.begin(), esperados.end());
    std::string concluidas;
    const auto limite = std::chrono::steady_clock::now() + 240s;
    for (;;) {
        {
            TSQLConnection conexao(LoginTeste(instalacao.Banco()));
            conexao.Open();
            concluidas = Valor(conexao,
                               "SELECT COUNT(DISTINCT ID_BACKUP) FROM BACKUPS_EXECUCAO WHERE STATUS = 7 AND "
                               "STATUS_TRANSF = 3");
        }
        if ((concluidas == "2" && registrados().size() >= 2) || std::chrono::steady_clock::now() > limite ||
            servico->Terminou())
            break;
        std::this_thread::sleep_for(500ms);
    }
    std::string log;
    for (const auto& nome : ConteudoPasta(pasta / "log")) log += LeArquivo(pasta / "log" / nome);
    EXPECT_EQ(concluidas, "2") << log;
    auto uniqueIDs = registrados();
    uniqueIDs.erase(std::unique(uniqueIDs.begin(), uniqueIDs.end()), uniqueIDs.end());
    EXPECT_EQ(uniqueIDs, esperados);

    ::kill(servico->Pid(), SIGTERM);
    const auto fim = std::chrono::steady_clock::now() + 60s;
    while (!servico->Terminou() && std::chrono::steady_clock::now() < fim) std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(servico->Recolhe().Sucesso());
}

INSTANTIATE_TEST_SUITE_P(FerramentaConfiguraTest, DuasBasesTest,
                         ::testing::Values(CnpjDigitado{"11.222.333/0001-81", "11222333000181"},
                                           CnpjDigitado{"12.abc.345/01DE-35", "12ABC34501DE35"}),
                         [](const auto& pInfo) { return std::string(pInfo.index == 0 ? "Numerico" : "Alfanumerico"); });

}  // namespace
}  // namespace tv::teste::e2e
