// Primary keys, unique and foreign-key constraints brought to their wanted
// fields on a real database, and an index that cannot be rebuilt.
#include "PrimitivasFixture.h"

namespace tv::teste {

using ::testing::ElementsAre;

using PrimitivasIndiceChaveTest = PrimitivasTeste;

TEST_F(PrimitivasIndiceChaveTest, AnIndexThatCannotBeRebuiltIsReportedByItsTitles) {
    vBanco.Executa("CREATE TABLE T (A INTEGER, B INTEGER)");
    // Two rows share A = 1 and differ in B. The existing index on B is fine, but a unique one on A
    // cannot be built.
    vBanco.Executa("INSERT INTO T VALUES (1, 1)");
    vBanco.Executa("INSERT INTO T VALUES (1, 2)");
    vBanco.Executa("CREATE INDEX IX_T ON T (B)");
    EXPECT_ANY_THROW(vUtil.fbAtualizaEstruturaIndex("IX_T", "T", "A", true, false));
    // One failure gives three reports, the last two under the same title, so the repeated entry is
    // expected.
    EXPECT_THAT(Titulos(), ElementsAre("fbAtualizaEstruturaIndex TAB:T CAMP:A", "fbAtualizaEstruturaIndex:T|A",
                                       "fbAtualizaEstruturaIndex:T|A"));
}

TEST_F(PrimitivasIndiceChaveTest, APrimaryKeyIsComparedIgnoringCaseAndBlanksAndADifferentOneIsRebuilt) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER NOT NULL, EMP INTEGER NOT NULL, NOME VARCHAR(10))");
    vBanco.Executa("ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID)");
    vBanco.Executa("INSERT INTO T VALUES (1, 1, 'a')");
    vBanco.Executa("INSERT INTO T VALUES (2, 1, 'b')");

    // " id " equals ID once blanks and case are ignored, so the key already fits. The next update
    // adds EMP, which is a real difference and leads to a rebuild under the same name.
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", " id ", "T", "", ""));
    EXPECT_TRUE(vUtil.ComparaCamposPK("pk_t", "ID"));
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", "ID, emp", "T", "", ""));
    EXPECT_TRUE(vUtil.ComparaCamposPK("PK_T", "ID,EMP"));
    EXPECT_EQ(vUtil.RetornaNomePK("T"), "PK_T");
    // The table name is matched exactly here, unlike the constraint name in ComparaCamposPK, which
    // was found above as "pk_t". Callers must pass the stored upper-case name.
    EXPECT_EQ(vUtil.RetornaNomePK("t"), "");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM T"), "2");
    EXPECT_TRUE(vErros.empty());
}

TEST_F(PrimitivasIndiceChaveTest, APrimaryKeyOnANullableFieldGetsNotNullFirst) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))");
    vBanco.Executa("INSERT INTO T VALUES (1, 'a')");
    // Firebird refuses a primary key on a column that accepts nulls, so the update has to set NOT
    // NULL on ID before it adds the key.
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", "ID", "T", "", ""));
    EXPECT_EQ(NotNull("T", "ID"), "NOT NULL");
    EXPECT_TRUE(vUtil.ComparaCamposPK("PK_T", "ID"));
}

TEST_F(PrimitivasIndiceChaveTest, AKeyWithoutAReportOnlyUndoesAndRaises) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER NOT NULL)");
    vBanco.Executa("INSERT INTO T VALUES (1)");
    vBanco.Executa("INSERT INTO T VALUES (1)");
    // The last argument, false, turns off reporting. The duplicate rows still make the call raise,
    // but neither the error list nor the error flag changes, so the caller has to deal with the
    // exception.
    EXPECT_ANY_THROW(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_T", "ID", "T", "", "", false));
    EXPECT_TRUE(vErros.empty());
    EXPECT_FALSE(vUtil.PossuiErro());
}

TEST_F(PrimitivasIndiceChaveTest, AnExistingUniqueIsNeverRebuiltAndAForeignOneRespectsTheIntegration) {
    vBanco.Executa("CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY)");
    vBanco.Executa("CREATE TABLE T (ID INTEGER, A INTEGER, B INTEGER, P_ID INTEGER)");
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("UNQ", "UNQ_T", "A", "T", "", ""));
    // Returns true although the wanted field is B and the constraint covers A. For a unique
    // constraint the existing name is enough, and a change of fields in it is not carried out.
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("UNQ", "UNQ_T", "B", "T", "", ""));
    EXPECT_EQ(Valor("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = 'UNQ_T'"), "A");

    // A second updater on the same connection, with empty callbacks and the integration mode on.
    TUtilsAtualizaBD integracao(&vBanco.Conexao(), {}, {}, true);
    // Returns true without creating the foreign key, so true does not prove that the constraint
    // exists. The ordinary updater then creates it from the same arguments.
    EXPECT_TRUE(integracao.fbAtualizaEstruturaConstraint("FK", "FK_T_P", "P_ID", "T", "ID", "P"));
    EXPECT_FALSE(vUtil.VerificaExistencia("FK_T_P", "T", TTipoVerificacao::tvConstraint));
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("FK", "FK_T_P", "P_ID", "T", "ID", "P"));
    EXPECT_EQ(Valor("SELECT TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                    "'FK_T_P'"),
              "FOREIGN KEY");
    EXPECT_TRUE(vErros.empty());
}

}  // namespace tv::teste
