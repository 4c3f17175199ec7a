#pragma once
// Values that cross the SQL layer: the field types a query reports, exact
// scaled numbers, and the form in which a fetched value is kept in memory.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tv {

// Field types, one for each kind of column Firebird returns.
enum class TFieldType {
    ftUnknown,    // a column of Firebird's type NULL: always NULL
    ftSmallint,   // SMALLINT
    ftInteger,    // INTEGER
    ftLargeint,   // BIGINT
    ftFloat,      // FLOAT, DOUBLE PRECISION
    ftBCD,        // NUMERIC / DECIMAL with a scale
    ftFixedChar,  // CHAR: blank-padded to its length, as Firebird returns it
    ftString,     // VARCHAR
    ftDate,       // DATE
    ftTime,       // TIME
    ftTimeStamp,  // TIMESTAMP
    ftMemo,       // BLOB SUB_TYPE TEXT
    ftBlob,       // any other BLOB, read as raw bytes
    ftBoolean,    // BOOLEAN
};

const char* NomeDoTipo(TFieldType pTipo);

// An exact decimal: Valor / 10^Escala (Escala 0..18), as NUMERIC and DECIMAL
// columns hold it.
struct TBcd {
    std::int64_t Valor = 0;
    int Escala = 0;

    double ComoDouble() const;
    // "-123.45": every digit of the scale, "." as separator.
    std::string ComoTexto() const;
    bool operator==(const TBcd&) const = default;
};

// A fetched value: NULL, an integer (scaled by its field's scale), a double
// (also dates and times, as TDateTime), text in UTF-8 (or raw bytes for
// binary columns) or a Boolean.
using TValorSql = std::variant<std::monostate, std::int64_t, double, std::string, bool>;
using TLinhaSql = std::vector<TValorSql>;

// The description of one column: of a statement's output, or of a field of
// an in-memory table.
struct TDefinicaoCampo {
    std::string Nome;
    TFieldType Tipo = TFieldType::ftUnknown;
    int Tamanho = 0;  // bytes of a CHAR/VARCHAR column
    int Escala = 0;   // decimal places of a NUMERIC/DECIMAL column
};

}  // namespace tv
