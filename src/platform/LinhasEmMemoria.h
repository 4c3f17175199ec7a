#pragma once
// Rows held in memory, a current row and the fields that read it: what the
// row set of a query (TSQLQuery) and an in-memory table (TClientDataSet)
// have in common.
//
// Navigation: past the last row Eof() is true and the fields keep the last
// row; a closed set is at Eof, and First/Next/FieldByName on it raise
// EDatabaseError. Field names match without regard to the case of ASCII
// letters.
//
// Not thread-safe. Field references stay valid until the fields are made
// again or removed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Objeto.h"
#include "platform/SqlCampo.h"
#include "platform/SqlValor.h"

namespace tv {

class TLinhasEmMemoria : public TObject {
public:
    TLinhasEmMemoria(const TLinhasEmMemoria&) = delete;
    TLinhasEmMemoria& operator=(const TLinhasEmMemoria&) = delete;

    bool Active() const { return vAtivo; }
    bool Eof() const { return !vAtivo || vIndice >= vLinhas.size(); }
    bool IsEmpty() const { return vLinhas.empty(); }
    int RecordCount() const { return static_cast<int>(vLinhas.size()); }
    void First();
    void Next();

    int FieldCount() const { return static_cast<int>(vCampos.size()); }
    // EDatabaseError for an index outside the fields.
    TField& Fields(int pIndice);
    // EDatabaseError when absent or closed.
    TField& FieldByName(std::string_view pNome);
    TField* FindField(std::string_view pNome);

protected:
    // pFechado: how an error names the closed set ("a consulta não está
    // aberta").
    explicit TLinhasEmMemoria(const char* pFechado) : vFechado(pFechado) {}

    // Makes the fields anew, one per definition, reading the current row.
    void CriaCampos(const std::vector<TDefinicaoCampo>& pDefinicoes);
    void RemoveCampos() { vCampos.clear(); }
    // Opens with these rows, at the first.
    void Abre(std::vector<TLinhaSql> pLinhas);
    // Closed, without rows; the fields stay.
    void Fecha();
    // Appends a row (as long as the fields) and makes it the current one.
    void Acrescenta(TLinhaSql pLinha);
    // EDatabaseError "<pOperacao>: <pFechado>" when closed.
    void ExigeAberto(const char* pOperacao) const;

private:
    void Posiciona(std::size_t pIndice);

    const char* vFechado;
    std::vector<TLinhaSql> vLinhas;
    const TLinhaSql* vLinhaAtual = nullptr;  // what the fields read
    std::vector<std::unique_ptr<TField>> vCampos;
    std::size_t vIndice = 0;
    bool vAtivo = false;
};

}  // namespace tv
