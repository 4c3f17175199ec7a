/*
 * Takes one in-memory TClientDataSet through its whole life: fields are defined, the set is
 * created, rows are appended and walked with First, Next and Eof, then it is emptied, closed and
 * stripped of its fields. The steps share one object, so their order matters. CreateDataSet needs
 * field definitions, and AppendRecord needs a created set.
 */
#include "platform/ClientDataSet.h"

#include <gtest/gtest.h>

#include "platform/SqlErro.h"

namespace tv {
namespace {

TEST(ClientDataSetTest, RowsAppendedInMemoryAreWalkedLikeAQuerysRows) {
    TClientDataSet tabela;
    EXPECT_THROW(tabela.CreateDataSet(), EDatabaseError);  // no field defined
    tabela.FieldDefs() = {{"ID_FUNC", TFieldType::ftString, 100}, {"PERMISSAO", TFieldType::ftInteger}};
    EXPECT_THROW(tabela.AppendRecord({std::string("x")}), EDatabaseError);  // closed
    tabela.CreateDataSet();
    EXPECT_TRUE(tabela.Eof());
    tabela.AppendRecord({std::string("EDITAR_PLANO"), int64_t{1}});
    tabela.AppendRecord({std::string("ACESSO_LOG")});  // missing values are NULL
    EXPECT_THROW(tabela.AppendRecord({std::string("a"), int64_t{1}, int64_t{2}}), EDatabaseError);
    // Field names are matched without regard to case, so id_func finds ID_FUNC.
    EXPECT_EQ(tabela.FieldByName("id_func").AsString(), "ACESSO_LOG");  // the appended row is current
    EXPECT_TRUE(tabela.FieldByName("PERMISSAO").IsNull());

    std::vector<std::string> vistos;
    for (tabela.First(); !tabela.Eof(); tabela.Next()) vistos.push_back(tabela.Fields(0).AsString());
    EXPECT_EQ(vistos, (std::vector<std::string>{"EDITAR_PLANO", "ACESSO_LOG"}));
    EXPECT_EQ(tabela.FieldByName("ID_FUNC").AsString(), "ACESSO_LOG");  // past the end: still the last row
    EXPECT_EQ(tabela.FindField("NAO_EXISTE"), nullptr);
    EXPECT_THROW(tabela.FieldByName("NAO_EXISTE"), EDatabaseError);
    // Two fields give the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(tabela.Fields(2), EDatabaseError);

    tabela.EmptyDataSet();
    EXPECT_TRUE(tabela.Active());
    EXPECT_TRUE(tabela.IsEmpty());
    // The set is still open, so the lookup works and reads NULL without a row; after Close the
    // same lookup throws.
    EXPECT_TRUE(tabela.FieldByName("ID_FUNC").IsNull());

    tabela.Close();
    EXPECT_TRUE(tabela.Eof());
    EXPECT_EQ(tabela.FieldCount(), 2);  // the fields stay, without rows
    EXPECT_THROW(tabela.Next(), EDatabaseError);
    EXPECT_THROW(tabela.FieldByName("ID_FUNC"), EDatabaseError);
    tabela.ClearFields();
    EXPECT_EQ(tabela.FieldCount(), 0);
}

}  // namespace
}  // namespace tv
