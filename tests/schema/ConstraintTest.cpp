/*
 * Checks the in-memory description of a constraint, without a database: the SQL word of each type,
 * and a field list that refuses repeats, is edited by name and is joined into one comma-separated
 * text.
 */
#include "schema/Constraint.h"

#include <gtest/gtest.h>

#include "platform/Excecao.h"

namespace tv {
namespace {

using Nomes = std::vector<std::string>;

TEST(ConstraintTest, SQLWords) {
    const std::pair<TpConstraint, const char*> casos[] = {
        {TpConstraint::tpPrimaryKey, "PRIMARY KEY"}, {TpConstraint::tpForeingKey, "FOREIGN KEY"},
        {TpConstraint::tpUniqueKey, "UNIQUE"},       {TpConstraint::tpCheck, "CHECK"},
        {TpConstraint::tpNotNull, "NOT NULL"},
    };
    for (const auto& [tipo, palavra] : casos) EXPECT_EQ(RetornaTipoSQL(tipo), palavra);
    try {
        RetornaTipoSQL(TpConstraint::tpNenhum);
        ADD_FAILURE() << "tpNenhum tem palavra";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Tipo de constraint não definido.");
    }
    // Pins the number, so an enumerator inserted ahead of it fails here.
    EXPECT_EQ(static_cast<int>(TpConstraint::tpNenhum), 5);
}

TEST(ConstraintTest, FieldsInUpperCaseWithoutRepetition) {
    TConstraint c(TpConstraint::tpUniqueKey);
    EXPECT_EQ(c.Tipo(), TpConstraint::tpUniqueKey);
    EXPECT_EQ(c.Nome(), "");
    EXPECT_EQ(c.Campos(), "");

    c.AdicionaCampo("empresa");
    c.AdicionaCampo("Id");
    c.AdicionaCampo("EMPRESA");
    c.AdicionaCampo("id");
    // A repeated field is ignored and the first one keeps its place.
    EXPECT_EQ(c.CamposLista(), (Nomes{"EMPRESA", "ID"}));
    EXPECT_EQ(c.Campos(), "EMPRESA,ID");

    c.AdicionaCampo("seq");
    c.RemoveCampo("Empresa");  // the first one
    EXPECT_EQ(c.CamposLista(), (Nomes{"ID", "SEQ"}));
    c.RemoveCampo("nada");
    c.RemoveCampo("seq");
    EXPECT_EQ(c.CamposLista(), (Nomes{"ID"}));
}

TEST(ConstraintTest, AListGivenDirectlyAlsoComparesIgnoringCase) {
    TConstraint c;
    EXPECT_EQ(c.Tipo(), TpConstraint::tpNenhum);
    // A list set whole keeps its spelling, unlike AdicionaCampo, which stores upper case. "ID" is
    // then not added because "Id" is already there.
    c.SetCamposLista({"Id", "nome"});
    c.AdicionaCampo("ID");
    EXPECT_EQ(c.CamposLista(), (Nomes{"Id", "nome"}));
    c.RemoveCampo("NOME");
    EXPECT_EQ(c.CamposLista(), (Nomes{"Id"}));
}

TEST(ConstraintTest, FieldsWithASeparatorOrBlankAreQuoted) {
    TConstraint c;
    c.SetCamposLista({"A", "B C", "D,E", "F\"G", ""});
    // An inner quote is doubled. The empty last item is written as nothing, which leaves the
    // trailing comma.
    EXPECT_EQ(c.Campos(), "A,\"B C\",\"D,E\",\"F\"\"G\",");
}

}  // namespace
}  // namespace tv
