#pragma once
// JSON mapping of the cloud model classes. Each class describes its members
// once, in declared order, in a TDescritorJson (key, kind, member); writing and
// reading both walk that one description, so a key cannot differ between the
// two directions.
//
// Writing puts every member in, in description order; a nested object that is
// not held is null. Reading starts from the class's default constructor, sets
// only the members whose key the JSON carries, ignores unknown keys, and
// raises on a value of the wrong JSON type (and EJsonProfundo on a text
// nested too deep to read). Invalid UTF-8 in a text (a
// database column read in another code page) is written as U+FFFD instead of
// failing the whole request.
//
// Descriptions are built once (function-local statics) and only read after,
// so any thread may convert any object; an object itself is not guarded.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/DateTime.h"
#include "platform/Objeto.h"

namespace tv::cloud {

using Json = nlohmann::ordered_json;

// Text raised when a text, or a nested value, is not a JSON object.
inline constexpr const char* TextoNaoEObjeto = "The input value is not a valid Object";

namespace json {

// Compact text of a value; invalid UTF-8 becomes U+FFFD.
std::string Texto(const Json& pValor);
// Parses through the one reader of outside texts (platform/AnaliseJson.h):
// a text that is not JSON gives a discarded value; one nested deeper than
// its limit raises EJsonProfundo.
Json Analisa(const std::string& pTexto);
// A number as the server expects it: integral values as JSON integers.
Json ValorNumero(double pValor);
// Raise for a member whose JSON value has the wrong type.
[[noreturn]] void TipoInvalido(const std::string& pChave);
[[noreturn]] void NaoEObjeto();

std::string LeTexto(const std::string& pChave, const Json& pValor);
bool LeLogico(const std::string& pChave, const Json& pValor);
int32_t LeInteiro(const std::string& pChave, const Json& pValor);
double LeNumero(const std::string& pChave, const Json& pValor);
// A date-time as ISO 8601 in UTC ("2026-12-14T20:31:23.000Z").
std::string DataHoraIsoUtc(TDateTime pValor);

}  // namespace json

template <class C>
class TDescritorJson {
public:
    struct Membro {
        std::string Chave;
        std::function<void(const C&, Json&)> Escreve;  // sets its key in the object given
        std::function<void(C&, const Json&)> Le;        // null when the member is never read
    };

    TDescritorJson(std::initializer_list<std::vector<Membro>> pGrupos) {
        for (const auto& grupo : pGrupos) vMembros.insert(vMembros.end(), grupo.begin(), grupo.end());
    }

    const std::vector<Membro>& Membros() const { return vMembros; }
    const Membro* Procura(const std::string& pChave) const {
        for (const auto& membro : vMembros)
            if (membro.Chave == pChave) return &membro;
        return nullptr;
    }

private:
    std::vector<Membro> vMembros;
};

namespace json {

template <class C>
Json ParaJson(const C& pObjeto) {
    Json saida = Json::object();
    for (const auto& membro : C::Descricao().Membros()) membro.Escreve(pObjeto, saida);
    return saida;
}

template <class C>
std::unique_ptr<C> DeJson(const Json& pValor) {
    if (!pValor.is_object()) NaoEObjeto();
    auto objeto = std::make_unique<C>();
    const auto& descricao = C::Descricao();
    for (const auto& [chave, valor] : pValor.items()) {
        const auto* membro = descricao.Procura(chave);
        if (membro && membro->Le) membro->Le(*objeto, valor);
    }
    return objeto;
}

template <class C>
std::unique_ptr<C> DeTexto(const std::string& pTexto) {
    return DeJson<C>(Analisa(pTexto));
}

// Member factories, called from each class's Descricao().
template <class C>
std::vector<typename TDescritorJson<C>::Membro> Texto(const std::string& pChave, std::string C::*pMembro) {
    return {{pChave, [=](const C& o, Json& j) { j[pChave] = o.*pMembro; },
             [=](C& o, const Json& v) { o.*pMembro = LeTexto(pChave, v); }}};
}

template <class C>
std::vector<typename TDescritorJson<C>::Membro> Logico(const std::string& pChave, bool C::*pMembro) {
    return {{pChave, [=](const C& o, Json& j) { j[pChave] = o.*pMembro; },
             [=](C& o, const Json& v) { o.*pMembro = LeLogico(pChave, v); }}};
}

template <class C>
std::vector<typename TDescritorJson<C>::Membro> Inteiro(const std::string& pChave, int32_t C::*pMembro) {
    return {{pChave, [=](const C& o, Json& j) { j[pChave] = o.*pMembro; },
             [=](C& o, const Json& v) { o.*pMembro = LeInteiro(pChave, v); }}};
}

template <class C>
std::vector<typename TDescritorJson<C>::Membro> Numero(const std::string& pChave, double C::*pMembro) {
    return {{pChave, [=](const C& o, Json& j) { j[pChave] = ValorNumero(o.*pMembro); },
             [=](C& o, const Json& v) { o.*pMembro = LeNumero(pChave, v); }}};
}

// A local date-time that is written (ISO 8601, UTC) but never read back.
template <class C>
std::vector<typename TDescritorJson<C>::Membro> DataHoraSomenteEscrita(const std::string& pChave,
                                                                       TDateTime C::*pMembro) {
    return {{pChave, [=](const C& o, Json& j) { j[pChave] = DataHoraIsoUtc(o.*pMembro); }, nullptr}};
}

template <class C, class T>
std::vector<typename TDescritorJson<C>::Membro> Objeto(const std::string& pChave,
                                                       std::unique_ptr<T> C::*pMembro) {
    return {{pChave,
             [=](const C& o, Json& j) {
                 const auto& item = o.*pMembro;
                 j[pChave] = item ? ParaJson(*item) : Json(nullptr);
             },
             [=](C& o, const Json& v) {
                 if (v.is_null())
                     (o.*pMembro).reset();
                 else
                     o.*pMembro = DeJson<T>(v);
             }}};
}

template <class C>
std::vector<typename TDescritorJson<C>::Membro> ListaTextos(const std::string& pChave,
                                                            std::vector<std::string> C::*pMembro) {
    return {{pChave, [=](const C& o, Json& j) { j[pChave] = o.*pMembro; },
             [=](C& o, const Json& v) {
                 std::vector<std::string> lista;
                 if (!v.is_null()) {
                     if (!v.is_array()) TipoInvalido(pChave);
                     for (const auto& item : v) lista.push_back(LeTexto(pChave, item));
                 }
                 o.*pMembro = std::move(lista);
             }}};
}

template <class C, class T>
std::vector<typename TDescritorJson<C>::Membro> ListaObjetos(
    const std::string& pChave, std::vector<std::unique_ptr<T>> C::*pMembro) {
    return {{pChave,
             [=](const C& o, Json& j) {
                 Json lista = Json::array();
                 for (const auto& item : o.*pMembro) lista.push_back(item ? ParaJson(*item) : Json(nullptr));
                 j[pChave] = std::move(lista);
             },
             [=](C& o, const Json& v) {
                 std::vector<std::unique_ptr<T>> lista;
                 if (!v.is_null()) {
                     if (!v.is_array()) TipoInvalido(pChave);
                     for (const auto& item : v) lista.push_back(item.is_null() ? nullptr : DeJson<T>(item));
                 }
                 o.*pMembro = std::move(lista);
             }}};
}

// The members of a base class, in front of the derived class's own.
template <class C, class B>
std::vector<typename TDescritorJson<C>::Membro> Herda(const TDescritorJson<B>& pBase) {
    std::vector<typename TDescritorJson<C>::Membro> membros;
    for (const auto& m : pBase.Membros()) {
        auto escreve = m.Escreve;
        auto le = m.Le;
        membros.push_back({m.Chave, [escreve](const C& o, Json& j) { escreve(o, j); },
                           le ? std::function<void(C&, const Json&)>([le](C& o, const Json& v) { le(o, v); })
                              : nullptr});
    }
    return membros;
}

}  // namespace json

// Root of the cloud model: every class converts itself to compact JSON text.
class TObjetoJson : public TObject {
public:
    virtual std::string ToJsonString() const = 0;
};

// Gives class C its two conversions from its description C::Descricao().
// Base is TObjetoJson, or the model class that C extends.
template <class C, class Base = TObjetoJson>
class TConversivelJson : public Base {
public:
    std::string ToJsonString() const override { return json::Texto(json::ParaJson(static_cast<const C&>(*this))); }
    // A new object read from the text; raises TextoNaoEObjeto when the text is
    // not a JSON object.
    static std::unique_ptr<C> FromJsonString(const std::string& AJsonString) {
        return json::DeTexto<C>(AJsonString);
    }
};

}  // namespace tv::cloud
