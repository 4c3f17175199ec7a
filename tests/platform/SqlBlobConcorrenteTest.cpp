// Reading text BLOBs of rows another connection keeps rewriting. Firebird 3
// lets a BLOB go with the record version that held it as soon as a newer
// version is committed and no transaction needs the old one any more; a
// read-committed transaction keeps no old version, so a select that fetched
// a row just before a rewrite committed could ask for a BLOB already gone
// ("BLOB not found"). The service reads the runs' notes while its workers
// rewrite them, so these reads must never fail.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "support/BancoTeste.h"

namespace tv {
namespace {

using teste::BancoTeste;

constexpr int Linhas = 8;
constexpr int Leituras = 1500;

// The parameter: the text of a statement that reads every row.
class SqlBlobConcorrenteTest : public ::testing::TestWithParam<const char*> {
protected:
    SqlBlobConcorrenteTest() {
        banco.Executa("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOTA BLOB SUB_TYPE TEXT)");
        for (int id = 1; id <= Linhas; ++id)
            banco.Executa("INSERT INTO T VALUES (" + std::to_string(id) + ", 'nota inicial')");
    }

    // Rewrites every row's note, one commit each, until pFim is set.
    void Reescreve(const std::atomic<bool>& pFim) {
        auto escritor = banco.NovaConexao();
        TSQLQuery atualiza(escritor.get());
        atualiza.SetSQL("UPDATE T SET NOTA = :NOTA WHERE ID = :ID");
        for (long n = 0; !pFim; ++n) {
            atualiza.ParamByName("NOTA").AsString("nota " + std::to_string(n) + std::string(200, 'x'));
            atualiza.ParamByName("ID").AsInteger(static_cast<int>(n % Linhas) + 1);
            atualiza.ExecSQL();
        }
        escritor->Close();
    }

    BancoTeste banco;
};

TEST_P(SqlBlobConcorrenteTest, AReadOutsideATransactionGetsNotesBeingRewritten) {
    std::atomic<bool> fim{false};
    std::thread escritor([&] { Reescreve(fim); });
    int falhas = 0;
    std::string primeira;
    TSQLQuery consulta(&banco.Conexao());
    consulta.SetSQL(GetParam());
    for (int i = 0; i < Leituras; ++i) {
        try {
            int vistas = 0;
            for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
                EXPECT_EQ(consulta.Fields(1).AsString().rfind("nota ", 0), 0u);
                ++vistas;
            }
            EXPECT_EQ(vistas, Linhas);
        } catch (const std::exception& e) {
            if (falhas++ == 0) primeira = e.what();
        }
    }
    fim = true;
    escritor.join();
    EXPECT_EQ(falhas, 0) << "first failure: " << primeira;
}

INSTANTIATE_TEST_SUITE_P(
    Leituras, SqlBlobConcorrenteTest,
    ::testing::Values("SELECT ID, NOTA FROM T ORDER BY ID",
                      "/* notas */ -- todas\n select ID, NOTA from T order by ID",
                      // Reads rows though its text does not say so before it
                      // is prepared: the transaction is changed once it is.
                      // (Under read committed this one did not fail here
                      // either; it checks that the changed transaction reads.)
                      "EXECUTE BLOCK RETURNS (ID INTEGER, NOTA BLOB SUB_TYPE TEXT) AS BEGIN "
                      "FOR SELECT ID, NOTA FROM T ORDER BY ID INTO :ID, :NOTA DO SUSPEND; END"));

}  // namespace
}  // namespace tv
