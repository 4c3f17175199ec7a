/*
 * Looks fields up by position or by name and ties them to the set's current row. A derived class
 * makes the fields with CriaCampos and moves the row through DefineEstado.
 */
#include "platform/ConjuntoDados.h"

#include "platform/SqlErro.h"
#include "platform/Texto.h"

namespace tv {

TField& TConjuntoDados::Fields(int pIndice) {
    if (pIndice < 0 || pIndice >= FieldCount())
        throw EDatabaseError("Campo de índice " + std::to_string(pIndice) + " não existe");
    return *vCampos[static_cast<std::size_t>(pIndice)];
}

TField* TConjuntoDados::FindField(std::string_view pNome) {
    // If two fields share a name, the first one wins.
    for (const auto& campo : vCampos)
        if (IguaisSemCaixaAscii(campo->FieldName(), pNome)) return campo.get();
    return nullptr;
}

TField& TConjuntoDados::FieldByName(std::string_view pNome) {
    ExigeAberto("FieldByName");
    if (TField* campo = FindField(pNome)) return *campo;
    throw EDatabaseError("Campo '" + std::string(pNome) + "' não encontrado");
}

void TConjuntoDados::CriaCampos(const std::vector<TDefinicaoCampo>& pDefinicoes) {
    vCampos.clear();
    for (std::size_t i = 0; i < pDefinicoes.size(); ++i) {
        const TDefinicaoCampo& d = pDefinicoes[i];
        // The field gets the address of the vLinhaAtual pointer, not of the row, so it follows
        // each DefineEstado without being made again.
        vCampos.push_back(std::make_unique<TField>(d.Nome, d.Tipo, d.Tamanho, d.Escala, &vLinhaAtual, i));
    }
}

void TConjuntoDados::ExigeAberto(const char* pOperacao) const {
    if (!vAtivo) throw EDatabaseError(std::string(pOperacao) + ": " + vFechado);
}

}  // namespace tv
