/*
 * Checks how values travel between UTF-8 program text, typed parameters and a real Firebird
 * database, and back through the field getters. Two table-driven tests cover storing and reading
 * column types and converting between them; the rest look at the WIN1252 encoding, refused text
 * and long BLOBs. Each test creates its own BancoTeste, so tables called T do not clash. A query
 * is used in a fixed order: set the SQL, fill the parameters by name, then execute or open it and
 * read the fields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "platform/DateTime.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "platform/TextoWin1252.h"
#include "support/BancoTeste.h"

namespace tv {
namespace {

using teste::BancoTeste;

// Gives the bytes as upper-case hex pairs separated by blanks, so an encoding can be compared
// exactly: the two bytes C3 A7 become "C3 A7".
std::string Hex(const std::string& pBytes) {
    static const char* digitos = "0123456789ABCDEF";
    std::string texto;
    // The bytes are read as unsigned char because a negative char would give a negative index into
    // digitos after the shift.
    for (unsigned char c : pBytes) {
        if (!texto.empty()) texto += ' ';
        texto += digitos[c >> 4];
        texto += digitos[c & 15];
    }
    return texto;
}

// A text of pTamanho bytes of UTF-8 with accents on every line.
std::string TextoLongo(std::size_t pTamanho) {
    std::string texto;
    // The size is tested before whole lines are appended, so the text may run past pTamanho, but a
    // multi-byte character is not cut in half.
    for (int linha = 0; texto.size() < pTamanho; ++linha)
        texto += "linha " + std::to_string(linha) + ": ação, Início, Conclusão — “aspas” €\n";
    return texto;
}

TEST(SqlTiposTest, EachTypeRoundTripsThroughTheParametersAndAsNull) {
    // The column type is pasted into CREATE TABLE, define fills the parameter, confere checks the
    // value read back, and campo is the field type expected for the column. The BIGINT value is
    // 2^53 + 1, which a double cannot hold, so a detour through floating point would show up as a
    // wrong number.
    const struct {
        const char* tipo;
        std::function<void(TParam&)> define;
        std::function<void(const TField&)> confere;
        TFieldType campo;
    } casos[] = {
        {"SMALLINT", [](TParam& p) { p.AsInteger(-123); },
         [](const TField& f) { EXPECT_EQ(f.AsInteger(), -123); }, TFieldType::ftSmallint},
        {"INTEGER", [](TParam& p) { p.AsInteger(std::numeric_limits<std::int32_t>::min()); },
         [](const TField& f) { EXPECT_EQ(f.AsInteger(), std::numeric_limits<std::int32_t>::min()); },
         TFieldType::ftInteger},
        {"BIGINT", [](TParam& p) { p.AsLargeInt(9007199254740993); },
         [](const TField& f) { EXPECT_EQ(f.AsLargeInt(), 9007199254740993); }, TFieldType::ftLargeint},
        {"DOUBLE PRECISION", [](TParam& p) { p.AsFloat(0.1); },
         [](const TField& f) { EXPECT_EQ(f.AsFloat(), 0.1); }, TFieldType::ftFloat},
        {"FLOAT", [](TParam& p) { p.AsFloat(1.5); }, [](const TField& f) { EXPECT_EQ(f.AsFloat(), 1.5); },
         TFieldType::ftFloat},
        {"NUMERIC(15,2)", [](TParam& p) { p.AsBCD(TBcd{-12345, 2}); },
         [](const TField& f) {
             // A TBcd holds the unscaled integer and the number of decimals: -12345 with scale 2
             // is -123.45.
             EXPECT_EQ(f.AsBCD(), (TBcd{-12345, 2}));
             EXPECT_EQ(f.AsString(), "-123.45");
             EXPECT_EQ(f.AsFloat(), -123.45);
             EXPECT_EQ(f.Scale(), 2);
         },
         TFieldType::ftBCD},
        {"NUMERIC(18,6)", [](TParam& p) { p.AsBCD(TBcd{123456789012345678, 6}); },
         [](const TField& f) { EXPECT_EQ(f.AsString(), "123456789012.345678"); }, TFieldType::ftBCD},
        {"NUMERIC(18,4)", [](TParam& p) { p.AsCurrency(1234.5678); },
         [](const TField& f) { EXPECT_EQ(f.AsBCD(), (TBcd{12345678, 4})); }, TFieldType::ftBCD},
        // The server converts a value of another type to the column's.
        {"DECIMAL(9,3)", [](TParam& p) { p.AsString("1.5"); },
         [](const TField& f) { EXPECT_EQ(f.AsBCD(), (TBcd{1500, 3})); }, TFieldType::ftBCD},
        {"NUMERIC(9,2)", [](TParam& p) { p.AsInteger(7); },
         [](const TField& f) { EXPECT_EQ(f.AsString(), "7.00"); }, TFieldType::ftBCD},
        {"INTEGER", [](TParam& p) { p.AsString("42"); }, [](const TField& f) { EXPECT_EQ(f.AsInteger(), 42); },
         TFieldType::ftInteger},
        {"VARCHAR(20)", [](TParam& p) { p.AsString("ação €"); },
         [](const TField& f) {
             EXPECT_EQ(f.AsString(), "ação €");
             // Size is the declared length of the column in characters, not the length of this
             // value, which has 6 characters and takes 10 bytes in UTF-8.
             EXPECT_EQ(f.Size(), 20);
         },
         TFieldType::ftString},
        {"CHAR(6)", [](TParam& p) { p.AsString("ab"); },
         [](const TField& f) {
             EXPECT_EQ(f.AsString(), "ab    ");  // padded, as Firebird returns it
             EXPECT_EQ(f.Size(), 6);
         },
         TFieldType::ftFixedChar},
        {"DATE", [](TParam& p) { p.AsDate(EncodeDateTime(2024, 2, 29, 18, 30, 0, 0)); },
         [](const TField& f) { EXPECT_EQ(f.AsDateTime(), EncodeDate(2024, 2, 29)); }, TFieldType::ftDate},
        {"TIME", [](TParam& p) { p.AsTime(EncodeDateTime(2020, 1, 1, 13, 14, 15, 678)); },
         [](const TField& f) { EXPECT_EQ(f.AsDateTime(), EncodeTime(13, 14, 15, 678)); }, TFieldType::ftTime},
        {"TIMESTAMP", [](TParam& p) { p.AsDateTime(EncodeDateTime(2024, 12, 31, 23, 59, 59, 999)); },
         [](const TField& f) { EXPECT_EQ(f.AsDateTime(), EncodeDateTime(2024, 12, 31, 23, 59, 59, 999)); },
         TFieldType::ftTimeStamp},
        // Before 1899-12-30 the value is negative and keeps its time of day.
        {"TIMESTAMP", [](TParam& p) { p.AsDateTime(EncodeDateTime(1890, 5, 6, 7, 8, 9, 10)); },
         [](const TField& f) {
             // The time of day must survive next to a negative day number, milliseconds included;
             // the text form below pads them to three digits (.010).
             EXPECT_EQ(f.AsDateTime(), EncodeDateTime(1890, 5, 6, 7, 8, 9, 10));
             EXPECT_EQ(f.AsString(), "1890-05-06 07:08:09.010");
         },
         TFieldType::ftTimeStamp},
        {"TIMESTAMP", [](TParam& p) { p.AsString("2024-03-05 10:11:12"); },
         [](const TField& f) { EXPECT_EQ(f.AsDateTime(), EncodeDateTime(2024, 3, 5, 10, 11, 12, 0)); },
         TFieldType::ftTimeStamp},
        {"BLOB SUB_TYPE TEXT", [](TParam& p) { p.AsMemo("linha 1\r\nlinha 2: ação"); },
         [](const TField& f) { EXPECT_EQ(f.AsString(), "linha 1\r\nlinha 2: ação"); }, TFieldType::ftMemo},
        {"BOOLEAN", [](TParam& p) { p.AsBoolean(true); },
         [](const TField& f) {
             EXPECT_TRUE(f.AsBoolean());
             EXPECT_EQ(f.AsString(), "True");
         },
         TFieldType::ftBoolean},
    };
    BancoTeste banco;
    TSQLQuery q(&banco.Conexao());
    int numero = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        // Tables are numbered because column types repeat in the list: INTEGER appears twice and
        // TIMESTAMP three times, all in the same database.
        const std::string tabela = "T" + std::to_string(++numero);
        banco.Executa("CREATE TABLE " + tabela + " (ORDEM INTEGER, V " + caso.tipo + ")");
        // From the second case on, q still has the previous SELECT open here; the loop relies on
        // SetSQL replacing an open statement.
        q.SetSQL("INSERT INTO " + tabela + " (ORDEM, V) VALUES (:ORDEM, :V)");
        q.ParamByName("ORDEM").AsInteger(1);
        caso.define(q.ParamByName("V"));
        q.ExecSQL();
        q.ParamByName("ORDEM").AsInteger(2);
        // The same statement runs again with V cleared, which shows that a parameter that carried
        // a value can then send NULL.
        q.ParamByName("V").Clear();
        q.ExecSQL();
        // ORDER BY ORDEM puts the row with the value first and the NULL row second, which the
        // checks below depend on.
        q.SetSQL("SELECT V FROM " + tabela + " ORDER BY ORDEM");
        q.Open();
        // The reference is kept across q.Next(), so the field object has to follow the current row
        // rather than hold a copy of the first one.
        const TField& campo = q.FieldByName("V");
        EXPECT_EQ(campo.DataType(), caso.campo);
        EXPECT_FALSE(campo.IsNull());
        caso.confere(campo);
        q.Next();
        EXPECT_TRUE(campo.IsNull());
        // On NULL the getters return an empty or zero value instead of throwing, so only IsNull
        // tells a NULL from a stored 0 or empty text.
        EXPECT_EQ(campo.AsString(), "");
        EXPECT_EQ(campo.AsInteger(), 0);
        EXPECT_EQ(campo.AsDateTime(), 0);
    }
}

TEST(SqlTiposTest, GettersConvertBetweenTypes) {
    using Verifica = std::function<void(const TField&)>;
    // Each expression is computed by the server and selected from RDB$DATABASE, a system table
    // with a single row, so no table has to be created.
    const struct {
        const char* expressao;
        Verifica verifica;
    } casos[] = {
        {"CAST(42 AS INTEGER)",
         [](const TField& f) {
             EXPECT_EQ(f.AsString(), "42");
             EXPECT_EQ(f.AsFloat(), 42);
             EXPECT_TRUE(f.AsBoolean());
             // A number is accepted as a boolean but not as a date, although dates are themselves
             // compared as numbers.
             EXPECT_THROW(f.AsDateTime(), EConvertError);
         }},
        {"CAST(-12.5 AS NUMERIC(9,2))",
         [](const TField& f) {
             EXPECT_EQ(f.AsString(), "-12.50");
             EXPECT_EQ(f.AsInteger(), -13);  // half away from zero
             EXPECT_EQ(f.AsFloat(), -12.5);
         }},
        {"CAST(0.05 AS NUMERIC(9,2))", [](const TField& f) { EXPECT_EQ(f.AsString(), "0.05"); }},
        {"CAST(2.5 AS DOUBLE PRECISION)",
         [](const TField& f) {
             // 2.5 becomes 3, so a tie moves away from zero here too; rounding to even would give
             // 2.
             EXPECT_EQ(f.AsInteger(), 3);
             EXPECT_EQ(f.AsString(), "2.5");
             // A double has no decimal scale of its own, so it is given four decimals: 25000 with
             // scale 4 is 2.5.
             EXPECT_EQ(f.AsBCD(), (TBcd{25000, 4}));
         }},
        {"CAST(3000000000 AS BIGINT)",
         [](const TField& f) {
             EXPECT_EQ(f.AsLargeInt(), 3000000000);
             // 3000000000 is above the 32-bit maximum of 2147483647, and the getter throws rather
             // than wrap to another number.
             EXPECT_THROW(f.AsInteger(), EConvertError);
         }},
        {"CAST(' 17 ' AS VARCHAR(10))",
         [](const TField& f) {
             // Blanks around a number in text are ignored, and with no decimals written the TBcd
             // gets scale 0.
             EXPECT_EQ(f.AsInteger(), 17);
             EXPECT_EQ(f.AsBCD(), (TBcd{17, 0}));
         }},
        {"CAST('abc' AS VARCHAR(10))",
         [](const TField& f) {
             EXPECT_THROW(f.AsInteger(), EConvertError);
             EXPECT_THROW(f.AsFloat(), EConvertError);
             EXPECT_THROW(f.AsDateTime(), EConvertError);
             EXPECT_THROW(f.AsBoolean(), EConvertError);
         }},
        {"CAST('12,5' AS VARCHAR(10))",
         [](const TField& f) {
             // A decimal comma is accepted in text, and the scale follows the digits written: 125
             // with scale 1 is 12.5.
             EXPECT_EQ(f.AsFloat(), 12.5);
             EXPECT_EQ(f.AsBCD(), (TBcd{125, 1}));
             // Text with a fraction is refused as an integer, whereas the NUMERIC and DOUBLE
             // PRECISION cases above are rounded.
             EXPECT_THROW(f.AsInteger(), EConvertError);
         }},
        {"CAST('S' AS CHAR(1))", [](const TField& f) { EXPECT_TRUE(f.AsBoolean()); }},
        {"CAST('2024-03-05 10:11:12' AS VARCHAR(30))",
         [](const TField& f) { EXPECT_EQ(f.AsDateTime(), EncodeDateTime(2024, 3, 5, 10, 11, 12, 0)); }},
        {"CAST('05/03/2024' AS VARCHAR(30))",
         [](const TField& f) { EXPECT_EQ(f.AsDateTime(), EncodeDate(2024, 3, 5)); }},
        {"CAST('31/02/2024' AS VARCHAR(30))", [](const TField& f) { EXPECT_THROW(f.AsDateTime(), EConvertError); }},
        {"CAST('2024-03-05' AS DATE)",
         [](const TField& f) {
             EXPECT_EQ(f.AsString(), "2024-03-05");
             // As a float, a date is the same day number that EncodeDate returns, yet reading it
             // as an integer is refused.
             EXPECT_EQ(f.AsFloat(), EncodeDate(2024, 3, 5));
             EXPECT_THROW(f.AsInteger(), EConvertError);
         }},
        {"CAST('2024-03-05 10:11:12.345' AS TIMESTAMP)",
         [](const TField& f) { EXPECT_EQ(f.AsString(), "2024-03-05 10:11:12.345"); }},
        {"CAST('10:11:12' AS TIME)", [](const TField& f) { EXPECT_EQ(f.AsString(), "10:11:12"); }},
        {"FALSE",
         [](const TField& f) {
             EXPECT_EQ(f.AsString(), "False");
             EXPECT_EQ(f.AsInteger(), 0);
         }},
        {"CAST('ab' AS BLOB SUB_TYPE 0)",
         [](const TField& f) {
             // Sub-type 0 is reported as ftBlob, while the text sub-type in the round-trip test
             // gives ftMemo.
             EXPECT_EQ(f.DataType(), TFieldType::ftBlob);
             EXPECT_EQ(f.AsString(), "ab");
         }},
        {"NULL",
         [](const TField& f) {
             EXPECT_TRUE(f.IsNull());
             EXPECT_FALSE(f.AsBoolean());
         }},
        // Names in the system tables are blank-padded CHARs: callers trim.
        {"(SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$DATABASE')",
         [](const TField& f) {
             EXPECT_EQ(f.DataType(), TFieldType::ftFixedChar);
             // "RDB$DATABASE" has 12 characters; the padding is worked out from the field's own
             // size, so the width of system names is not fixed in the test.
             EXPECT_EQ(f.AsString(), "RDB$DATABASE" + std::string(static_cast<std::size_t>(f.Size()) - 12, ' '));
         }},
    };
    BancoTeste banco;
    TSQLQuery q(&banco.Conexao());
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.expressao);
        q.SetSQL(std::string("SELECT ") + caso.expressao + " AS V FROM RDB$DATABASE");
        q.Open();
        caso.verifica(q.FieldByName("V"));
    }
}

TEST(SqlTiposTest, TextStoredInWin1252IsReadBackInUtf8) {
    BancoTeste banco;
    // S takes the database's default character set and U is explicitly UTF8, so the same text must
    // end up as different bytes in the two columns.
    banco.Executa("CREATE TABLE T (ID INTEGER, S VARCHAR(20), U VARCHAR(20) CHARACTER SET UTF8)");
    TSQLQuery q(&banco.Conexao());
    q.SetSQL("INSERT INTO T (ID, S, U) VALUES (1, :S, :S)");
    // :S occurs twice in the statement, but one assignment by name fills both places.
    q.ParamByName("S").AsString("ação");
    q.ExecSQL();
    // A literal in the statement's own text travels the same way.
    banco.Executa("INSERT INTO T (ID, S, U) VALUES (2, 'Início', 'Início')");

    // Casting to OCTETS returns the stored bytes without converting them, which shows the encoding
    // really used on disk instead of the text after a round trip.
    q.SetSQL(
        "SELECT CAST(S AS VARCHAR(20) CHARACTER SET OCTETS) AS BYTES, "
        "CAST(U AS VARCHAR(40) CHARACTER SET OCTETS) AS BYTES_UTF8 FROM T ORDER BY ID");
    q.Open();
    // In WIN1252 ç is E7 and ã is E3, one byte each; in UTF-8 they take two, as the next check
    // shows.
    EXPECT_EQ(Hex(q.FieldByName("BYTES").AsString()), "61 E7 E3 6F");
    EXPECT_EQ(Hex(q.FieldByName("BYTES_UTF8").AsString()), "61 C3 A7 C3 A3 6F");  // the server transliterates
    q.Next();
    EXPECT_EQ(Hex(q.FieldByName("BYTES").AsString()), "49 6E ED 63 69 6F");

    // Reading over a second connection shows the result does not depend on state left in the one
    // that wrote. The parameter must be converted as well, or the WHERE would not match the stored
    // row.
    auto outra = banco.NovaConexao();
    TSQLQuery leitura(outra.get());
    leitura.SetSQL("SELECT S, U FROM T WHERE S = :S");
    leitura.ParamByName("S").AsString("Início");
    leitura.Open();
    ASSERT_FALSE(leitura.Eof());
    EXPECT_EQ(leitura.FieldByName("S").AsString(), "Início");
    EXPECT_EQ(leitura.FieldByName("U").AsString(), "Início");
    leitura.Next();
    EXPECT_TRUE(leitura.Eof()) << "one row only";
    outra->Close();
}

TEST(SqlTiposTest, TextWithNoWin1252FormIsRefusedAndNothingIsStored) {
    BancoTeste banco;
    banco.Executa("CREATE TABLE T (S VARCHAR(20), M BLOB SUB_TYPE TEXT)");
    TSQLQuery q(&banco.Conexao());
    q.SetSQL("INSERT INTO T (S, M) VALUES (:S, :M)");
    q.ParamByName("S").AsString("ok");
    // "Início" fits WIN1252, so the first character without a form there is 中, U+4E2D, and that is
    // the one the message must name. S is valid, which makes M the parameter at fault.
    q.ParamByName("M").AsMemo("Início 中文");
    // A try block is used instead of EXPECT_THROW so that the message can be examined.
    try {
        q.ExecSQL();
        ADD_FAILURE() << "gravou";
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("Parâmetro M"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("U+4E2D"), std::string::npos) << e.what();
    }
    // Text written directly in the statement is refused like a parameter.
    EXPECT_THROW(banco.Executa("INSERT INTO T (S) VALUES ('中')"), EConvertError);
    q.SetSQL("SELECT COUNT(*) FROM T");
    q.Open();
    // Zero rows: neither refused INSERT stored anything, not even the valid value of S.
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

TEST(SqlTiposTest, ALongTextBlobRoundTripsInSegments) {
    BancoTeste banco;
    banco.Executa(
        "CREATE TABLE T (ID INTEGER, M BLOB SUB_TYPE TEXT, MU BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
        "V VARCHAR(100))");
    // 400 KB cannot fit in one BLOB segment, whose length Firebird keeps in 16 bits, so writing
    // and reading must both loop over several.
    const std::string longo = TextoLongo(400 * 1024);
    TSQLQuery q(&banco.Conexao());
    q.SetSQL("INSERT INTO T (ID, M, MU) VALUES (1, :M, :M)");
    q.ParamByName("M").AsMemo(longo);
    q.ExecSQL();

    q.SetSQL("SELECT M, MU, OCTET_LENGTH(M) AS BYTES, CHAR_LENGTH(MU) AS CARACTERES FROM T");
    q.Open();
    EXPECT_EQ(q.FieldByName("M").AsString(), longo);
    EXPECT_EQ(q.FieldByName("MU").AsString(), longo);
    // The WIN1252 form has one byte per character, so its size is the character count of the text.
    // The byte length of M and the character length of MU must both equal it.
    const auto caracteres = static_cast<std::int64_t>(Utf8ParaWin1252(longo).size());
    EXPECT_EQ(q.FieldByName("BYTES").AsLargeInt(), caracteres);  // one byte a character in WIN1252
    EXPECT_EQ(q.FieldByName("CARACTERES").AsLargeInt(), caracteres);

    // A text too long for any non-BLOB parameter is refused by name.
    q.SetSQL("INSERT INTO T (ID, V) VALUES (2, :V)");
    // 40000 bytes is beyond the 32 KB or so that a Firebird VARCHAR can hold, whatever the
    // column's own length.
    q.ParamByName("V").AsString(std::string(40000, 'x'));
    try {
        q.ExecSQL();
        ADD_FAILURE() << "aceitou";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Parâmetro V"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tv
