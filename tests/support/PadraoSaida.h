#pragma once
// Byte i of the output that the helper program filho_teste writes in its
// "saida" mode: lines of 63 letters and a line feed. Shared by the program
// and the tests that check what was captured.
#include <string>

namespace tv::teste {

inline char BytePadraoSaida(long i) {
    return i % 64 == 63 ? '\n' : static_cast<char>('a' + (i * 7 + i / 64) % 26);
}

inline std::string PadraoSaida(long pTamanho) {
    std::string texto(static_cast<size_t>(pTamanho), ' ');
    for (long i = 0; i < pTamanho; ++i) texto[static_cast<size_t>(i)] = BytePadraoSaida(i);
    return texto;
}

}  // namespace tv::teste
