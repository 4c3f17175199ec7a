/*
 * Builds holiday objects from JSON: the list parses the array, then hands each element's text to
 * TFeriadoNacional::From, which parses it again as an object. The fields stay as the text
 * received, with no check of the date.
 */
#include "foundation/FeriadoNacional.h"

#include "foundation/JSONParser.h"
#include "platform/Excecao.h"

namespace tv {

std::unique_ptr<TFeriadoNacional> TFeriadoNacional::From(std::string_view pJSON) {
    const TJSONParser leitor(pJSON);
    auto feriado = std::make_unique<TFeriadoNacional>();
    feriado->vDate = leitor.RetornaCampo("date");
    feriado->vName = leitor.RetornaCampo("name");
    feriado->vType = leitor.RetornaCampo("type");
    return feriado;
}

std::unique_ptr<TFeriadoNacionalList> TFeriadoNacionalList::From(std::string_view pJSON) {
    const TJSONParser leitor(pJSON);
    auto lista = std::make_unique<TFeriadoNacionalList>();
    for (int32_t i = 0; i < leitor.TamanhoLista(); ++i)
        lista->AddFeriado(TFeriadoNacional::From(leitor.RetornaElemento(i)->RetornaValor()));
    return lista;
}

void TFeriadoNacionalList::AddFeriado(std::unique_ptr<TFeriadoNacional> pFeriado) {
    // A null item is dropped, which lets GetFeriado dereference any index within range.
    if (pFeriado) vItens.push_back(std::move(pFeriado));
}

TFeriadoNacional& TFeriadoNacionalList::GetFeriado(int32_t pIndex) const {
    if (pIndex < 0 || static_cast<size_t>(pIndex) >= vItens.size())
        throw ERangeError("Índice de feriado fora da lista: " + std::to_string(pIndex) + " (" +
                          std::to_string(vItens.size()) + " itens).");
    // The reference points at an item the list owns: it survives later additions, but not the list
    // itself.
    return *vItens[static_cast<size_t>(pIndex)];
}

}  // namespace tv
