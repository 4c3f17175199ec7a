#pragma once
// The one reader of JSON texts that come from outside the process (the
// cloud's replies, the other web services' replies): nlohmann's parser with
// a limit on how deep arrays and objects nest. Within the HTTP client's size
// cap (16 MiB) a reply of nested "[" would cost over a gigabyte while parsed
// and walked; a text nesting deeper than ProfundidadeMaximaJson levels is
// refused before anything is built (one pass over its bytes that allocates
// nothing), so a reply costs memory in proportion to its size whatever its
// shape.
//
// Thread-safe: a plain function.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Excecao.h"

namespace tv {

// Levels of arrays and objects, one inside the other, that a text may hold.
inline constexpr int ProfundidadeMaximaJson = 64;

// A text nested deeper than ProfundidadeMaximaJson; its text says so.
class EJsonProfundo : public Exception {
public:
    EJsonProfundo();
};

// The value of pTexto; a discarded value (is_discarded()) when the text is
// not JSON. Raises EJsonProfundo when it nests deeper than
// ProfundidadeMaximaJson, whatever follows.
nlohmann::ordered_json AnalisaJson(std::string_view pTexto);

}  // namespace tv
