#pragma once
// Names and literals that the schema code writes into SQL and DDL text.
//
// Values go to the server as bound parameters wherever the statement allows
// one. Names (tables, fields, constraints, triggers, generators) and the
// literals of DDL bodies cannot be bound, so every name is checked against
// Firebird's regular identifier form before it is written, and literals are
// quoted here, never by hand. A name that fails the check raises
// EIdentificadorSQL and nothing is run.
//
// Regular identifier: an ASCII letter, then ASCII letters, digits, "_" or
// "$", at most 31 characters (Firebird 3). Quoted identifiers ("My Table")
// are not accepted: none of the databases this system keeps up uses them.
//
// State-free; any thread may call these.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {

class EIdentificadorSQL : public Exception {
public:
    using Exception::Exception;
};

constexpr std::size_t TamanhoMaximoIdentificador = 31;

// Whether pNome is a regular Firebird identifier as it stands (no blanks
// around it).
bool IdentificadorValido(std::string_view pNome);

// pNome when it is a regular identifier; raises EIdentificadorSQL
// "Nome inválido para o banco de dados: \"<nome>\"." otherwise.
std::string ExigeIdentificador(std::string_view pNome);
// The same, upper-cased (ASCII): the form Firebird stores the name in.
std::string ExigeIdentificadorMaiusculo(std::string_view pNome);

// A list of names separated by "," (blanks around each name allowed), as
// the key and index field lists are given: the names trimmed, in order, each
// checked by ExigeIdentificador. A blank list gives no names; an empty name
// inside the list ("A,,B", "A,") raises EIdentificadorSQL.
std::vector<std::string> ExigeListaIdentificadores(std::string_view pLista);

// A text as an SQL string literal: between single quotes, with each inner
// single quote doubled ("D'AVILA" -> 'D''AVILA'). Single quotes are string
// literals in every dialect (double quotes are identifiers in dialect 3).
// A NUL character raises EIdentificadorSQL: the server would end the text
// there.
std::string LiteralSQL(std::string_view pTexto);


// The names joined with pSeparador between them.
std::string JuntaNomes(const std::vector<std::string>& pNomes, std::string_view pSeparador);

}  // namespace tv
