// The connection factory through a restart of the Firebird server. The test
// stops the machine's shared server, so ctest runs it alone (RUN_SERIAL);
// the server is listening again when it ends, also when it fails.
#include <gtest/gtest.h>

#include "foundation/Conexao.h"
#include "foundation/GlobalVAR.h"
#include "platform/SqlErro.h"
#include "support/BancoTeste.h"
#include "support/RegistroTeste.h"
#include "support/ServidorFirebird.h"

namespace tv {
namespace {

using teste::Valor;

TEST(ConexaoReinicioServidorTest, TheSharedConnectionSurvivesAndTheLostTransactionIsReported) {
    DefineGlobaisDoPrograma();
    teste::RegistroTeste registro;
    teste::BancoTeste banco;
    banco.Executa("CREATE TABLE T (ID INTEGER)");
    const TParametrosConexao login = banco.Parametros();
    TConexao fabrica;
    ASSERT_TRUE(fabrica.DefineParametrosConexaoTemp(banco.Caminho(), login.User_Name, login.Password));
    TSQLConnection* compartilhada = fabrica.getConn();
    ASSERT_NE(compartilhada, nullptr);
    Valor(*compartilhada, "SELECT COUNT(*) FROM T");
    std::unique_ptr<TSQLConnection> propria = fabrica.CreateConnection();
    propria->StartTransaction();
    propria->ExecuteDirect("INSERT INTO T VALUES (1)");

    {
        const teste::ServidorFirebirdDeVolta deVolta;
        teste::ReiniciaServidorFirebird();
    }

    // The next use of the shared connection works at the first try.
    EXPECT_EQ(fabrica.getConn(), compartilhada);
    EXPECT_EQ(Valor(*compartilhada, "SELECT COUNT(*) FROM T"), "0");

    // A transaction that was running went with the server.
    try {
        propria->ExecuteDirect("INSERT INTO T VALUES (2)");
        ADD_FAILURE() << "inseriu";
    } catch (const ESQLError& e) {
        EXPECT_TRUE(e.LigacaoPerdida()) << e.what();
        EXPECT_NE(std::string(e.what()).find("foi perdida durante a transação"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(propria->InTransaction());
    propria->Rollback();
    propria->Open();
    propria->ExecuteDirect("INSERT INTO T VALUES (3)");
    EXPECT_EQ(Valor(*compartilhada, "SELECT LIST(ID) FROM T"), "3");
    propria->Close();
    compartilhada->Close();
}

}  // namespace
}  // namespace tv
