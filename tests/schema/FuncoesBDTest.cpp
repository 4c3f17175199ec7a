// TFuncoesBD over a connection: attachments, metadata lookups, values and
// the SQL builders.
#include "schema/FuncoesBD.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/ProcessoFilho.h"
#include "platform/ProcessosDoSistema.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "platform/Texto.h"
#include "schema/IdentificadorSQL.h"
#include "support/BancoTeste.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using Linhas = std::vector<std::string>;

// Gives the tests a database with three tables that differ in their keys: one simple, one
// composite and none at all. GoogleTest builds the fixture anew for each test, so inserts and
// generator steps do not carry over from one to the next.
class FuncoesBDTest : public ::testing::Test {
protected:
    FuncoesBDTest() {
        banco.Executa(
            "CREATE TABLE EMPRESA (ID INTEGER NOT NULL, NOME VARCHAR(40), ATIVO CHAR(1), CRIADO DATE, "
            "LIMITE NUMERIC(9,2), CONSTRAINT PK_EMPRESA PRIMARY KEY (ID))");
        banco.Executa("INSERT INTO EMPRESA VALUES (1, 'Ana', 'S', '2024-02-29', 1234.5)");
        // This row holds an apostrophe and two NULLs, to test quoting and to tell a null value
        // from a missing row.
        banco.Executa("INSERT INTO EMPRESA VALUES (2, 'D''Avila', 'N', NULL, NULL)");
        // The key lists SEQ before EMPRESA, the reverse of the column order, so a test can tell
        // whether key fields come in key order.
        banco.Executa(
            "CREATE TABLE ITEM (EMPRESA INTEGER NOT NULL, NUMERO INTEGER NOT NULL, SEQ INTEGER NOT NULL, "
            "CONSTRAINT PK_ITEM PRIMARY KEY (SEQ, EMPRESA))");
        banco.Executa("CREATE TABLE NOTAS (TEXTO VARCHAR(10), NUMERO INTEGER)");
        banco.Executa("CREATE SEQUENCE G_EMPRESA");
    }
    // getUsuariosConectados closes the connection it receives, so the tests hand it one of these
    // and keep the fixture's own open.
    std::unique_ptr<TSQLConnection> Outra() { return banco.NovaConexao(); }

    // Must be declared before conexao, whose initializer takes the address of a connection this
    // object owns.
    teste::BancoTeste banco;
    TSQLConnection* conexao = &banco.Conexao();
};

// ---- Attachments ----------------------------------------------------------

TEST_F(FuncoesBDTest, WithoutAConditionListsEveryConnectionAndClosesTheOneItGot) {
    const std::string eu = CaminhoExecutavelDoProcesso(::getpid());
    auto propria = Outra();
    // A condition made only of blanks counts as none, so the server's own attachments are listed
    // too.
    const Linhas linhas = TFuncoesBD::getUsuariosConectados(propria.get(), "  ");
    EXPECT_FALSE(propria->Connected());
    // The fixture's connection and the one handed in, both from this program.
    EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                            [&](const std::string& l) {
                                const std::string fim = " | Aplicativo: " + eu;
                                // The size test comes first because the subtraction that follows
                                // is unsigned and would wrap around for a line shorter than the
                                // ending.
                                return l.rfind("Maquina: 127.0.0.1/", 0) == 0 && l.size() > fim.size() &&
                                       l.compare(l.size() - fim.size(), fim.size(), fim) == 0;
                            }),
              2)
        << ::testing::PrintToString(linhas);
    // The server's own attachments have neither address nor program.
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "Maquina:  | Aplicativo: "), linhas.end());
}

TEST_F(FuncoesBDTest, AnErrorInTheQueryPassesUnchangedAndTheConnectionStaysClosed) {
    auto propria = Outra();
    // The unknown column makes the statement fail after the connection is in use, which shows that
    // it is closed on the error path as well.
    EXPECT_THROW(TFuncoesBD::getUsuariosConectados(propria.get(), "NAOEXISTE = 1"), ESQLError);
    EXPECT_FALSE(propria->Connected());
}

// Another program attached to the database: isql, held open by a shell
// command of its script until the test ends it.
class OutroProgramaConectado {
public:
    // The script connects and then sleeps for 60 seconds inside SHELL, which keeps the attachment
    // open without further input. User and password go through the environment, so they appear
    // neither in the script nor among the arguments.
    explicit OutroProgramaConectado(const teste::BancoTeste& pBanco) {
        const auto login = pBanco.Parametros();
        teste::EscreveArquivo(vPasta / "espera.sql",
                              "CONNECT " + LiteralSQL("localhost:" + pBanco.Caminho()) + ";\nSHELL sleep 60;\n");
        vIsql = TProcessoFilho::Inicia(
            TComando{{"isql-fb", "-q", "-i", vPasta / "espera.sql"},
                     {{"ISC_USER", login.User_Name}, {"ISC_PASSWORD", login.Password}}},
            TProcessoFilho::TSaida::Capturada);
    }
    // False when the program could not be started, so a test can stop at once instead of waiting
    // for an attachment that will not come.
    bool Iniciado() const { return vIsql != nullptr; }

private:
    // Members are destroyed in reverse order, so the process is let go before the folder that
    // holds its script.
    teste::PastaTemporaria vPasta;
    std::unique_ptr<TProcessoFilho> vIsql;  // ended with its group when the test ends
};

TEST_F(FuncoesBDTest, AnotherProgramShowsAndIgnoredProgramsDoNot) {
    const std::string eu = CaminhoExecutavelDoProcesso(::getpid());
    const std::string isql = "/usr/bin/isql-fb";
    OutroProgramaConectado outro(banco);
    ASSERT_TRUE(outro.Iniciado());

    Linhas linhas;
    // Starting isql and connecting take time, so the list is polled with a pause of 50 ms until a
    // line appears or 20 seconds pass. The steady clock keeps the limit correct if the system time
    // changes.
    for (auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         linhas.empty() && std::chrono::steady_clock::now() < limite;) {
        // A fresh connection for each try, as the call closes the one it gets.
        auto c = Outra();
        linhas = TFuncoesBD::getUsuariosConectados(c.get(), Linhas{eu});
        if (linhas.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Ignoring this program leaves only isql. The server's own attachments have no program name,
    // and in SQL a comparison with NULL is not true, so they drop out once there is a condition.
    ASSERT_EQ(linhas.size(), 1u) << ::testing::PrintToString(linhas);
    EXPECT_EQ(linhas[0].rfind("Maquina: 127.0.0.1/", 0), 0u) << linhas[0];
    EXPECT_EQ(linhas[0].substr(linhas[0].find(" | ")), " | Aplicativo: " + isql);

    // Three attachments have a program name: isql, the fixture's connection and the one opened for
    // the call. Ignoring isql therefore leaves 2, and ignoring a name that matches nothing leaves
    // 3.
    const struct {
        Linhas ignorados;
        std::size_t restantes;
    } casos[] = {
        {{eu, isql}, 0},
        {{Minusculas(eu), Maiusculas(isql)}, 0},  // compared upper-cased
        {{isql}, 2},                              // this program's two connections
        {{eu + "' OR 1=1 OR '' = '"}, 3},         // a value, never SQL
    };
    for (const auto& caso : casos) {
        auto c = Outra();
        EXPECT_EQ(TFuncoesBD::getUsuariosConectados(c.get(), caso.ignorados).size(), caso.restantes)
            << ::testing::PrintToString(caso.ignorados);
        EXPECT_FALSE(c->Connected());
    }
    // The condition form the backup step writes gives the same answer.
    auto c = Outra();
    // The whole lines are compared, address included, so this must find the very same isql
    // attachment, which is still open here.
    EXPECT_EQ(TFuncoesBD::getUsuariosConectados(c.get(), " UPPER(MON$REMOTE_PROCESS) <> " +
                                                             LiteralSQL(Maiusculas(eu))),
              linhas);
}

// ---- Metadata and values --------------------------------------------------

TEST_F(FuncoesBDTest, ExecutaScriptRunsAsWritten) {
    // A script made only of blanks and line ends is accepted as done, without an error.
    EXPECT_TRUE(TFuncoesBD::ExecutaScript(conexao, " \r\n "));
    // The body contains semicolons and :X, so it would break if the text were split into
    // statements or searched for parameters.
    EXPECT_TRUE(TFuncoesBD::ExecutaScript(
        conexao, "CREATE TRIGGER NOTAS_BI FOR NOTAS BEFORE INSERT AS DECLARE X INTEGER; BEGIN X = 1; NEW.NUMERO = :X; END"));
    banco.Executa("INSERT INTO NOTAS (TEXTO) VALUES ('a')");
    // The insert gave no NUMERO, so the 1 can only come from the trigger. This shows that it was
    // created and works.
    EXPECT_EQ(TFuncoesBD::RetornaValorTabela(conexao, "NOTAS", "NUMERO", {"TEXTO"}, {std::string("a")}, {"S"}).AsInteger(), 1);
    EXPECT_THROW(TFuncoesBD::ExecutaScript(conexao, "CREATE TABLE"), ESQLError);
}

TEST_F(FuncoesBDTest, ExistenceOfTableAndField) {
    // Names are found in any letter case. The last row puts quotes and a condition into the names;
    // they are looked up as plain text and match nothing.
    const struct {
        std::string tabela, campo;
        bool tabelaExiste, campoExiste;
    } casos[] = {
        {"empresa", "nome", true, true},
        {"EMPRESA", "ID", true, true},
        {"EMPRESA", "NADA", true, false},
        {"NADA", "ID", false, false},
        {"RDB$RELATIONS", "RDB$FLAGS", false, true},  // system table: no DDL flag
        {"EMPRESA' OR '1'='1", "ID' OR '1'='1", false, false},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(TFuncoesBD::ExisteTabela(conexao, caso.tabela), caso.tabelaExiste) << caso.tabela;
        EXPECT_EQ(TFuncoesBD::ExisteCampo(conexao, caso.tabela, caso.campo), caso.campoExiste) << caso.campo;
    }
}

TEST_F(FuncoesBDTest, GeneratorReadUnchangedOrIncremented) {
    // With true the generator is only read, with false it advances by one first. The calls
    // therefore give 0, 1, 2 and then 2 twice.
    EXPECT_EQ(TFuncoesBD::RetornaValorGenerator(conexao, "G_EMPRESA", true), 0);
    EXPECT_EQ(TFuncoesBD::RetornaValorGenerator(conexao, "g_empresa", false), 1);
    EXPECT_EQ(TFuncoesBD::RetornaValorGenerator(conexao, "G_EMPRESA", false), 2);
    EXPECT_EQ(TFuncoesBD::RetornaValorGenerator(conexao, "G_EMPRESA", true), 2);
    EXPECT_EQ(TFuncoesBD::RetornaValorGenerator(conexao, "G_EMPRESA", true), 2);

    // Each entry pairs a refused name with a part of its message. A generator that does not exist
    // is reported with its name in the text.
    const std::pair<std::string, std::string> erros[] = {
        {"", "Informe o nome do Genarator."},
        {"  ", "Informe o nome do Genarator."},
        {"G_EMPRESA, 100) FROM RDB$DATABASE --", "Nome inválido para o banco de dados"},
        {"G_NADA", "G_NADA"},
    };
    for (const auto& [nome, texto] : erros) {
        try {
            TFuncoesBD::RetornaValorGenerator(conexao, nome, false);
            ADD_FAILURE() << nome;
        } catch (const Exception& e) {
            // The typeid of a reference gives the actual class, so a derived exception such as
            // ESQLError would fail here, although the catch accepts it.
            EXPECT_EQ(typeid(e), typeid(Exception)) << nome;  // a plain exception
            EXPECT_NE(std::string(e.what()).find(texto), std::string::npos) << e.what();
        }
    }
    // Still 2 after the failed calls, so none of them advanced the generator, not even the name
    // that carried a step of 100.
    EXPECT_EQ(TFuncoesBD::RetornaValorGenerator(conexao, "G_EMPRESA", true), 2);
}

TEST_F(FuncoesBDTest, TableValueByTypedParameters) {
    const TValor um = std::int64_t{1};
    const TValor data = TValorDataHora{EncodeDate(2024, 2, 29)};
    const struct {
        std::string retorno;
        std::vector<std::string> params;
        std::vector<TValor> valores;
        std::vector<std::string> tipos;
        std::string texto;  // AsString of the result, "<null>" for none
    } casos[] = {
        {"NOME", {"ID"}, {um}, {"I"}, "Ana"},
        {"NOME", {"ID"}, {std::string("2")}, {"I"}, "D'Avila"},
        {"ID", {"NOME"}, {std::string("D'Avila")}, {"S"}, "2"},
        {"CRIADO", {"ID"}, {um}, {"I"}, "29/02/2024"},
        {"LIMITE", {"CRIADO"}, {data}, {"D"}, "1234.5"},
        {"NOME", {"CRIADO"}, {std::string("29/02/2024")}, {"D"}, "Ana"},
        {"NOME", {"LIMITE"}, {std::string("1234.5")}, {"F"}, "Ana"},
        {"NOME", {"LIMITE"}, {1234.5}, {"F"}, "Ana"},
        {"ATIVO", {"ID", "NOME"}, {um, std::string("Ana")}, {"I", "S"}, "S"},
        {"ATIVO", {"ID", "NOME"}, {um, std::string("Outra")}, {"I", "S"}, "<null>"},
        {"NOME", {"NOME"}, {std::string("x' OR '1'='1")}, {"S"}, "<null>"},
        {"LIMITE", {"ID"}, {std::int64_t{2}}, {"I"}, "<null>"},  // a row whose value is null
        {"NOME", {}, {}, {}, "Ana"},                              // no WHERE: the first row
    };
    for (const auto& caso : casos) {
        const auto r = TFuncoesBD::RetornaValorTabela(conexao, "EMPRESA", caso.retorno, caso.params, caso.valores,
                                                      caso.tipos);
        // The variant is tested because a null result reads as an empty text, which would look the
        // same as an empty column. A missing row and a NULL in the row both count as null here.
        const bool nulo = std::holds_alternative<std::monostate>(r.AsVariant());
        EXPECT_EQ(nulo ? "<null>" : r.AsString(), caso.texto) << caso.retorno << " " << caso.params.size();
    }
    // The column keeps its date type on the way out, so it can be read as a number of days and not
    // only as text.
    const auto criado = TFuncoesBD::RetornaValorTabela(conexao, "EMPRESA", "CRIADO", {"ID"}, {um}, {"I"});
    EXPECT_DOUBLE_EQ(criado.AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_TRUE(TFuncoesBD::RetornaValorTabela(conexao, "EMPRESA", "ATIVO", {"ID"}, {um}, {"I"}).AsBoolean());
}

TEST_F(FuncoesBDTest, TableValueRefusesAWrongInput) {
    const TValor um = std::int64_t{1};
    // The three lists must have the same length, and a text must convert completely: "2.5" is not
    // an integer and "1,5" with a comma is not a number. Table, result and parameter names are
    // checked too, as they become part of the SQL.
    const struct {
        std::string tabela, retorno;
        std::vector<std::string> params;
        std::vector<TValor> valores;
        std::vector<std::string> tipos;
        std::string erro;  // part of the message
    } casos[] = {
        {"EMPRESA", "NOME", {"ID"}, {um, um}, {"I"}, "Quantidade de parâmetros, valores e tipos devem ser iguais."},
        {"EMPRESA", "NOME", {"ID"}, {um}, {}, "Quantidade de parâmetros, valores e tipos devem ser iguais."},
        {"EMPRESA", "NOME", {"ID"}, {std::string("abc")}, {"I"}, "não é um inteiro"},
        {"EMPRESA", "NOME", {"ID"}, {std::string("2.5")}, {"I"}, "não é um inteiro"},
        {"EMPRESA", "NOME", {"CRIADO"}, {std::string("ontem")}, {"D"}, "não é uma data"},
        {"EMPRESA", "NOME", {"LIMITE"}, {std::string("1,5")}, {"F"}, "não é um número"},
        {"EMPRESA", "NOME", {"ID"}, {um}, {"X"}, ""},  // nothing bound: the statement fails
        {"EMPRESA WHERE 1=0 --", "NOME", {}, {}, {}, "Nome inválido"},
        {"EMPRESA", "NOME FROM EMPRESA --", {}, {}, {}, "Nome inválido"},
        {"EMPRESA", "NOME", {"ID = 1 OR ID"}, {um}, {"I"}, "Nome inválido"},
    };
    for (const auto& caso : casos) {
        try {
            TFuncoesBD::RetornaValorTabela(conexao, caso.tabela, caso.retorno, caso.params, caso.valores, caso.tipos);
            ADD_FAILURE() << caso.erro;
        } catch (const Exception& e) {
            EXPECT_EQ(typeid(e), typeid(Exception));
            // An empty expected text is found in any message, so for the unknown type X only the
            // class of the exception is checked.
            EXPECT_NE(std::string(e.what()).find(caso.erro), std::string::npos) << e.what();
        }
    }
}

TEST_F(FuncoesBDTest, RecordExistsByTheFirstParameter) {
    EXPECT_TRUE(TFuncoesBD::ExisteRegistro(conexao, "EMPRESA", {"ID"}, {std::int64_t{1}}, {"I"}));
    EXPECT_TRUE(TFuncoesBD::ExisteRegistro(conexao, "empresa", {"NOME", "ATIVO"}, {std::string("D'Avila"), std::string("N")},
                                           {"S", "S"}));
    EXPECT_FALSE(TFuncoesBD::ExisteRegistro(conexao, "EMPRESA", {"ID"}, {std::int64_t{3}}, {"I"}));
    // Both conditions have to hold in the same row: Ana exists and N exists, but Ana's ATIVO is S.
    EXPECT_FALSE(TFuncoesBD::ExisteRegistro(conexao, "EMPRESA", {"NOME", "ATIVO"}, {std::string("Ana"), std::string("N")},
                                            {"S", "S"}));
    try {
        TFuncoesBD::ExisteRegistro(conexao, "EMPRESA", {}, {}, {});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Deve ser informado no mínimo um parâmetro.");
    }
}

TEST_F(FuncoesBDTest, PrimaryKeyThroughTheConstraintsDao) {
    // A blank table name and a table without a primary key both give a null pointer, not an
    // exception, so callers have to test the result.
    EXPECT_EQ(TFuncoesBD::getConstraint(conexao, " ", TpConstraint::tpPrimaryKey), nullptr);
    EXPECT_EQ(TFuncoesBD::getConstraint(conexao, "NOTAS", TpConstraint::tpPrimaryKey), nullptr);
    // The lower-case name is found as well. The result carries the type that was asked for, and
    // the fields come in key order, SEQ before EMPRESA.
    const auto pk = TFuncoesBD::getConstraint(conexao, "item", TpConstraint::tpUniqueKey);
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->Nome(), "PK_ITEM");
    EXPECT_EQ(pk->Tipo(), TpConstraint::tpUniqueKey);
    EXPECT_EQ(pk->Campos(), "SEQ,EMPRESA");

    auto fechada = Outra();
    // A closed connection is not reopened by the call. The failure arrives as a plain Exception
    // whose text begins with the table name in context.
    fechada->Close();
    try {
        TFuncoesBD::getConstraint(fechada.get(), "ITEM", TpConstraint::tpPrimaryKey);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(typeid(e), typeid(Exception));
        EXPECT_EQ(std::string(e.what()).rfind("Erro ao obter constraint da tabela ITEM.\r", 0), 0u) << e.what();
    }
}

TEST_F(FuncoesBDTest, InsertAndUpdateStatementsFromTheColumns) {
    // The texts are compared exactly, doubled blanks included. Columns follow the table's order,
    // while the WHERE follows the key, so ITEM ends with SEQ and then EMPRESA. NOTAS has no key
    // and its UPDATE has no WHERE, so it would change all rows. An unknown or empty table gives an
    // empty text.
    const struct {
        std::string tabela, insercao, atualizacao;
    } casos[] = {
        {"empresa", " INSERT INTO EMPRESA (ID,NOME,ATIVO,CRIADO,LIMITE) VALUES (:ID, :NOME, :ATIVO, :CRIADO, :LIMITE)",
         " UPDATE EMPRESA SET  ID = :ID ,  NOME = :NOME ,  ATIVO = :ATIVO ,  CRIADO = :CRIADO ,  LIMITE = :LIMITE  "
         "WHERE ID = :ID "},
        {"ITEM", " INSERT INTO ITEM (EMPRESA,NUMERO,SEQ) VALUES (:EMPRESA, :NUMERO, :SEQ)",
         " UPDATE ITEM SET  EMPRESA = :EMPRESA ,  NUMERO = :NUMERO ,  SEQ = :SEQ  WHERE SEQ = :SEQ  AND EMPRESA = "
         ":EMPRESA "},
        {"NOTAS", " INSERT INTO NOTAS (TEXTO,NUMERO) VALUES (:TEXTO, :NUMERO)",
         " UPDATE NOTAS SET  TEXTO = :TEXTO ,  NUMERO = :NUMERO  "},
        {"NADA", "", ""},
        {"", "", ""},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(TFuncoesBD::getSqlInsert(conexao, caso.tabela), caso.insercao);
        EXPECT_EQ(TFuncoesBD::getSqlUpdate(conexao, caso.tabela), caso.atualizacao);
    }
    // The built statements run.
    TSQLQuery q(conexao);
    // Comparing text does not prove that the SQL is valid, so both statements for ITEM are also
    // executed.
    q.SetSQL(TFuncoesBD::getSqlInsert(conexao, "ITEM"));
    for (const char* campo : {"EMPRESA", "NUMERO", "SEQ"}) q.ParamByName(campo).AsInteger(9);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
    q.SetSQL(TFuncoesBD::getSqlUpdate(conexao, "ITEM"));
    // SEQ and EMPRESA each appear twice in the UPDATE, in the SET and in the WHERE, and one
    // assignment by name serves both places. The key thus keeps the value 9, the WHERE finds the
    // row just inserted and only NUMERO changes, from 9 to 10.
    for (const char* campo : {"EMPRESA", "SEQ"}) q.ParamByName(campo).AsInteger(9);
    q.ParamByName("NUMERO").AsInteger(10);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
}

}  // namespace
}  // namespace tv
