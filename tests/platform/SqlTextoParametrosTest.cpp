/*
 * Pins down how SQL text with :name parameters is rewritten and how their names are collected. The
 * table drives ParametrosPosicionais, which returns the text with question marks plus one
 * upper-cased name per mark, in order. The other two tests cover replacement through a callback
 * and the list of distinct names. Everything works on plain strings, so no database is opened.
 */
#include "platform/SqlTextoParametros.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using Nomes = std::vector<std::string>;

TEST(SqlTextoParametrosTest, ReplacesNamesByPositionsOutsideTextsIdentifiersAndComments) {
    const struct {
        const char* sql;
        const char* texto;
        Nomes nomes;
    } casos[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "B"}},
        // The same name twice: two places, one value.
        {"UPDATE T SET A = :Valor WHERE B = :VALOR", "UPDATE T SET A = ? WHERE B = ?", {"VALOR", "VALOR"}},
        {"SELECT ':X', 'it''s :X' FROM T WHERE A = :A", "SELECT ':X', 'it''s :X' FROM T WHERE A = ?", {"A"}},
        {"SELECT \"COL:X\" FROM T WHERE A=:A", "SELECT \"COL:X\" FROM T WHERE A=?", {"A"}},
        {"SELECT A -- :Y não é parâmetro\nFROM T WHERE A = :A", "SELECT A -- :Y não é parâmetro\nFROM T WHERE A = ?",
         {"A"}},
        {"SELECT /* :Y\n :Z */ A FROM T WHERE A = :A", "SELECT /* :Y\n :Z */ A FROM T WHERE A = ?", {"A"}},
        {"SELECT q'{a :X '}', Q'!:Y!' FROM T WHERE A = :A", "SELECT q'{a :X '}', Q'!:Y!' FROM T WHERE A = ?", {"A"}},
        {"SELECT 1 FROM T WHERE H = '10:30' AND B = :_P1$x", "SELECT 1 FROM T WHERE H = '10:30' AND B = ?", {"_P1$X"}},
        // A colon that starts no name stays.
        {"SELECT V[1:2], A FROM T WHERE B = : C", "SELECT V[1:2], A FROM T WHERE B = : C", {}},
        // An unterminated quote or comment hides the rest.
        {"SELECT 'abc :X", "SELECT 'abc :X", {}},
        {"SELECT A FROM T /* :X", "SELECT A FROM T /* :X", {}},
        {"", "", {}},
    };
    for (const auto& caso : casos) {
        const TSqlPosicional resultado = ParametrosPosicionais(caso.sql);
        EXPECT_EQ(resultado.Texto, caso.texto) << caso.sql;
        EXPECT_EQ(resultado.Nomes, caso.nomes) << caso.sql;
    }
}

TEST(SqlTextoParametrosTest, ReplacesOnlyTheParameters) {
    // The callback gets the name already upper-cased, so :a and :A both match "A", and :b comes
    // back as :B. Its result contains :A again; the expected text shows that inserted text is not
    // scanned a second time.
    const auto troca = [](const std::string& pNome) {
        return pNome == "A" ? std::string("CAST(:A AS X)") : ":" + pNome;
    };
    EXPECT_EQ(TrocaParametros("SELECT ':a' /* :a */ FROM T WHERE A = :a AND B = :b OR C = :A", troca),
              "SELECT ':a' /* :a */ FROM T WHERE A = CAST(:A AS X) AND B = :B OR C = CAST(:A AS X)");
}

TEST(SqlTextoParametrosTest, DistinctNamesInTheOrderOfFirstUse) {
    // :b repeats :B and ':C' sits inside a literal, so B, A and D remain.
    EXPECT_EQ(NomesDosParametros("SELECT :B, :a, :b, ':C' FROM T WHERE D = :d"), (Nomes{"B", "A", "D"}));
}

}  // namespace
}  // namespace tv
