// A primary key over rows that refuse it (duplicates, nulls): reported
// with the reason, with no key left and no transaction open.
#include "PrimitivasFixture.h"

namespace tv::teste {

struct CasoChaveInvalida {
    std::string Nome;
    std::string Linhas;  // inserted before the key is added
    std::string Mensagem;
};

void PrintTo(const CasoChaveInvalida& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class PrimitivasChaveInvalidaTest : public PrimitivasTeste,
                                     public ::testing::WithParamInterface<CasoChaveInvalida> {};

TEST_P(PrimitivasChaveInvalidaTest, AKeyOverDataThatRefusesItIsReportedWithTheReason) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))");
    vBanco.Executa("INSERT INTO T VALUES " + GetParam().Linhas);
    vBanco.Executa("INSERT INTO T VALUES (1, 'b')");
    EXPECT_ANY_THROW(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", "ID", "T", "", ""));
    ASSERT_FALSE(vErros.empty());
    EXPECT_EQ(vErros.back().first, "fbAtualizaEstruturaConstraint TAB:T CAMP:PK_T");
    EXPECT_THAT(vErros.back().second, ::testing::StartsWith(GetParam().Mensagem));
    EXPECT_EQ(vUtil.RetornaNomePK("T"), "");
    EXPECT_FALSE(vBanco.Conexao().InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Casos, PrimitivasChaveInvalidaTest,
    ::testing::Values(CasoChaveInvalida{"Duplicados", "(1, 'a')",
                                        "Exceção: Existem registros duplicados em relação a chave primaria da tabela T"},
                      CasoChaveInvalida{"Nulos", "(NULL, 'a')", "Exceção: "}),
    [](const auto& info) { return info.param.Nome; });

}  // namespace tv::teste
