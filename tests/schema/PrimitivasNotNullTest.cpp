// The NOT NULL flag of a field, as a table of cases on a real database:
// set only when asked, with the nulls filled first.
#include "PrimitivasFixture.h"

namespace tv::teste {

struct CasoNotNull {
    std::string Nome;
    std::string Criacao;  // the column as it stands
    bool ComNulos;
    std::string Desejado;  // "NOT NULL" or ""
    std::string Padrao;
    bool AlteraNotNull;
    std::string NotNullFinal;
    std::string Valores;  // the column's values after the call, by ID
    bool Falha;
};

void PrintTo(const CasoNotNull& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class PrimitivasNotNullTest : public PrimitivasTeste, public ::testing::WithParamInterface<CasoNotNull> {};

TEST_P(PrimitivasNotNullTest, SetsNotNullOnlyWhenAskedAndFillsTheNullsFirst) {
    const CasoNotNull& caso = GetParam();
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR10 " + caso.Criacao + ")");
    vBanco.Executa("INSERT INTO T VALUES (1, 'um')");
    if (caso.ComNulos) vBanco.Executa("INSERT INTO T VALUES (2, NULL)");

    bool lancou = false;
    try {
        vUtil.fbAtualizaEstruturaCampo("T", "NOME", "VARCHAR10", caso.Desejado, caso.Padrao, caso.AlteraNotNull, "",
                                       "");
    } catch (const std::exception&) {
        lancou = true;
    }

    EXPECT_EQ(lancou, caso.Falha);
    EXPECT_EQ(!vErros.empty(), caso.Falha);
    EXPECT_EQ(NotNull("T", "NOME"), caso.NotNullFinal);
    std::string valores;
    for (const auto& v : Coluna("SELECT NOME FROM T ORDER BY ID")) valores += v + ";";
    EXPECT_EQ(valores, caso.Valores);
}

INSTANTIATE_TEST_SUITE_P(Casos, PrimitivasNotNullTest,
    ::testing::Values(
        CasoNotNull{"SemPedidoFicaComoEsta", "", true, "NOT NULL", "x", false, "", "um;<null>;", false},
        CasoNotNull{"PedidoComDefaultPreencheEAplica", "", true, "NOT NULL", "x", true, "NOT NULL", "um;x;", false},
        CasoNotNull{"PedidoSemNulosAplica", "", false, "NOT NULL", "", true, "NOT NULL", "um;", false},
        CasoNotNull{"PedidoComNulosSemDefaultFalha", "", true, "NOT NULL", "", true, "", "um;<null>;", true},
        CasoNotNull{"RetiraONotNull", "NOT NULL", false, "", "", true, "", "um;", false}),
    [](const auto& info) { return info.param.Nome; });

}  // namespace tv::teste
