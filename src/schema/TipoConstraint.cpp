/*
 * Maps each constraint kind to its DDL words and throws for a kind that has none.
 */
#include "schema/TipoConstraint.h"

#include "platform/Excecao.h"

namespace tv {

std::string RetornaTipoSQL(TpConstraint pTipo) {
    switch (pTipo) {
        case TpConstraint::tpPrimaryKey: return "PRIMARY KEY";
        case TpConstraint::tpForeingKey: return "FOREIGN KEY";
        case TpConstraint::tpUniqueKey: return "UNIQUE";
        case TpConstraint::tpCheck: return "CHECK";
        case TpConstraint::tpNotNull: return "NOT NULL";
        // Leaves the switch for the throw below, where an ordinal outside the enumerators also
        // ends up.
        case TpConstraint::tpNenhum: break;
    }
    throw Exception("Tipo de constraint não definido.");
}

}  // namespace tv
