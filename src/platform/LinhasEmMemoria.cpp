/*
 * Moves a cursor over a vector of rows: opening, appending and navigating all go through
 * Posiciona, which hands the base class the current row.
 */
#include "platform/LinhasEmMemoria.h"

namespace tv {

void TLinhasEmMemoria::First() {
    ExigeAberto("First");
    Posiciona(0);
}

void TLinhasEmMemoria::Next() {
    ExigeAberto("Next");
    if (vIndice < vLinhas.size()) Posiciona(vIndice + 1);
}

void TLinhasEmMemoria::Abre(std::vector<TLinhaSql> pLinhas) {
    vLinhas = std::move(pLinhas);
    DefineEstado(true, nullptr, true);
    Posiciona(0);
}

void TLinhasEmMemoria::Fecha() {
    vLinhas.clear();
    vIndice = 0;
    DefineEstado(false, nullptr, true);
}

void TLinhasEmMemoria::Acrescenta(TLinhaSql pLinha) {
    pLinha.resize(static_cast<std::size_t>(FieldCount()));
    // Growing the vector may move its rows, so Posiciona must follow to renew the row pointer.
    vLinhas.push_back(std::move(pLinha));
    Posiciona(vLinhas.size() - 1);
}

void TLinhasEmMemoria::Posiciona(std::size_t pIndice) {
    vIndice = pIndice;
    // Past the end, the last row is still handed over; without rows, null.
    const TLinhaSql* linha =
        vIndice < vLinhas.size() ? &vLinhas[vIndice] : (vLinhas.empty() ? nullptr : &vLinhas.back());
    DefineEstado(Active(), linha, vIndice >= vLinhas.size());
}

}  // namespace tv
