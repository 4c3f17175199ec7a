// The update procedure on real databases: a fresh one reaches the golden
// schema and default rows, a second run changes nothing, the version is
// compared and recorded only by a clean run.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "AtualizadorBDFixture.h"
// The scrambler has a callback type of the same name; both units live together.
#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"
#include "support/ContaAberturas.h"

namespace tv::teste {

namespace {

const std::string ArquivoEsquema = std::string(TIDEVAULT_SOURCE_DIR) + "/tests/schema/esquema-servico.txt";

// TIDEVAULT_REGRAVA_ESQUEMA=1 rewrites the golden dump instead of comparing
// (then review the diff before committing it).
bool RegravaEsquema() {
    const char* valor = std::getenv("TIDEVAULT_REGRAVA_ESQUEMA");
    return valor && std::string(valor) == "1";
}

}  // namespace

using AtualizadorBDTest = AtualizadorBDTeste;

TEST_F(AtualizadorBDTest, ANewDatabaseReachesTheSchemaAndTheDefaultRecords) {
    ASSERT_TRUE(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()));
    EXPECT_EQ(Atualiza(), "");
    EXPECT_FALSE(TAtualizadorBDService::VerificaErroEmSegundoPlano());
    EXPECT_EQ(Versao(), "v.29.07ze0");
    EXPECT_FALSE(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()));

    TOpcoesDump opcoes;
    opcoes.Substituicoes = SubstituicoesSenhas();
    const std::string dump = DumpEsquema(vBanco.Conexao(), opcoes);
    if (RegravaEsquema()) {
        std::ofstream(ArquivoEsquema, std::ios::binary | std::ios::trunc) << dump;
        GTEST_SKIP() << "esquema de referência regravado em " << ArquivoEsquema;
    }
    EXPECT_EQ(dump, LeArquivo(ArquivoEsquema));
}

TEST_F(AtualizadorBDTest, ASecondRunChangesNothing) {
    ASSERT_EQ(Atualiza(), "");
    const std::string antes = DumpEsquema(vBanco.Conexao());
    // An equal stored version needs no update...
    EXPECT_FALSE(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()));
    // ...and a run anyway finds every step done.
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(DumpEsquema(vBanco.Conexao()), antes);
    const std::string info = TAtualizadorBDService::RetornaMsgInfoEmSegundoPlano();
    EXPECT_EQ(info.find("ATUALIZANDO SCRIPT INICIAL"), std::string::npos);
    EXPECT_NE(info.find("\"ATUALIZANDO SCRIPT 2808 - \""), std::string::npos);
}

TEST_F(AtualizadorBDTest, TheDatabaseVersionIsComparedWithTheProgramsVersion) {
    struct Caso {
        std::string Preparo;
        bool Desatualizado;
    };
    const Caso casos[] = {
        {"", true},
        {"CREATE TABLE CONFIGURACOES (NOMECONFIG VARCHAR(100) NOT NULL, VALOR VARCHAR(500))", true},
        {"INSERT INTO CONFIGURACOES VALUES ('VERSAO_SISTEMA', 'v.29.07ze0')", false},
        {"UPDATE CONFIGURACOES SET VALOR = 'v.29.07zf0'", false},
        {"UPDATE CONFIGURACOES SET VALOR = 'v.29.07zd9'", true},
        {"UPDATE CONFIGURACOES SET VALOR = 'v.28.99'", true},
    };
    for (const Caso& caso : casos) {
        if (!caso.Preparo.empty()) vBanco.Executa(caso.Preparo);
        EXPECT_EQ(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()), caso.Desatualizado) << caso.Preparo;
    }
}

TEST_F(AtualizadorBDTest, AStoredVersionThatIsHigherOrEqualStaysAsItIs) {
    vBanco.Executa("CREATE TABLE CONFIGURACOES (NOMECONFIG VARCHAR(100) NOT NULL, VALOR VARCHAR(500))");
    vBanco.Executa("INSERT INTO CONFIGURACOES VALUES ('VERSAO_SISTEMA', 'v.30.01ze0')");
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Versao(), "v.30.01ze0");
}

TEST_F(AtualizadorBDTest, AFailedStepLeavesTheVersionUnstoredAndTheNextStartRepeatsIt) {
    // An ERP-made trigger refuses the holidays of script 2312.
    vBanco.Executa("CREATE EXCEPTION E_RECUSA 'feriado recusado'");
    vBanco.Executa("CREATE TABLE FERIADOS (ID INTEGER NOT NULL, NOME VARCHAR(100) NOT NULL, DATA TIMESTAMP NOT NULL)");
    vBanco.Executa("CREATE TRIGGER FERIADOS_RECUSA FOR FERIADOS BEFORE INSERT POSITION 5 AS BEGIN EXCEPTION E_RECUSA; END");

    const std::string erros = Atualiza();
    EXPECT_TRUE(TAtualizadorBDService::VerificaErroEmSegundoPlano());
    EXPECT_NE(erros.find("\"Falha ao inserir Feriado de Natal 2019 - Exceção: "), std::string::npos) << erros;
    EXPECT_NE(erros.find("\"Script 2312 - Exceção: "), std::string::npos) << erros;
    EXPECT_NE(erros.find("feriado recusado"), std::string::npos) << erros;
    EXPECT_EQ(Versao(), "<sem linha>");
    EXPECT_TRUE(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM SCRIPTS WHERE SCRIPT = 'ATUALIZANDO SCRIPT 2312'"), "0");
    // The scripts after the failed one wait for it.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM SCRIPTS WHERE SCRIPT = 'ATUALIZANDO SCRIPT 2702'"), "0");

    vBanco.Executa("DROP TRIGGER FERIADOS_RECUSA");
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Versao(), "v.29.07ze0");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM FERIADOS"), "12");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM SCRIPTS WHERE SCRIPT IN ('ATUALIZANDO SCRIPT 2312', "
                    "'ATUALIZANDO SCRIPT 2702')"),
              "2");
}

TEST_F(AtualizadorBDTest, ScriptsAfterAFailingOneWaitForItAndApplyInOrder) {
    // Scripts 2304 and 2702 both set the ADMIN password: without the
    // setting 2304 needs, it fails, and 2702 must not run before it.
    const TDefinicoes definicoes = TDefinicoes::Le();
    TWindowsRegistryUtil::get().DeleteValue(ChaveDefinicoes, definicao::SenhaAdminScript2304.Nome);
    const std::string erros = Atualiza();
    EXPECT_NE(erros.find("\"Script 2304 - Exceção: "), std::string::npos) << erros;
    EXPECT_EQ(Valor("SELECT SENHA FROM USUARIOS WHERE NOME = 'ADMIN'"),
              definicoes.Texto(definicao::SenhaAdminInicial));
    EXPECT_THAT(Coluna("SELECT SCRIPT FROM SCRIPTS ORDER BY SCRIPT"),
                ::testing::ElementsAre("ATUALIZANDO SCRIPT INICIAL"));
    EXPECT_EQ(Versao(), "<sem linha>");

    TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, definicao::SenhaAdminScript2304.Nome,
                                            definicoes.Texto(definicao::SenhaAdminScript2304));
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Valor("SELECT SENHA FROM USUARIOS WHERE NOME = 'ADMIN'"),
              definicoes.Texto(definicao::SenhaAdminScript2702));
    EXPECT_EQ(Versao(), "v.29.07ze0");
}

// An absent or empty stored password never reaches ADMIN: the script that
// needs it fails, naming the setting, and runs again at the next update.
TEST_F(AtualizadorBDTest, AMissingDefinitionFailsTheScriptThatUsesIt) {
    const auto& registro = TWindowsRegistryUtil::get();
    const std::vector<std::pair<const char*, std::function<void()>>> casos = {
        {"ausente", [&] { registro.DeleteValue(ChaveDefinicoes, "SenhaAdminScript2702"); }},
        {"vazia", [&] { registro.WriteString(ChaveDefinicoes, "SenhaAdminScript2702", ""); }},
    };
    for (const auto& [nome, prepara] : casos) {
        SCOPED_TRACE(nome);
        prepara();
        const std::string erros = Atualiza();
        EXPECT_NE(erros.find("\"Script 2702 - Exceção: A definição \"\"SenhaAdminScript2702\"\" não está configurada"),
                  std::string::npos)
            << erros;
        EXPECT_EQ(Versao(), "<sem linha>");
        EXPECT_EQ(Valor("SELECT SENHA FROM USUARIOS WHERE NOME = 'ADMIN'"),
                  TDefinicoes::Le().Texto(definicao::SenhaAdminScript2304));
    }
}

// One update reads the settings once; the next update reads them again and
// writes what the store holds then.
TEST_F(AtualizadorBDTest, EachUpdateReadsTheDefinitionsOnce) {
    ContaAberturas leituras(vRegistro.Caminho());
    ASSERT_EQ(Atualiza(), "");
    EXPECT_EQ(leituras.Aberturas(), 1);

    TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, "HostNuvemQVX", "nuvem.exemplo");
    vBanco.Executa("DELETE FROM SCRIPTS WHERE SCRIPT = 'ATUALIZANDO SCRIPT 2304'");
    leituras.Zera();
    ASSERT_EQ(Atualiza(), "");
    EXPECT_EQ(leituras.Aberturas(), 1);
    EXPECT_EQ(Valor("SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'URLQVXCLOUD'"),
              "http://nuvem.exemplo:2020/qvxcloud");
}

TEST_F(AtualizadorBDTest, ThePlansAttemptsAreCorrectedOnlyOnce) {
    ASSERT_EQ(Atualiza(), "");
    // A database from before those two steps: plans with 0 tries and long waits.
    vBanco.Executa("DELETE FROM SCRIPTS WHERE SCRIPT IN ('ATUALIZA TEMPO TENTATIVAS BACKUP', "
                   "'ATUALIZA NUMERO TENTATIVAS BACKUP')");
    vBanco.Executa("UPDATE CONFIGURACOES SET VALOR = 'v.29.01' WHERE NOMECONFIG = 'VERSAO_SISTEMA'");
    vBanco.Executa("INSERT INTO BACKUPS (UNIQUEID, DESCRICAO, ORIGEM, TENTATIVAS, TEMPOTENTATIVAS) VALUES "
                   "('u1', 'p1', '/a', 0, 9)");
    vBanco.Executa("INSERT INTO BACKUPS (UNIQUEID, DESCRICAO, ORIGEM, TENTATIVAS, TEMPOTENTATIVAS) VALUES "
                   "('u2', 'p2', '/b', 3, 4)");
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Valor("SELECT LIST(TENTATIVAS || '/' || TEMPOTENTATIVAS) FROM (SELECT * FROM BACKUPS ORDER BY UNIQUEID)"),
              "1/5,3/4");
    // A plan saved later with 0 keeps it.
    vBanco.Executa("UPDATE BACKUPS SET TENTATIVAS = 0, TEMPOTENTATIVAS = 9 WHERE UNIQUEID = 'u1'");
    vBanco.Executa("UPDATE CONFIGURACOES SET VALOR = 'v.29.01' WHERE NOMECONFIG = 'VERSAO_SISTEMA'");
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Valor("SELECT TENTATIVAS || '/' || TEMPOTENTATIVAS FROM BACKUPS WHERE UNIQUEID = 'u1'"), "0/9");
    EXPECT_EQ(Versao(), "v.29.07ze0");
}

TEST_F(AtualizadorBDTest, AKeyFieldInUseIsNotAltered) {
    // USUARIOS_PERMISSOES.ID is in the key; a domain left behind on it
    // stays, since the key is built on it.
    vBanco.Executa("CREATE TABLE USUARIOS_PERMISSOES (ID INTEGER NOT NULL, CONSTRAINT PK_USUARIOS_PERMISSOES "
                   "PRIMARY KEY (ID))");
    ASSERT_EQ(Atualiza(), "");
    EXPECT_EQ(Valor("SELECT TRIM(RDB$FIELD_SOURCE) STARTING WITH 'RDB$' FROM RDB$RELATION_FIELDS WHERE "
                    "RDB$RELATION_NAME = 'USUARIOS_PERMISSOES' AND RDB$FIELD_NAME = 'ID'"),
              "True");
    EXPECT_EQ(Valor("SELECT TRIM(RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS WHERE "
                    "RDB$RELATION_NAME = 'USUARIOS_PERMISSOES' AND RDB$FIELD_NAME = 'ID_USUARIO'"),
              "INTEIRO");
}

TEST_F(AtualizadorBDTest, ACallWithTheCallersCallbacksDoesNotTouchTheLists) {
    ASSERT_EQ(Atualiza(), "");
    const std::string info = TAtualizadorBDService::RetornaMsgInfoEmSegundoPlano();
    std::vector<std::pair<std::string, int32_t>> mensagens;
    std::vector<std::string> erros;
    TAtualizadorBDService::ProcessaAtualizacao(
        &vBanco.Conexao(), [&](const std::string& m, int32_t p) { mensagens.emplace_back(m, p); },
        [&](const std::string& f, const std::string& e) { erros.push_back(f + e); }, false);
    EXPECT_TRUE(erros.empty());
    EXPECT_THAT(mensagens, ::testing::Contains(::testing::Pair("Validando Estrutura: SCRIPTS", 0)));
    EXPECT_THAT(mensagens, ::testing::Contains(::testing::Pair("Campo: VALOR Tabela: CONFIGURACOES", 1)));
    EXPECT_EQ(TAtualizadorBDService::RetornaMsgInfoEmSegundoPlano(), info);
}

}  // namespace tv::teste
