#pragma once
// The kind of a table constraint, in its stored ordinal order, and the SQL
// words that name it in DDL.
#include <string>

namespace tv {

enum class TpConstraint : int { tpPrimaryKey, tpForeingKey, tpUniqueKey, tpCheck, tpNotNull, tpNenhum };

// "PRIMARY KEY", "FOREIGN KEY", "UNIQUE", "CHECK", "NOT NULL"; tpNenhum (or
// an ordinal outside the list) raises Exception "Tipo de constraint não
// definido.".
std::string RetornaTipoSQL(TpConstraint pTipo);

}  // namespace tv
