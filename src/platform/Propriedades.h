#pragma once
// Published properties: the named, typed values a class exposes so that
// generic code (the data layer's insert, the object copy and comparison) can
// read and write them by name. C++ keeps no such information at run time, so
// a class lists its properties itself, once:
//
//   class TFeriado : public TObjetoPublicado {
//   public:
//       std::string Nome;
//       TDateTime Data = 0;
//       std::unique_ptr<TEmpresa> Empresa;        // owned object
//       int Id() const;                            // read-only
//       static const TTabelaPropriedades& Tabela() {
//           static const auto tabela = TTabelaPropriedades::De<TFeriado>({
//               Campo("Nome", &TFeriado::Nome),
//               CampoDataHora("Data", &TFeriado::Data),
//               Campo("Empresa", &TFeriado::Empresa),
//               Acesso("Id", &TFeriado::Id),
//           });
//           return tabela;
//       }
//       const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
//   };
//
// A derived class passes its base's table as the last argument of De and
// overrides Propriedades again (a table must belong to the object's exact
// class for the object to be copied). A class that is a list of objects
// registers its items with DeLista.
//
// The kind of a property follows its C++ type: bool, integers, floating
// point, std::string, enumerations (names optional), std::unique_ptr to a
// published class (an owned object) or a pointer to one (read-only). A
// TDateTime is a double, so date-time properties say so (CampoDataHora,
// AcessoDataHora).
//
// Names are matched ignoring the case of ASCII letters, and a table keeps its
// properties sorted by name that way.
//
// Thread-safety: tables are immutable once made; reading or writing a
// property is as safe as touching the object's member.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Objeto.h"

namespace tv {

// A date-time value, kept apart from a plain number.
struct TValorDataHora {
    TDateTime Valor = 0;
    friend bool operator==(const TValorDataHora&, const TValorDataHora&) = default;
};

// A property's value: empty, Boolean, integer, real, text or date-time.
using TValor = std::variant<std::monostate, bool, int64_t, double, std::string, TValorDataHora>;

enum class TTipoPropriedade { Booleano, Inteiro, Real, Texto, DataHora, Enumeracao, Objeto };

class TObjetoPublicado;

struct TPropriedade {
    std::string Nome;
    TTipoPropriedade Tipo = TTipoPropriedade::Texto;
    // Enumerations: the names of the ordinals 0, 1, ... (may be empty).
    std::vector<std::string> NomesEnumeracao;
    // Every kind but Objeto. Escreve receives a value already converted to
    // the property's kind and answers false when it does not fit the member;
    // it is empty for a read-only property.
    std::function<TValor(const TObjetoPublicado&)> Le;
    std::function<bool(TObjetoPublicado&, const TValor&)> Escreve;
    // Objeto: the object held (may be null), and the setter that takes a new
    // one over (empty for a read-only property).
    std::function<const TObjetoPublicado*(const TObjetoPublicado&)> LeObjeto;
    std::function<void(TObjetoPublicado&, std::unique_ptr<TObjetoPublicado>)> EscreveObjeto;

    bool SomenteLeitura() const {
        return Tipo == TTipoPropriedade::Objeto ? !EscreveObjeto : !Escreve;
    }
};

// The items of a class that is a list of published objects.
struct TItensPublicados {
    std::function<size_t(const TObjetoPublicado&)> Quantidade;
    std::function<const TObjetoPublicado*(const TObjetoPublicado&, size_t)> Item;
    std::function<void(TObjetoPublicado&, std::unique_ptr<TObjetoPublicado>)> Adiciona;
};

class TTabelaPropriedades {
public:
    // The table of class C: its properties, then those of pBase that C does
    // not list again.
    template <class C>
    static TTabelaPropriedades De(std::vector<TPropriedade> pPropriedades,
                                  const TTabelaPropriedades* pBase = nullptr);
    // The same for a class whose member pItens (a vector of unique_ptr to a
    // published class) holds its items.
    template <class C, class I>
    static TTabelaPropriedades DeLista(std::vector<std::unique_ptr<I>> C::*pItens,
                                       std::vector<TPropriedade> pPropriedades,
                                       const TTabelaPropriedades* pBase = nullptr);

    const std::type_info& Tipo() const { return *vTipo; }
    // Sorted by name, ignoring case.
    const std::vector<TPropriedade>& Lista() const { return vPropriedades; }
    // Null when the class has no property of that name.
    const TPropriedade* Procura(std::string_view pNome) const;
    // A new default-made instance of the class; null when it has no default
    // constructor.
    std::unique_ptr<TObjetoPublicado> CriaVazio() const { return vCria ? vCria() : nullptr; }
    // Null unless the class is a list.
    const TItensPublicados* Itens() const { return vItens ? &*vItens : nullptr; }

private:
    TTabelaPropriedades(const std::type_info& pTipo, std::vector<TPropriedade> pPropriedades,
                        const TTabelaPropriedades* pBase);

    const std::type_info* vTipo;
    std::vector<TPropriedade> vPropriedades;
    std::function<std::unique_ptr<TObjetoPublicado>()> vCria;
    std::optional<TItensPublicados> vItens;
};

// Root of the classes that publish properties.
class TObjetoPublicado : public TObject {
public:
    virtual const TTabelaPropriedades& Propriedades() const = 0;
};

// The object's table, or null for an object that publishes none (or null).
const TTabelaPropriedades* TabelaDe(const TObject* pObjeto);

// Converts a value to a property's kind; nullopt when it does not convert.
// Rules: an empty value converts to nothing. Booleano takes a Boolean, a
// number (not 0 is true) or the text "True"/"False" in any case. Inteiro
// takes a Boolean (1/0), an integer, a finite real (rounded half away from
// zero) or a text that reads as one of those. Real takes a Boolean, a
// number, a date-time or a text read with "." as the decimal separator.
// Texto takes anything, as TextoDoValor writes it. DataHora takes a
// date-time or a number. Enumeracao takes an ordinal (within the names, when
// there are names), a name ignoring case, or a text holding an ordinal.
// Objeto takes nothing.
std::optional<TValor> ConverteValor(const TValor& pValor, const TPropriedade& pPropriedade);

// Text of a value: "" for empty, "True"/"False", the integer, the shortest
// text that reads back as the same real (with "."), a date-time as
// dd/mm/yyyy hh:nn:ss.
std::string TextoDoValor(const TValor& pValor);

// Sets a property by name through ConverteValor; false, with the object
// unchanged, when it publishes no such writable property of a simple kind or
// the value does not convert or fit.
bool DefinePropriedade(TObject* pObjeto, std::string_view pNome, const TValor& pValor);

// ---- Registration helpers --------------------------------------------------

namespace detalhe {

template <class>
inline constexpr bool SempreFalso = false;

template <class T>
struct EhPonteiroUnico : std::false_type {};
template <class T>
struct EhPonteiroUnico<std::unique_ptr<T>> : std::true_type {
    using Tipo = T;
};

template <class M>
constexpr TTipoPropriedade TipoDe() {
    if constexpr (std::is_same_v<M, bool>) return TTipoPropriedade::Booleano;
    else if constexpr (std::is_integral_v<M>) return TTipoPropriedade::Inteiro;
    else if constexpr (std::is_floating_point_v<M>) return TTipoPropriedade::Real;
    else if constexpr (std::is_enum_v<M>) return TTipoPropriedade::Enumeracao;
    else if constexpr (std::is_same_v<M, std::string>) return TTipoPropriedade::Texto;
    else static_assert(SempreFalso<M>, "tipo de propriedade não suportado");
}

template <class M>
TValor ParaValor(const M& pValor, TTipoPropriedade pTipo) {
    if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::string>) {
        return pValor;
    } else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) {
        return static_cast<int64_t>(pValor);
    } else {
        if (pTipo == TTipoPropriedade::DataHora) return TValorDataHora{static_cast<TDateTime>(pValor)};
        return static_cast<double>(pValor);
    }
}

// Stores a value already of the member's kind; false when it does not fit.
template <class M>
bool DeValor(const TValor& pValor, TTipoPropriedade pTipo, M& pDestino) {
    if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::string>) {
        const auto* valor = std::get_if<M>(&pValor);
        if (valor) pDestino = *valor;
        return valor != nullptr;
    } else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) {
        using Base = std::conditional_t<std::is_enum_v<M>, std::underlying_type<M>, std::type_identity<M>>;
        const auto* valor = std::get_if<int64_t>(&pValor);
        if (!valor || !std::in_range<typename Base::type>(*valor)) return false;
        pDestino = static_cast<M>(*valor);
        return true;
    } else {
        if (pTipo == TTipoPropriedade::DataHora) {
            const auto* valor = std::get_if<TValorDataHora>(&pValor);
            if (valor) pDestino = static_cast<M>(valor->Valor);
            return valor != nullptr;
        }
        const auto* valor = std::get_if<double>(&pValor);
        if (valor) pDestino = static_cast<M>(*valor);
        return valor != nullptr;
    }
}

template <class C, class M>
TPropriedade CampoDeTipo(std::string pNome, M C::*pMembro, TTipoPropriedade pTipo,
                         std::vector<std::string> pNomes) {
    TPropriedade p;
    p.Nome = std::move(pNome);
    p.Tipo = pTipo;
    p.NomesEnumeracao = std::move(pNomes);
    p.Le = [pMembro, pTipo](const TObjetoPublicado& o) {
        return ParaValor(static_cast<const C&>(o).*pMembro, pTipo);
    };
    p.Escreve = [pMembro, pTipo](TObjetoPublicado& o, const TValor& v) {
        return DeValor(v, pTipo, static_cast<C&>(o).*pMembro);
    };
    return p;
}

template <class C, class R, class S>
TPropriedade AcessoDeTipo(std::string pNome, R (C::*pLe)() const, S pEscreve, TTipoPropriedade pTipo,
                          std::vector<std::string> pNomes) {
    using M = std::remove_cvref_t<R>;
    TPropriedade p;
    p.Nome = std::move(pNome);
    p.Tipo = pTipo;
    p.NomesEnumeracao = std::move(pNomes);
    p.Le = [pLe, pTipo](const TObjetoPublicado& o) { return ParaValor<M>((static_cast<const C&>(o).*pLe)(), pTipo); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
        p.Escreve = [pEscreve, pTipo](TObjetoPublicado& o, const TValor& v) {
            M valor{};
            if (!DeValor(v, pTipo, valor)) return false;
            (static_cast<C&>(o).*pEscreve)(std::move(valor));
            return true;
        };
    }
    return p;
}

}  // namespace detalhe

// A data member: a simple value, or a std::unique_ptr to a published class
// (the object owns what it holds). pNomes names an enumeration's ordinals.
template <class C, class M>
TPropriedade Campo(std::string pNome, M C::*pMembro, std::vector<std::string> pNomes = {}) {
    if constexpr (detalhe::EhPonteiroUnico<M>::value) {
        using T = typename detalhe::EhPonteiroUnico<M>::Tipo;
        static_assert(std::is_base_of_v<TObjetoPublicado, T>, "objeto sem propriedades publicadas");
        TPropriedade p;
        p.Nome = std::move(pNome);
        p.Tipo = TTipoPropriedade::Objeto;
        p.LeObjeto = [pMembro](const TObjetoPublicado& o) -> const TObjetoPublicado* {
            return (static_cast<const C&>(o).*pMembro).get();
        };
        p.EscreveObjeto = [pMembro](TObjetoPublicado& o, std::unique_ptr<TObjetoPublicado> v) {
            if (v && !dynamic_cast<T*>(v.get())) return;
            (static_cast<C&>(o).*pMembro).reset(static_cast<T*>(v.release()));
        };
        return p;
    } else {
        return detalhe::CampoDeTipo(std::move(pNome), pMembro, detalhe::TipoDe<M>(), std::move(pNomes));
    }
}

// A TDateTime data member.
template <class C>
TPropriedade CampoDataHora(std::string pNome, TDateTime C::*pMembro) {
    return detalhe::CampoDeTipo(std::move(pNome), pMembro, TTipoPropriedade::DataHora, {});
}

// A property read through a getter; read-only. A getter that returns a
// pointer to a published class gives a read-only object property (the
// object does not own it).
template <class C, class R>
TPropriedade Acesso(std::string pNome, R (C::*pLe)() const, std::vector<std::string> pNomes = {}) {
    using M = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<M>) {
        static_assert(std::is_base_of_v<TObjetoPublicado, std::remove_cv_t<std::remove_pointer_t<M>>>,
                      "objeto sem propriedades publicadas");
        TPropriedade p;
        p.Nome = std::move(pNome);
        p.Tipo = TTipoPropriedade::Objeto;
        p.LeObjeto = [pLe](const TObjetoPublicado& o) -> const TObjetoPublicado* {
            return (static_cast<const C&>(o).*pLe)();
        };
        return p;
    } else {
        return detalhe::AcessoDeTipo(std::move(pNome), pLe, nullptr, detalhe::TipoDe<M>(), std::move(pNomes));
    }
}

// A property read through a getter and written through a setter.
template <class C, class R, class P>
TPropriedade Acesso(std::string pNome, R (C::*pLe)() const, void (C::*pEscreve)(P),
                    std::vector<std::string> pNomes = {}) {
    return detalhe::AcessoDeTipo(std::move(pNome), pLe, pEscreve, detalhe::TipoDe<std::remove_cvref_t<R>>(),
                                 std::move(pNomes));
}

// A TDateTime property through a getter (read-only) or a getter and a setter.
template <class C>
TPropriedade AcessoDataHora(std::string pNome, TDateTime (C::*pLe)() const) {
    return detalhe::AcessoDeTipo(std::move(pNome), pLe, nullptr, TTipoPropriedade::DataHora, {});
}
template <class C, class P>
TPropriedade AcessoDataHora(std::string pNome, TDateTime (C::*pLe)() const, void (C::*pEscreve)(P)) {
    return detalhe::AcessoDeTipo(std::move(pNome), pLe, pEscreve, TTipoPropriedade::DataHora, {});
}

template <class C>
TTabelaPropriedades TTabelaPropriedades::De(std::vector<TPropriedade> pPropriedades,
                                            const TTabelaPropriedades* pBase) {
    static_assert(std::is_base_of_v<TObjetoPublicado, C>, "classe sem propriedades publicadas");
    TTabelaPropriedades tabela(typeid(C), std::move(pPropriedades), pBase);
    if constexpr (std::is_default_constructible_v<C>) {
        tabela.vCria = [] { return std::unique_ptr<TObjetoPublicado>(std::make_unique<C>()); };
    }
    return tabela;
}

template <class C, class I>
TTabelaPropriedades TTabelaPropriedades::DeLista(std::vector<std::unique_ptr<I>> C::*pItens,
                                                 std::vector<TPropriedade> pPropriedades,
                                                 const TTabelaPropriedades* pBase) {
    static_assert(std::is_base_of_v<TObjetoPublicado, I>, "item sem propriedades publicadas");
    TTabelaPropriedades tabela = De<C>(std::move(pPropriedades), pBase);
    TItensPublicados itens;
    itens.Quantidade = [pItens](const TObjetoPublicado& o) { return (static_cast<const C&>(o).*pItens).size(); };
    itens.Item = [pItens](const TObjetoPublicado& o, size_t i) -> const TObjetoPublicado* {
        return (static_cast<const C&>(o).*pItens)[i].get();
    };
    itens.Adiciona = [pItens](TObjetoPublicado& o, std::unique_ptr<TObjetoPublicado> v) {
        if (v && !dynamic_cast<I*>(v.get())) return;
        (static_cast<C&>(o).*pItens).emplace_back(static_cast<I*>(v.release()));
    };
    tabela.vItens = std::move(itens);
    return tabela;
}

}  // namespace tv
