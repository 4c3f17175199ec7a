#pragma once
// A set of rows read one at a time: what the row set of a query (TSQLQuery)
// and an in-memory table (TClientDataSet, through TLinhasEmMemoria) have in
// common. The fields read the current row; how rows are kept and reached is
// the derived class's.
//
// Navigation: past the last row Eof() is true and the fields keep the last
// row; a closed set is at Eof and empty, and First/Next/FieldByName on it
// raise EDatabaseError. Field names match without regard to the case of
// ASCII letters.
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

class TConjuntoDados : public TObject {
public:
    TConjuntoDados(const TConjuntoDados&) = delete;
    TConjuntoDados& operator=(const TConjuntoDados&) = delete;

    bool Active() const { return vAtivo; }
    bool Eof() const { return !vAtivo || vFim; }
    // No row at all (also when closed).
    bool IsEmpty() const { return !vAtivo || vLinhaAtual == nullptr; }
    virtual void First() = 0;
    virtual void Next() = 0;

    int FieldCount() const { return static_cast<int>(vCampos.size()); }
    // EDatabaseError for an index outside the fields.
    TField& Fields(int pIndice);
    // EDatabaseError when absent or closed.
    TField& FieldByName(std::string_view pNome);
    TField* FindField(std::string_view pNome);

protected:
    // pFechado: how an error names the closed set ("a consulta não está
    // aberta").
    explicit TConjuntoDados(const char* pFechado) : vFechado(pFechado) {}

    // Makes the fields anew, one per definition, reading the current row.
    void CriaCampos(const std::vector<TDefinicaoCampo>& pDefinicoes);
    void RemoveCampos() { vCampos.clear(); }
    // The state the accessors above report. pLinha: the current row (null:
    // none; it must stay where it is while it is current).
    void DefineEstado(bool pAtivo, const TLinhaSql* pLinha, bool pFim) {
        vAtivo = pAtivo;
        vLinhaAtual = pLinha;
        vFim = pFim;
    }
    const TLinhaSql* LinhaAtual() const { return vLinhaAtual; }
    // EDatabaseError "<pOperacao>: <pFechado>" when closed.
    void ExigeAberto(const char* pOperacao) const;

private:
    const char* vFechado;
    const TLinhaSql* vLinhaAtual = nullptr;  // what the fields read
    std::vector<std::unique_ptr<TField>> vCampos;
    bool vAtivo = false;
    bool vFim = true;
};

}  // namespace tv
