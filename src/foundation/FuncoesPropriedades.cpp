// TFuncoes: properties by name, object copy and comparison over the
// published property tables.
#include <algorithm>
#include <typeinfo>
#include <utility>

#include "foundation/Funcoes.h"

namespace tv {

namespace {

// Null for a null pointer as well as for an object without published properties, so callers need a
// single test for both.
const TObjetoPublicado* Publicado(const TObject* pObjeto) { return dynamic_cast<const TObjetoPublicado*>(pObjeto); }

// Declared ahead because Copia and CopiaPropriedades call each other, one level deeper for each
// object held.
bool CopiaPropriedades(const TObjetoPublicado& pOrigem, TObjetoPublicado& pDestino);

// A copy of the object's exact class; null when that class cannot be made
// (no default constructor, or a table that belongs to another class) or an
// object it holds cannot be copied.
std::unique_ptr<TObjetoPublicado> Copia(const TObjetoPublicado& pOrigem) {
    const TTabelaPropriedades& tabela = pOrigem.Propriedades();
    // A table of another class would create an object of that class and lose whatever the exact
    // class adds.
    if (tabela.Tipo() != typeid(pOrigem)) return nullptr;
    auto copia = tabela.CriaVazio();
    // An incomplete copy is thrown away here, so a failure deep inside makes each enclosing Copia
    // return null as well.
    if (!copia || !CopiaPropriedades(pOrigem, *copia)) return nullptr;
    return copia;
}

// Owned objects and list items are copied deeply; read-only properties are
// skipped. False when something held could not be copied (the rest is
// copied all the same).
bool CopiaPropriedades(const TObjetoPublicado& pOrigem, TObjetoPublicado& pDestino) {
    // The origin's table also writes to pDestino, so both must be of the same class. Copia ensures
    // this by creating the destination from that table, CopiaObjeto by comparing the types.
    const TTabelaPropriedades& tabela = pOrigem.Propriedades();
    bool completo = true;
    for (const TPropriedade& propriedade : tabela.Lista()) {
        if (propriedade.SomenteLeitura()) continue;
        if (propriedade.Tipo != TTipoPropriedade::Objeto) {
            propriedade.Escreve(pDestino, propriedade.Le(pOrigem));
            continue;
        }
        const TObjetoPublicado* objeto = propriedade.LeObjeto(pOrigem);
        auto copia = objeto ? Copia(*objeto) : nullptr;
        // An origin that holds no object is not a failure; only an object that exists and yields
        // no copy clears the flag.
        completo = completo && (copia || !objeto);
        // Called with null too, when the origin holds nothing or its object could not be copied.
        propriedade.EscreveObjeto(pDestino, std::move(copia));
    }
    if (const TItensPublicados* itens = tabela.Itens()) {
        const size_t quantidade = itens->Quantidade(pOrigem);
        for (size_t i = 0; i < quantidade; ++i) {
            const TObjetoPublicado* item = itens->Item(pOrigem, i);
            auto copia = item ? Copia(*item) : nullptr;
            completo = completo && (copia || !item);
            // One call for each item of the origin, in order, with null for an item that is null
            // or could not be copied.
            itens->Adiciona(pDestino, std::move(copia));
        }
    }
    return completo;
}

// A property's value as text: an enumeration by its name, an object by its
// class name ("" for none).
std::string TextoDaPropriedade(const TObjetoPublicado& pObjeto, const TPropriedade& pPropriedade) {
    if (pPropriedade.Tipo == TTipoPropriedade::Objeto) {
        const TObjetoPublicado* objeto = pPropriedade.LeObjeto(pObjeto);
        return objeto ? objeto->ClassName() : std::string();
    }
    const TValor valor = pPropriedade.Le(pObjeto);
    if (pPropriedade.Tipo == TTipoPropriedade::Enumeracao) {
        const auto* ordinal = std::get_if<int64_t>(&valor);
        // With three names, ordinals 0 to 2 give a name; 3 or -1 would index outside the list and
        // go on to TextoDoValor instead.
        if (ordinal && *ordinal >= 0 && *ordinal < static_cast<int64_t>(pPropriedade.NomesEnumeracao.size()))
            return pPropriedade.NomesEnumeracao[static_cast<size_t>(*ordinal)];
    }
    return TextoDoValor(valor);
}

// The first pMaximo characters of a UTF-8 text.
std::string Corta(const std::string& pTexto, size_t pMaximo) {
    size_t caracteres = 0;
    for (size_t i = 0; i < pTexto.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // just before a lead byte. "ação" with 2 stops at the lead byte of "ã", index 3, and gives
        // the three bytes of "aç".
        if ((static_cast<unsigned char>(pTexto[i]) & 0xC0) == 0x80) continue;
        if (caracteres++ == pMaximo) return pTexto.substr(0, i);
    }
    return pTexto;
}

void AdicionaDiferenca(TListaComparacao& pLista, const std::string& pNome, const std::string& pValor1,
                       const std::string& pValor2, TModeloLista pModelo) {
    // The log model gives one flat line, "Nome: De Ana para Bia", with each value cut to 200
    // characters. The other model gives an entry "Nome" whose sublist holds the single line
    // "Ana=Bia", uncut.
    if (pModelo == TModeloLista::mlLog) {
        pLista.push_back({pNome + ": De " + Corta(pValor1, 200) + " para " + Corta(pValor2, 200), nullptr});
        return;
    }
    auto par = std::make_unique<TListaComparacao>();
    par->push_back({pValor1 + "=" + pValor2, nullptr});
    pLista.push_back({pNome, std::move(par)});
}

using TCaminho = std::vector<std::pair<const TObjetoPublicado*, const TObjetoPublicado*>>;

// Walks the published properties of both objects, going into the objects they hold. Null means
// there is nothing to report: an object is missing, both are the same one, their classes differ,
// or no difference was found.
std::unique_ptr<TListaComparacao> Compara(const TObjetoPublicado* pObj1, const TObjetoPublicado* pObj2,
                                          TModeloLista pModelo, TCaminho& pCaminho) {
    if (!pObj1 || !pObj2 || pObj1 == pObj2 || typeid(*pObj1) != typeid(*pObj2)) return nullptr;
    // Objects that refer back to one another are compared once.
    const auto par = std::make_pair(pObj1, pObj2);
    if (std::find(pCaminho.begin(), pCaminho.end(), par) != pCaminho.end()) return nullptr;
    // pCaminho holds only the pairs between the root and this point, since each is taken off again
    // at the end. A pair reached through two separate properties is therefore compared under both;
    // only a pair still being compared is skipped.
    pCaminho.push_back(par);
    auto lista = std::make_unique<TListaComparacao>();
    for (const TPropriedade& propriedade : pObj1->Propriedades().Lista()) {
        if (propriedade.Tipo == TTipoPropriedade::Objeto) {
            const TObjetoPublicado* objeto1 = propriedade.LeObjeto(*pObj1);
            const TObjetoPublicado* objeto2 = propriedade.LeObjeto(*pObj2);
            if (objeto1 && objeto2) {
                auto sublista = Compara(objeto1, objeto2, pModelo, pCaminho);
                if (!sublista) continue;
                if (pModelo == TModeloLista::mlLog) {
                    // In the log model the lines of an inner object join this list directly, so
                    // the result stays one level deep; in the other model they hang below the
                    // property's name.
                    for (auto& linha : *sublista) lista->push_back(std::move(linha));
                } else {
                    lista->push_back({propriedade.Nome, std::move(sublista)});
                }
                continue;
            }
            // One side holds an object and the other none: a difference too.
        }
        // For an object held on one side only, the texts are its class name and "", which differ
        // and so give a line.
        const std::string valor1 = TextoDaPropriedade(*pObj1, propriedade);
        const std::string valor2 = TextoDaPropriedade(*pObj2, propriedade);
        if (valor1 != valor2) AdicionaDiferenca(*lista, propriedade.Nome, valor1, valor2, pModelo);
    }
    pCaminho.pop_back();
    // An empty list becomes null, which spares the enclosing object an entry without content.
    return lista->empty() ? nullptr : std::move(lista);
}

}  // namespace

void TFuncoes::PreenchePropriedade(TObject* pObjeto, const std::string& pPropertyName, const TValor& pValue) {
    try {
        DefinePropriedade(pObjeto, pPropertyName, pValue);
    } catch (...) {
        // A setter that fails changes nothing the caller relies on.
    }
}

TValor TFuncoes::ValorPropriedade(const TObject* pObjeto, const std::string& pPropertyName) {
    const TObjetoPublicado* objeto = Publicado(pObjeto);
    const TPropriedade* propriedade = objeto ? objeto->Propriedades().Procura(pPropertyName) : nullptr;
    // A default TValor answers for a null or unpublished object, an unknown name and a property
    // that holds an object.
    if (!propriedade || propriedade->Tipo == TTipoPropriedade::Objeto) return {};
    return propriedade->Le(*objeto);
}

std::unique_ptr<TObject> TFuncoes::CopiaObjeto(const TObject* pObj) {
    const TObjetoPublicado* objeto = Publicado(pObj);
    return objeto ? Copia(*objeto) : nullptr;
}

void TFuncoes::CopiaObjeto(const TObject* pObj1, TObject* pObj2) {
    const TObjetoPublicado* origem = Publicado(pObj1);
    auto* destino = dynamic_cast<TObjetoPublicado*>(pObj2);
    // Equal exact types are required because CopiaPropriedades writes to the destination through
    // the origin's table.
    if (!origem || !destino || origem == destino || typeid(*origem) != typeid(*destino)) return;
    // The result is not passed on: when an inner object cannot be copied, pObj2 still receives the
    // rest.
    CopiaPropriedades(*origem, *destino);
}

std::optional<std::vector<std::string>> TFuncoes::RetornaListaPropriedades(const TObject* pObjeto) {
    return RetornaListaPropriedadesDivididas(pObjeto).Simples;
}

TPropriedades TFuncoes::RetornaListaPropriedadesDivididas(const TObject* pObjeto) {
    TPropriedades divididas;
    const TObjetoPublicado* objeto = Publicado(pObjeto);
    if (!objeto || objeto->Propriedades().Lista().empty()) return divididas;
    // The lists come into being only when something is published. An absent list thus means no
    // published properties, while an empty one means none of that kind.
    divididas.Simples.emplace();
    divididas.Classes.emplace();
    for (const TPropriedade& propriedade : objeto->Propriedades().Lista())
        (propriedade.Tipo == TTipoPropriedade::Objeto ? *divididas.Classes : *divididas.Simples)
            .push_back(propriedade.Nome);
    return divididas;
}

std::unique_ptr<TListaComparacao> TFuncoes::ComparaObjetos(const TObject* pObj1, const TObject* pObj2,
                                                           TModeloLista pModeloLista) {
    TCaminho caminho;
    return Compara(Publicado(pObj1), Publicado(pObj2), pModeloLista, caminho);
}

}  // namespace tv
