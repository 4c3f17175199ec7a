#pragma once
// One column of a query's row set, read at the query's current row.
//
// The getters convert every type to the form the callers read: AsString of a
// number gives its digits ("-12.50" for NUMERIC(9,2); "." as separator),
// of a DATE "yyyy-mm-dd", of a TIME "hh:nn:ss", of a TIMESTAMP
// "yyyy-mm-dd hh:nn:ss" (".zzz" added when there are milliseconds), of a
// BOOLEAN "True"/"False"; CHAR text keeps its padding. AsInteger of a text
// converts its digits (surrounding blanks ignored); a conversion that makes
// no sense (letters as a number, a number as a date, a value beyond 32 bits
// for AsInteger) raises EConvertError naming the field, never its value.
// A NULL reads as 0, "", false. Numbers read as integers are rounded half
// away from zero.
//
// Owned by its query; valid while the query is open. Not thread-safe.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"
#include "platform/SqlValor.h"

namespace tv {

class TField {
public:
    // pLinhaAtual: where the query keeps its current row (null: no row).
    TField(std::string pNome, TFieldType pTipo, int pTamanho, int pEscala, const TLinhaSql* const* pLinhaAtual,
           std::size_t pIndice);

    const std::string& FieldName() const { return vNome; }
    TFieldType DataType() const { return vTipo; }
    // Bytes of a CHAR/VARCHAR column (characters, in WIN1252); 0 for others.
    int Size() const { return vTamanho; }
    // Decimal places of a NUMERIC/DECIMAL column.
    int Scale() const { return vEscala; }

    bool IsNull() const;
    std::string AsString() const;
    std::int32_t AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    TBcd AsBCD() const;
    // A DATE gives whole days; a TIME the time of day alone.
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

private:
    const TValorSql& Valor() const;
    [[noreturn]] void ErroConversao(const std::string& pPara) const;

    std::string vNome;
    TFieldType vTipo;
    int vTamanho;
    int vEscala;
    const TLinhaSql* const* vLinhaAtual;
    std::size_t vIndice;
};

// Reads "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]", "dd/mm/yyyy[ ...]", "dd.mm.yyyy[ ...]"
// or "hh:nn[:ss[.zzz]]" (surrounding blanks ignored); false for anything else.
bool TextoParaDataHora(std::string_view pTexto, TDateTime& pValor);

}  // namespace tv
