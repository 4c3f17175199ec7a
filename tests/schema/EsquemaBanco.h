#pragma once
// A readable text dump of a database's own schema read from the system
// tables: domains, and per table its fields (domain or type, NOT NULL,
// default), keys and indexes; generators; triggers with their source; and
// optionally every row of every table. Names and fields are sorted by name,
// so two databases that reached the same schema by different roads (a fresh
// one and an upgraded one) dump alike.
#include <map>
#include <string>

namespace tv {
class TSQLConnection;
}

namespace tv::teste {

struct TOpcoesDump {
    bool ValoresGeradores = true;
    bool Linhas = true;
    // Values written as a placeholder in the rows (a stored password: the
    // dump shows which setting it came from, not the value).
    std::map<std::string, std::string> Substituicoes;
};

std::string DumpEsquema(TSQLConnection& pConexao, const TOpcoesDump& pOpcoes = {});

// The dump with the "as" of triggers rewritten by ALTER written as the "AS"
// that CREATE writes (the server reads both alike), for comparing databases
// whose triggers were made by different roads.
std::string SemCaixaDoAs(std::string pDump);

// Only the rows, sorted, of one table ("<null>" for NULL).
std::string DumpLinhas(TSQLConnection& pConexao, const std::string& pTabela,
                       const std::map<std::string, std::string>& pSubstituicoes = {});

}  // namespace tv::teste
