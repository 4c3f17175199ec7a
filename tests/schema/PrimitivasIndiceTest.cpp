// Indexes on a real database: one is rebuilt only when its fields differ,
// and a new one is made unique, descending or plain.
#include "PrimitivasFixture.h"

namespace tv::teste {


struct CasoIndice {
    std::string Nome;
    std::string Campos;  // asked for
    bool Unico;
    bool Descendente;
    std::string Resultado;  // fields|unique|descending|inactive
};

void PrintTo(const CasoIndice& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class PrimitivasIndiceTest : public PrimitivasTeste, public ::testing::WithParamInterface<CasoIndice> {
protected:
    // "fields|unique|descending|inactive" of the index.
    std::string Indice(const std::string& pNome) {
        std::string campos;
        for (const auto& campo : Coluna("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = '" +
                                        pNome + "' ORDER BY RDB$FIELD_POSITION"))
            campos += (campos.empty() ? "" : ",") + campo;
        return campos + "|" +
               Valor("SELECT COALESCE(RDB$UNIQUE_FLAG, 0) || '|' || COALESCE(RDB$INDEX_TYPE, 0) || '|' || "
                     "COALESCE(RDB$INDEX_INACTIVE, 0) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '" +
                     pNome + "'");
    }
};

// The existing index IX_T on (A,B) was left inactive, so an index that is
// rebuilt shows as active and one left alone stays inactive.
TEST_P(PrimitivasIndiceTest, AnIndexIsRebuiltOnlyWhenTheFieldsDiffer) {
    const CasoIndice& caso = GetParam();
    vBanco.Executa("CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER)");
    vBanco.Executa("CREATE INDEX IX_T ON T (A, B)");
    vBanco.Executa("ALTER INDEX IX_T INACTIVE");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaIndex("IX_T", "T", caso.Campos, caso.Unico, caso.Descendente));
    EXPECT_EQ(Indice("IX_T"), caso.Resultado);
    EXPECT_TRUE(vErros.empty());
}

INSTANTIATE_TEST_SUITE_P(Casos, PrimitivasIndiceTest,
    ::testing::Values(CasoIndice{"MesmosCampos", "A,B", false, false, "A,B|0|0|1"},
                      CasoIndice{"SoBrancosDiferem", " A , B ", false, false, "A,B|0|0|1"},
                      CasoIndice{"MinusculasSempreRefazem", "a,b", false, false, "A,B|0|0|0"},
                      CasoIndice{"OutrosCampos", "C", false, false, "C|0|0|0"},
                      CasoIndice{"RefeitoUnicoESempreAscendente", "B,A", true, true, "B,A|1|0|0"}),
    [](const auto& info) { return info.param.Nome; });

TEST_F(PrimitivasIndiceTest, NewIndexUniqueDescendingOrPlain) {
    vBanco.Executa("CREATE TABLE T (A INTEGER, B INTEGER)");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaIndex("IX_T", "T", "A", true, true));
    EXPECT_EQ(Indice("IX_T"), "A|1|1|0");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaIndex("IX_T2", "T", "B", false, true));
    EXPECT_EQ(Indice("IX_T2"), "B|0|0|0");
    EXPECT_THAT(vMensagens, ::testing::Contains(::testing::Pair("Alterando Indice IX_T da tabela T", 1)));
}

}  // namespace tv::teste
