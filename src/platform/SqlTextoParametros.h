#pragma once
// Named parameters in SQL text. A parameter is ":" followed by a name
// (a letter or "_", then letters, digits, "_" or "$"); names are matched
// without regard to case and kept upper-case (MaiusculasAscii). Text in single quotes
// (also q'{...}' literals), identifiers in double quotes, "--" line
// comments and "/* */" block comments are skipped: a ":X" inside them is
// not a parameter.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

struct TSqlPosicional {
    // The text with every parameter replaced by "?", everything else as written.
    std::string Texto;
    // The name of each "?" in order; a name used twice appears twice.
    std::vector<std::string> Nomes;
};

TSqlPosicional ParametrosPosicionais(std::string_view pSQL);

// The distinct parameter names of a text, in order of first use.
std::vector<std::string> NomesDosParametros(std::string_view pSQL);

// The text with each parameter (":name", what the rules above take for one)
// replaced by pTroca(its upper-case name); everything else as written.
std::string TrocaParametros(std::string_view pSQL, const std::function<std::string(const std::string&)>& pTroca);

}  // namespace tv
