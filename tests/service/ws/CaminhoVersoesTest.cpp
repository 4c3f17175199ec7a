// The folder of versions an ERP database publishes, read from a real
// Firebird database.
#include "service/ws/CaminhoVersoes.h"

#include <gtest/gtest.h>

#include "support/BancoTeste.h"

namespace tv::ws {
namespace {

TEST(CaminhoVersoesTest, OnlyAValidPathOfACompleteTableCounts) {
    teste::BancoTeste banco;
    EXPECT_EQ(LeCaminhoVersoes(banco.Conexao()), "");  // no table (the service database)

    banco.Executa("CREATE TABLE VERSOESCAB (CAMINHOVERSOES VARCHAR(200))");
    banco.Executa("INSERT INTO VERSOESCAB (CAMINHOVERSOES) VALUES ('/srv/versoes')");
    EXPECT_EQ(LeCaminhoVersoes(banco.Conexao()), "");  // no CAMINHOVALIDO column

    banco.Executa("ALTER TABLE VERSOESCAB ADD CAMINHOVALIDO SMALLINT");
    banco.Executa("UPDATE VERSOESCAB SET CAMINHOVALIDO = 1");
    EXPECT_EQ(LeCaminhoVersoes(banco.Conexao()), "/srv/versoes/");

    banco.Executa("UPDATE VERSOESCAB SET CAMINHOVERSOES = ' /srv/versoes/ '");
    EXPECT_EQ(LeCaminhoVersoes(banco.Conexao()), "/srv/versoes/");

    banco.Executa("UPDATE VERSOESCAB SET CAMINHOVALIDO = 0");
    EXPECT_EQ(LeCaminhoVersoes(banco.Conexao()), "");

    banco.Executa("UPDATE VERSOESCAB SET CAMINHOVALIDO = NULL");
    EXPECT_EQ(LeCaminhoVersoes(banco.Conexao()), "");

    banco.Executa("DELETE FROM VERSOESCAB");
    EXPECT_EQ(LeCaminhoVersoes(banco.Conexao()), "");
}

}  // namespace
}  // namespace tv::ws
