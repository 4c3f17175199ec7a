#include "platform/LinhasEmMemoria.h"

#include "platform/SqlErro.h"
#include "platform/Texto.h"

namespace tv {

void TLinhasEmMemoria::First() {
    ExigeAberto("First");
    Posiciona(0);
}

void TLinhasEmMemoria::Next() {
    ExigeAberto("Next");
    if (vIndice < vLinhas.size()) Posiciona(vIndice + 1);
}

TField& TLinhasEmMemoria::Fields(int pIndice) {
    if (pIndice < 0 || pIndice >= FieldCount())
        throw EDatabaseError("Campo de índice " + std::to_string(pIndice) + " não existe");
    return *vCampos[static_cast<std::size_t>(pIndice)];
}

TField* TLinhasEmMemoria::FindField(std::string_view pNome) {
    for (const auto& campo : vCampos)
        if (IguaisSemCaixaAscii(campo->FieldName(), pNome)) return campo.get();
    return nullptr;
}

TField& TLinhasEmMemoria::FieldByName(std::string_view pNome) {
    ExigeAberto("FieldByName");
    if (TField* campo = FindField(pNome)) return *campo;
    throw EDatabaseError("Campo '" + std::string(pNome) + "' não encontrado");
}

void TLinhasEmMemoria::CriaCampos(const std::vector<TDefinicaoCampo>& pDefinicoes) {
    vCampos.clear();
    for (std::size_t i = 0; i < pDefinicoes.size(); ++i) {
        const TDefinicaoCampo& d = pDefinicoes[i];
        vCampos.push_back(std::make_unique<TField>(d.Nome, d.Tipo, d.Tamanho, d.Escala, &vLinhaAtual, i));
    }
}

void TLinhasEmMemoria::Abre(std::vector<TLinhaSql> pLinhas) {
    vLinhas = std::move(pLinhas);
    vAtivo = true;
    Posiciona(0);
}

void TLinhasEmMemoria::Fecha() {
    vAtivo = false;
    vLinhas.clear();
    Posiciona(0);
}

void TLinhasEmMemoria::Acrescenta(TLinhaSql pLinha) {
    pLinha.resize(vCampos.size());
    vLinhas.push_back(std::move(pLinha));
    Posiciona(vLinhas.size() - 1);
}

void TLinhasEmMemoria::ExigeAberto(const char* pOperacao) const {
    if (!vAtivo) throw EDatabaseError(std::string(pOperacao) + ": " + vFechado);
}

void TLinhasEmMemoria::Posiciona(std::size_t pIndice) {
    vIndice = pIndice;
    vLinhaAtual = vIndice < vLinhas.size() ? &vLinhas[vIndice] : (vLinhas.empty() ? nullptr : &vLinhas.back());
}

}  // namespace tv
