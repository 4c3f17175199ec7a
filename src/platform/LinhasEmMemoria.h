#pragma once
// Rows held in memory (TConjuntoDados, for TClientDataSet): every row is
// kept, so the set can go back to its first row and count its rows.
//
// Not thread-safe.
#include <vector>

#include "platform/ConjuntoDados.h"

namespace tv {

class TLinhasEmMemoria : public TConjuntoDados {
public:
    int RecordCount() const { return static_cast<int>(vLinhas.size()); }
    void First() override;
    void Next() override;

protected:
    explicit TLinhasEmMemoria(const char* pFechado) : TConjuntoDados(pFechado) {}

    // Opens with these rows, at the first.
    void Abre(std::vector<TLinhaSql> pLinhas);
    // Closed, without rows; the fields stay.
    void Fecha();
    // Appends a row (as long as the fields) and makes it the current one.
    void Acrescenta(TLinhaSql pLinha);

private:
    void Posiciona(std::size_t pIndice);

    std::vector<TLinhaSql> vLinhas;
    std::size_t vIndice = 0;
};

}  // namespace tv
