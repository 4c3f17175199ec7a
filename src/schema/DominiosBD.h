#pragma once
// The domains of the service database and the length of its text columns,
// both read from one place: the domains as the schema updater creates them
// (this list), the columns as the data dictionary the program carries
// (RecursoMetadataXML.h) declares them. Whoever stores a text from outside
// in a column asks here how much of it the column holds.
//
// Immutable; any thread may call these.
#include <cstddef>
#include <string>
#include <vector>

namespace tv {

struct TDominioBD {
    const char* Nome;   // "VARCHAR100"
    const char* Tipo;   // "VARCHAR(100)"
    const char* Extra;  // "DEFAULT 0", or ""
};

// Every domain of the service database, in the order the updater creates
// them.
const std::vector<TDominioBD>& DominiosBD();

// Characters of the text column pCampo of pTabela (VARCHAR(n): n), as the
// data dictionary declares it; the dictionary is read once. Raises Exception
// naming the column when the dictionary has no such column or it is not a
// text of a declared length.
std::size_t TamanhoColunaTexto(const std::string& pTabela, const std::string& pCampo);

}  // namespace tv
