#pragma once
// What the schema updater needs beyond schema/IdentificadorSQL.h (names
// checked against Firebird's identifier form, LiteralSQL for every value):
// checks for the other pieces of text it places into statements, and small
// text helpers. A piece that fails a check raises EIdentificadorSQL before
// any statement is built.
//
// State-free; any thread may call them.
#include <string>
#include <string_view>
#include <vector>

#include "schema/IdentificadorSQL.h"

namespace tv {

// A "," separated list of at least one valid name.
void ExigeListaNaoVazia(std::string_view pLista);
// A column expression of names joined by "||" ("NOMECONFIG||VALOR").
void ExigeExpressaoColunas(std::string_view pExpressao);
// A data type or a clause after it ("VARCHAR(60)", "DOUBLE PRECISION",
// "BLOB SUB_TYPE 1 SEGMENT SIZE 50", "DEFAULT 0"): only letters, digits,
// "_", blanks, parentheses and commas.
void ExigeTipoSQL(std::string_view pTipo);

// The pieces between the separators, each trimmed; an empty text gives no
// piece, but empty pieces between separators are kept.
std::vector<std::string> SeparaLista(std::string_view pTexto, char pSeparador = ',');

}  // namespace tv
