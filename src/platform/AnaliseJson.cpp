#include "platform/AnaliseJson.h"

namespace tv {

using Json = nlohmann::ordered_json;

EJsonProfundo::EJsonProfundo()
    : Exception("Resposta JSON com mais de " + std::to_string(ProfundidadeMaximaJson) +
                " níveis de aninhamento.") {}

Json AnalisaJson(std::string_view pTexto) {
    // The parser tells the depth of each array and object as it opens it (0
    // for the outermost), before it builds anything inside: raising there
    // ends the parse with at most the allowed levels built.
    const Json::parser_callback_t limite = [](int pProfundidade, Json::parse_event_t pEvento, Json&) {
        if ((pEvento == Json::parse_event_t::array_start || pEvento == Json::parse_event_t::object_start) &&
            pProfundidade >= ProfundidadeMaximaJson)
            throw EJsonProfundo();
        return true;
    };
    return Json::parse(pTexto.begin(), pTexto.end(), limite, false);
}

}  // namespace tv
