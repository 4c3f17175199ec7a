#pragma once
// The value holder of the Firebird helper functions (TFuncoesBD): one value
// read from a table, handed to the caller, who owns it. Not the data
// layer's TResult: this one lives in tv::funcoesbd.
//
// Every reading goes through the value's text, as the helper's callers
// expect: AsString of a number uses "." as the decimal separator and at most
// 15 significant digits; of a date-time "dd/mm/yyyy", with " hh:nn:ss" when
// it has a time of day; of a Boolean "1" or "0"; of null "". The conversions
// never raise: a text that is not a number reads as 0.
//
// A plain value; not thread-safe.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"
#include "platform/Propriedades.h"

namespace tv::funcoesbd {

class TResult {
public:
    TResult() = default;
    explicit TResult(TValor pDado) : fData(std::move(pDado)) {}

    std::string AsString() const;
    // The text as a 32-bit integer (an optional sign and digits only); 0
    // when it is not one ("2.5", "abc", beyond 32 bits).
    std::int32_t AsInteger() const;
    // A number or a date-time as it is; a text as a decimal number with "."
    // as the separator (blanks around it allowed); 0 otherwise.
    double AsFloat() const;
    TDateTime AsDateTime() const { return AsFloat(); }
    // AsFloat truncated towards zero.
    TDateTime AsDate() const;
    // True exactly when AsString is "S" or "1".
    bool AsBoolean() const;
    TValor AsVariant() const { return fData; }

private:
    TValor fData;
};

// Strict readings of a text, shared with the parameter binding of
// TFuncoesBD: false when the text is not that kind of number.
bool TextoParaInteiro32(std::string_view pTexto, std::int32_t& pValor);
bool TextoParaReal(std::string_view pTexto, double& pValor);

}  // namespace tv::funcoesbd
