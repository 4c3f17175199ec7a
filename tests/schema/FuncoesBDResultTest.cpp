/*
 * Checks how funcoesbd::TResult converts one stored value to text, integer, real, date and
 * boolean. A table feeds it null, numbers, booleans, texts and dates, and each row states the
 * expected result of the conversions. A second test covers the date with its time cut off.
 */
#include "schema/FuncoesBDResult.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using funcoesbd::TResult;

TEST(FuncoesBDResultTest, ConversionsThroughTheValuesText) {
    const TDateTime data = EncodeDate(2024, 2, 29);
    const TDateTime dataHora = EncodeDateTime(2024, 2, 29, 13, 45, 10, 0);
    // A conversion that fails gives 0 or false instead of an exception. The integer follows the
    // text: 3.0 reads "3" and gives 3, while "1e3" gives 0 although its real value is 1000.
    const struct {
        TValor valor;
        std::string texto;
        std::int32_t inteiro;
        double real;
        bool booleano;
    } casos[] = {
        {TValor{}, "", 0, 0, false},
        {TValor(std::int64_t{7}), "7", 7, 7, false},
        {TValor(std::int64_t{1}), "1", 1, 1, true},
        {TValor(std::int64_t{-12}), "-12", -12, -12, false},
        {TValor(std::int64_t{5000000000}), "5000000000", 0, 5e9, false},
        {TValor(2.5), "2.5", 0, 2.5, false},
        {TValor(3.0), "3", 3, 3, false},
        {TValor(0.1), "0.1", 0, 0.1, false},
        {TValor(1234.5), "1234.5", 0, 1234.5, false},
        {TValor(true), "1", 1, 1, true},
        {TValor(false), "0", 0, 0, false},
        {TValor(std::string("S")), "S", 0, 0, true},
        {TValor(std::string("s")), "s", 0, 0, false},
        {TValor(std::string("N")), "N", 0, 0, false},
        {TValor(std::string("1")), "1", 1, 1, true},
        {TValor(std::string("+4")), "+4", 4, 4, false},
        {TValor(std::string("-4")), "-4", -4, -4, false},
        {TValor(std::string("+-4")), "+-4", 0, 0, false},
        {TValor(std::string(" 12 ")), " 12 ", 0, 12, false},
        {TValor(std::string("2147483648")), "2147483648", 0, 2147483648.0, false},
        {TValor(std::string("1,5")), "1,5", 0, 0, false},
        {TValor(std::string("1.5")), "1.5", 0, 1.5, false},
        {TValor(std::string("1e3")), "1e3", 0, 1000, false},
        {TValor(std::string("abc")), "abc", 0, 0, false},
        {TValor(std::string("nan")), "nan", 0, 0, false},
        {TValor(TValorDataHora{data}), "29/02/2024", 0, data, false},
        {TValor(TValorDataHora{dataHora}), "29/02/2024 13:45:10", 0, dataHora, false},
    };
    for (const auto& caso : casos) {
        const TResult r(caso.valor);
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(r.AsString(), caso.texto);
        EXPECT_EQ(r.AsInteger(), caso.inteiro);
        EXPECT_DOUBLE_EQ(r.AsFloat(), caso.real);
        // A TDateTime is a real number of days, so the same expected value serves both
        // conversions.
        EXPECT_DOUBLE_EQ(r.AsDateTime(), caso.real);
        EXPECT_EQ(r.AsBoolean(), caso.booleano);
        // The variant comes back as it went in, with its original type.
        EXPECT_EQ(r.AsVariant(), caso.valor);
    }
}

// The fraction is the time of day, so "45351.75" becomes 45351. A null value gives 0.
TEST(FuncoesBDResultTest, DateWithoutTheTime) {
    EXPECT_DOUBLE_EQ(TResult(TValor(TValorDataHora{EncodeDateTime(2024, 2, 29, 13, 45, 10, 0)})).AsDate(),
                     EncodeDate(2024, 2, 29));
    EXPECT_DOUBLE_EQ(TResult(TValor(std::string("45351.75"))).AsDate(), 45351);
    EXPECT_DOUBLE_EQ(TResult(TValor(-1.5)).AsDate(), -1);  // towards zero
    EXPECT_DOUBLE_EQ(TResult().AsDate(), 0);
}

}  // namespace
}  // namespace tv
