// Indexes, primary keys, unique and foreign-key constraints brought to their
// wanted fields, on a real database.
#include "PrimitivasFixture.h"

namespace tv::teste {

using ::testing::ElementsAre;


struct CasoIndice {
    std::string Nome;
    std::string Campos;  // asked for
    bool Unico;
    bool Descendente;
    std::string Resultado;  // fields|unique|descending|inactive
};

void PrintTo(const CasoIndice& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class PrimitivasIndiceTeste : public PrimitivasTeste, public ::testing::WithParamInterface<CasoIndice> {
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
TEST_P(PrimitivasIndiceTeste, IndiceERefeitoSoQuandoOsCamposDiferem) {
    const CasoIndice& caso = GetParam();
    vBanco.Executa("CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER)");
    vBanco.Executa("CREATE INDEX IX_T ON T (A, B)");
    vBanco.Executa("ALTER INDEX IX_T INACTIVE");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaIndex("IX_T", "T", caso.Campos, caso.Unico, caso.Descendente));
    EXPECT_EQ(Indice("IX_T"), caso.Resultado);
    EXPECT_TRUE(vErros.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PrimitivasIndiceTeste,
    ::testing::Values(CasoIndice{"MesmosCampos", "A,B", false, false, "A,B|0|0|1"},
                      CasoIndice{"SoBrancosDiferem", " A , B ", false, false, "A,B|0|0|1"},
                      CasoIndice{"MinusculasSempreRefazem", "a,b", false, false, "A,B|0|0|0"},
                      CasoIndice{"OutrosCampos", "C", false, false, "C|0|0|0"},
                      CasoIndice{"RefeitoUnicoESempreAscendente", "B,A", true, true, "B,A|1|0|0"}),
    [](const auto& info) { return info.param.Nome; });

TEST_F(PrimitivasIndiceTeste, IndiceNovoUnicoDescendenteOuSimples) {
    vBanco.Executa("CREATE TABLE T (A INTEGER, B INTEGER)");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaIndex("IX_T", "T", "A", true, true));
    EXPECT_EQ(Indice("IX_T"), "A|1|1|0");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaIndex("IX_T2", "T", "B", false, true));
    EXPECT_EQ(Indice("IX_T2"), "B|0|0|0");
    EXPECT_THAT(vMensagens, ::testing::Contains(::testing::Pair("Alterando Indice IX_T da tabela T", 1)));
}

TEST_F(PrimitivasTeste, IndiceQueNaoPodeSerRefeitoERelatadoPelosSeusTitulos) {
    vBanco.Executa("CREATE TABLE T (A INTEGER, B INTEGER)");
    vBanco.Executa("INSERT INTO T VALUES (1, 1)");
    vBanco.Executa("INSERT INTO T VALUES (1, 2)");
    vBanco.Executa("CREATE INDEX IX_T ON T (B)");
    EXPECT_ANY_THROW(vUtil.fbAtualizaEstruturaIndex("IX_T", "T", "A", true, false));
    EXPECT_THAT(Titulos(), ElementsAre("fbAtualizaEstruturaIndex TAB:T CAMP:A", "fbAtualizaEstruturaIndex:T|A",
                                       "fbAtualizaEstruturaIndex:T|A"));
}

TEST_F(PrimitivasTeste, ChavePrimariaComparadaSemCaixaNemBrancosEOutraERefeita) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER NOT NULL, EMP INTEGER NOT NULL, NOME VARCHAR(10))");
    vBanco.Executa("ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID)");
    vBanco.Executa("INSERT INTO T VALUES (1, 1, 'a')");
    vBanco.Executa("INSERT INTO T VALUES (2, 1, 'b')");

    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", " id ", "T", "", ""));
    EXPECT_TRUE(vUtil.ComparaCamposPK("pk_t", "ID"));
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", "ID, emp", "T", "", ""));
    EXPECT_TRUE(vUtil.ComparaCamposPK("PK_T", "ID,EMP"));
    EXPECT_EQ(vUtil.RetornaNomePK("T"), "PK_T");
    EXPECT_EQ(vUtil.RetornaNomePK("t"), "");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM T"), "2");
    EXPECT_TRUE(vErros.empty());
}

TEST_F(PrimitivasTeste, ChavePrimariaEmCampoAnulavelGanhaNotNullAntes) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))");
    vBanco.Executa("INSERT INTO T VALUES (1, 'a')");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", "ID", "T", "", ""));
    EXPECT_EQ(NotNull("T", "ID"), "NOT NULL");
    EXPECT_TRUE(vUtil.ComparaCamposPK("PK_T", "ID"));
}

struct CasoChaveInvalida {
    std::string Nome;
    std::string Linhas;  // inserted before the key is added
    std::string Mensagem;
};

void PrintTo(const CasoChaveInvalida& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class PrimitivasChaveInvalidaTeste : public PrimitivasTeste,
                                     public ::testing::WithParamInterface<CasoChaveInvalida> {};

TEST_P(PrimitivasChaveInvalidaTeste, ChaveSobreDadosQueARecusamERelatadaComOMotivo) {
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

INSTANTIATE_TEST_SUITE_P(
    Casos, PrimitivasChaveInvalidaTeste,
    ::testing::Values(CasoChaveInvalida{"Duplicados", "(1, 'a')",
                                        "Exceção: Existem registros duplicados em relação a chave primaria da tabela T"},
                      CasoChaveInvalida{"Nulos", "(NULL, 'a')", "Exceção: "}),
    [](const auto& info) { return info.param.Nome; });

TEST_F(PrimitivasTeste, ChaveSemRelatoSoDesfazELanca) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER NOT NULL)");
    vBanco.Executa("INSERT INTO T VALUES (1)");
    vBanco.Executa("INSERT INTO T VALUES (1)");
    EXPECT_ANY_THROW(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", "ID", "T", "", "", false));
    EXPECT_TRUE(vErros.empty());
    EXPECT_FALSE(vUtil.PossuiErro());
}

TEST_F(PrimitivasTeste, UnicaExistenteNuncaERefeitaEEstrangeiraRespeitaAIntegracao) {
    vBanco.Executa("CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY)");
    vBanco.Executa("CREATE TABLE T (ID INTEGER, A INTEGER, B INTEGER, P_ID INTEGER)");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("UNQ", "UNQ_T", "A", "T", "", ""));
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("UNQ", "UNQ_T", "B", "T", "", ""));
    EXPECT_EQ(Valor("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = 'UNQ_T'"), "A");

    TUtilsAtualizaBD integracao(&vBanco.Conexao(), {}, {}, true);
    EXPECT_TRUE(integracao.fbAtualizaEstruturaConstraint("FK", "FK_T_P", "P_ID", "T", "ID", "P"));
    EXPECT_FALSE(vUtil.VerificaExistencia("FK_T_P", "T", TTipoVerificacao::tvConstraint));
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("FK", "FK_T_P", "P_ID", "T", "ID", "P"));
    EXPECT_EQ(Valor("SELECT TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                    "'FK_T_P'"),
              "FOREIGN KEY");
    EXPECT_TRUE(vErros.empty());
}

}  // namespace tv::teste
