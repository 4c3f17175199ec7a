// The integration-key upkeep on a database without integration (no log
// table, no triggers): it leaves the database as it is.
#include <gtest/gtest.h>

#include "TesteSobreBanco.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "schema/ConstraintDao.h"
#include "schema/IdentificadorSQL.h"

namespace tv {
namespace {

TEST(IntegracaoChavesSemTriggersTest, ADatabaseWithoutIntegrationStaysAsItIs) {
    // The service's own kind of database: no log table, no triggers.
    teste::BancoTeste banco;
    banco.Executa("CREATE TABLE PLANOS (ID INTEGER NOT NULL, EMPRESAID INTEGER, CONSTRAINT PK_PLANOS PRIMARY KEY (ID))");
    TConstraintDao dao(&banco.Conexao());
    EXPECT_NO_THROW(dao.atualizaIntegracaoNovosCamposPK("PLANOS", "ID,EMPRESAID"));
    TSQLQuery q(&banco.Conexao());
    q.SetSQL("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'PLANOS'");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

}  // namespace
}  // namespace tv
