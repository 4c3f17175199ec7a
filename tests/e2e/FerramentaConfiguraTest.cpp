// tidevault-configura as an operator runs it against the real Firebird
// server: a value it cannot use is refused before anything is written, and a
// run that fails leaves the installation as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/ConteudoRegistro.h"
#include "platform/RegistroArquivo.h"
#include "platform/SqlConexao.h"
#include "support/BancoTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv::teste::e2e {
namespace {

namespace fs = std::filesystem;

using Argumentos = std::vector<std::pair<std::string, std::string>>;

bool SaidaContem(const std::string& pTexto, const std::string& pTrecho) { return pTexto.find(pTrecho) != std::string::npos; }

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
        for (const auto& [nome, valor] : pMais) {
            std::erase_if(opcoes, [&](const auto& o) { return o.first == nome; });
            if (!valor.empty() || nome == "--cnpj") opcoes.emplace_back(nome, valor);
        }
        std::vector<std::string> argv{TIDEVAULT_FERRAMENTA_CONFIGURA};
        for (const auto& [nome, valor] : opcoes) {
            argv.push_back(nome);
            argv.push_back(valor);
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
        std::string Nomeada;  // what the error names
    };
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
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Opcoes.back().first + "=" + caso.Opcoes.back().second);
        Instalacao instalacao;
        const std::string antes = instalacao.Estado();
        const auto resultado = instalacao.Configura(caso.Opcoes, Instalacao::Ambiente());
        EXPECT_EQ(resultado.Codigo, 2) << resultado.Saida;
        EXPECT_TRUE(SaidaContem(resultado.Saida, caso.Nomeada)) << resultado.Saida;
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
    EXPECT_TRUE(SaidaContem(resultado.Saida, "TIDEVAULT_SENHA_NUVEM")) << resultado.Saida;
    EXPECT_EQ(instalacao.Estado(), antes);
}

TEST(FerramentaConfiguraTest, AWrongLoginLeavesTheRegisteredServiceDatabaseAsItWas) {
    Instalacao instalacao;
    // Times as an operator may type them, stored as the schedule reads them;
    // a CNPJ with letters.
    const auto primeira = instalacao.Configura({{"--horarios", "2:0,13:05"}, {"--cnpj", "12.ABC.345/01DE-35"}},
                                               Instalacao::Ambiente());
    ASSERT_EQ(primeira.Codigo, 0) << primeira.Saida;
    {
        TSQLConnection conexao(LoginTeste(instalacao.Banco()));
        conexao.Open();
        EXPECT_EQ(Valor(conexao, "SELECT LIST(DISTINCT TRIM(HORARIO)) FROM AGENDAMENTOS"), "02:00,13:05");
        EXPECT_EQ(Valor(conexao, "SELECT CNPJ FROM EMPRESA"), "12.ABC.345/01DE-35");
    }

    const std::string antes = instalacao.Estado();
    auto ambiente = Instalacao::Ambiente();
    ambiente[1].second = "não é a senha";
    const auto resultado = instalacao.Configura({}, ambiente);
    EXPECT_EQ(resultado.Codigo, 1) << resultado.Saida;
    EXPECT_EQ(instalacao.Estado(), antes) << "the service would no longer reach its database";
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
    // An ERP path longer than the plan's column.
    const auto resultado = instalacao.Configura(
        {{"--erp", "/dados/" + std::string(600, 'e') + ".fdb"}, {"--empresa", "Outra"},
         {"--nuvem", "http://127.0.0.1:8"}, {"--cria-erp-exemplo", ""}},
        Instalacao::Ambiente());
    EXPECT_EQ(resultado.Codigo, 1) << resultado.Saida;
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

}  // namespace
}  // namespace tv::teste::e2e
