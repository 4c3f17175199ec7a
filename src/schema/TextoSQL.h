#pragma once
// The one place where names and values become SQL text in the schema
// updater. Every name that goes into a DDL or data statement is checked
// against Firebird's form of a regular identifier (a letter, then letters,
// digits, "_" or "$", at most 31 characters; the server upper-cases it), and
// every value is written as a quoted literal by QuotedStr. A name that fails
// the check raises EIdentificadorInvalido before any statement is built, so
// it never reaches the server.
//
// State-free; any thread may call them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Excecao.h"

namespace tv {

class EIdentificadorInvalido : public Exception {
public:
    using Exception::Exception;
};

bool IdentificadorValido(std::string_view pNome);
// Raises EIdentificadorInvalido "Identificador inválido: "<name>"".
void ExigeIdentificador(std::string_view pNome);
// A list of names separated by commas (blanks around each name allowed):
// every name must be valid, and the list must hold at least one.
void ExigeListaIdentificadores(std::string_view pLista);
// A column expression of names joined by "||" ("NOMECONFIG||VALOR").
void ExigeExpressaoColunas(std::string_view pExpressao);
// A data type or a clause after it ("VARCHAR(60)", "DOUBLE PRECISION",
// "BLOB SUB_TYPE 1 SEGMENT SIZE 50", "DEFAULT 0"): only letters, digits,
// "_", blanks, parentheses and commas; raises EIdentificadorInvalido.
void ExigeTipoSQL(std::string_view pTipo);

// The value between single quotes, each inner single quote doubled.
std::string QuotedStr(std::string_view pValor);

// Without leading and trailing blanks and control characters.
std::string Apara(std::string_view pTexto);
// ASCII letters upper-cased (SQL names are ASCII).
std::string MaiusculasSQL(std::string_view pTexto);
// The pieces between the separators, each trimmed; an empty text gives no
// piece, but empty pieces between separators are kept.
std::vector<std::string> SeparaLista(std::string_view pTexto, char pSeparador = ',');

}  // namespace tv
