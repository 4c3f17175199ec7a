#include "platform/AnaliseJson.h"

namespace tv {

using Json = nlohmann::ordered_json;

namespace {

// Whether arrays and objects nest deeper than ProfundidadeMaximaJson
// anywhere in the text, brackets inside strings not counted. Up to its first
// fault a text reads here as the parser reads it, and the parser stops
// there: it never goes deeper than this count.
bool PassaDoLimite(std::string_view pTexto) {
    int profundidade = 0;
    bool emTexto = false;
    for (size_t i = 0; i < pTexto.size(); ++i) {
        const char c = pTexto[i];
        if (emTexto) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                emTexto = false;
        } else if (c == '"') {
            emTexto = true;
        } else if (c == '[' || c == '{') {
            if (++profundidade > ProfundidadeMaximaJson) return true;
        } else if (c == ']' || c == '}') {
            --profundidade;
        }
    }
    return false;
}

}  // namespace

EJsonProfundo::EJsonProfundo()
    : Exception("Resposta JSON com mais de " + std::to_string(ProfundidadeMaximaJson) +
                " níveis de aninhamento.") {}

Json AnalisaJson(std::string_view pTexto) {
    // Counted before parsing, in one pass that allocates nothing: the
    // parser's own callback could stop it as deep, but it walks the parent
    // of every object it closes, which makes a long list of objects cost the
    // square of its length.
    if (PassaDoLimite(pTexto)) throw EJsonProfundo();
    return Json::parse(pTexto.begin(), pTexto.end(), nullptr, false);
}

}  // namespace tv
