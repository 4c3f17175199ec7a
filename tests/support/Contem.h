#pragma once
// Whether a text (a log, a program's output) holds a piece anywhere: the
// check most tests that read what the service wrote make.
#include <string>

namespace tv::teste {

inline bool Contem(const std::string& pTexto, const std::string& pTrecho) {
    return pTexto.find(pTrecho) != std::string::npos;
}

}  // namespace tv::teste
