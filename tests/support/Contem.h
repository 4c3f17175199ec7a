#pragma once
// Whether a text (a log, a program's output) holds a piece anywhere: the
// check most tests that read what the service wrote make.
#include <cstddef>
#include <string>

namespace tv::teste {

inline bool Contem(const std::string& pTexto, const std::string& pTrecho) {
    return pTexto.find(pTrecho) != std::string::npos;
}

// How many times the piece is in the text (overlapping ones counted).
inline size_t Ocorrencias(const std::string& pTexto, const std::string& pTrecho) {
    size_t quantas = 0;
    for (size_t pos = pTexto.find(pTrecho); pos != std::string::npos; pos = pTexto.find(pTrecho, pos + 1)) ++quantas;
    return quantas;
}

}  // namespace tv::teste
