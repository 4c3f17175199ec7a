/*
 * Implements the lookup, conversion and writing of published properties. A write by name goes from
 * DefinePropriedade to the class's table, through ConverteValor to the converter for the
 * property's kind, and ends in the property's own Escreve, which still checks the member's range.
 * Each converter tests the variant's alternatives in turn and answers nullopt when none fits, so
 * failure travels up without exceptions. Tables merge in the base's properties when they are
 * built, so a lookup never has to follow a chain of bases.
 */
#include "platform/Propriedades.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Texto.h"

namespace tv {

namespace {

// Changes only A to Z, whatever the locale; bytes of accented letters stay as they are.
char Minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Strict ordering for the sort. Names that differ only in case, such as "Id" and "ID", count as
// equal.
bool NomeAntes(const TPropriedade& a, const TPropriedade& b) {
    return std::lexicographical_compare(a.Nome.begin(), a.Nome.end(), b.Nome.begin(), b.Nome.end(),
                                        [](char x, char y) { return Minuscula(x) < Minuscula(y); });
}

// The whole text, trimmed, as a number of type N (a leading "+" allowed).
template <class N>
std::optional<N> LeNumero(std::string_view pTexto) {
    pTexto = AparaBrancos(pTexto);
    // from_chars accepts "-" but not "+", so one "+" is dropped. It stays in "+-5", which
    // therefore fails instead of reading as -5, and a lone "+" fails too.
    if (pTexto.size() > 1 && pTexto.front() == '+' && pTexto[1] != '-') pTexto.remove_prefix(1);
    N valor{};
    const auto [fim, erro] = std::from_chars(pTexto.data(), pTexto.data() + pTexto.size(), valor);
    // The number must use up the whole text: "12" is read, while "12abc" stops early and is
    // refused. Empty text and a value out of range for N are refused as well.
    if (pTexto.empty() || erro != std::errc() || fim != pTexto.data() + pTexto.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<N>) {
        // from_chars also reads "inf" and "nan" as floating point, and these are not accepted as
        // numbers here.
        if (!std::isfinite(valor)) return std::nullopt;
    }
    return valor;
}

std::optional<int64_t> LeInteiro(std::string_view pTexto) { return LeNumero<int64_t>(pTexto); }
std::optional<double> LeReal(std::string_view pTexto) { return LeNumero<double>(pTexto); }

std::optional<int64_t> RealParaInteiro(double pValor) {
    if (!std::isfinite(pValor)) return std::nullopt;
    const double arredondado = std::round(pValor);
    // The bounds differ on purpose: -2^63 fits int64_t but 2^63 does not, and the largest int64_t
    // has no exact double to compare with. Without this test the cast below would be undefined for
    // values outside the range.
    if (arredondado < -9223372036854775808.0 || arredondado >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(arredondado);
}

std::optional<TValor> ParaBooleano(const TValor& pValor) {
    if (const auto* b = std::get_if<bool>(&pValor)) return *b;
    if (const auto* i = std::get_if<int64_t>(&pValor)) return *i != 0;
    if (const auto* d = std::get_if<double>(&pValor)) return *d != 0;
    if (const auto* s = std::get_if<std::string>(&pValor)) {
        if (IguaisSemCaixaAscii(AparaBrancos(*s), "true")) return true;
        if (IguaisSemCaixaAscii(AparaBrancos(*s), "false")) return false;
        // Only whole numbers are read from text here: "2" gives true, while "1.5" does not convert
        // although the real 1.5 does.
        if (const auto i = LeInteiro(*s)) return *i != 0;
    }
    return std::nullopt;
}

std::optional<TValor> ParaInteiro(const TValor& pValor) {
    if (const auto* b = std::get_if<bool>(&pValor)) return int64_t{*b ? 1 : 0};
    if (const auto* i = std::get_if<int64_t>(&pValor)) return *i;
    if (const auto* d = std::get_if<double>(&pValor)) {
        if (const auto i = RealParaInteiro(*d)) return *i;
    }
    if (const auto* s = std::get_if<std::string>(&pValor)) {
        // The integer reading comes first to keep every digit: "9007199254740993" would lose its
        // last unit as a double. The real reading then serves texts such as "2.5", which gives 3.
        if (const auto i = LeInteiro(*s)) return *i;
        if (const auto d = LeReal(*s)) {
            if (const auto i = RealParaInteiro(*d)) return *i;
        }
    }
    return std::nullopt;
}

std::optional<TValor> ParaReal(const TValor& pValor) {
    if (const auto* b = std::get_if<bool>(&pValor)) return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<int64_t>(&pValor)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&pValor)) return *d;
    // A date-time yields its underlying number. The reverse holds in ParaDataHora, but ParaInteiro
    // takes no date-time.
    if (const auto* h = std::get_if<TValorDataHora>(&pValor)) return h->Valor;
    if (const auto* s = std::get_if<std::string>(&pValor)) {
        if (const auto d = LeReal(*s)) return *d;
    }
    return std::nullopt;
}

// Text is not parsed as a date, so even the text TextoDoValor writes for a date-time does not
// convert back.
std::optional<TValor> ParaDataHora(const TValor& pValor) {
    if (const auto* h = std::get_if<TValorDataHora>(&pValor)) return *h;
    if (const auto* i = std::get_if<int64_t>(&pValor)) return TValorDataHora{static_cast<double>(*i)};
    if (const auto* d = std::get_if<double>(&pValor)) {
        if (std::isfinite(*d)) return TValorDataHora{*d};
    }
    return std::nullopt;
}

std::optional<TValor> ParaEnumeracao(const TValor& pValor, const std::vector<std::string>& pNomes) {
    std::optional<TValor> ordinal;
    if (const auto* s = std::get_if<std::string>(&pValor)) {
        // Names are tried before numbers, so a name made of digits wins over the ordinal it
        // spells. The first matching name gives the ordinal.
        const std::string_view nome = AparaBrancos(*s);
        for (size_t i = 0; i < pNomes.size(); ++i)
            if (IguaisSemCaixaAscii(pNomes[i], nome)) return static_cast<int64_t>(i);
        if (const auto i = LeInteiro(nome)) ordinal = *i;
    } else if (std::holds_alternative<bool>(pValor) || std::holds_alternative<int64_t>(pValor)) {
        ordinal = ParaInteiro(pValor);
    } else if (const auto* d = std::get_if<double>(&pValor)) {
        // A real must already be whole: 2.0 gives ordinal 2, while 2.5 is refused rather than
        // rounded to another member as ParaInteiro would do.
        if (std::isfinite(*d) && std::trunc(*d) == *d) ordinal = ParaInteiro(pValor);
    }
    if (!ordinal) return std::nullopt;
    const int64_t valor = std::get<int64_t>(*ordinal);
    // With three names the ordinals 0 to 2 pass and 3 is refused. Without names the number passes
    // here, and only the range of the enumeration's underlying type is checked later, in DeValor.
    if (!pNomes.empty() && (valor < 0 || valor >= static_cast<int64_t>(pNomes.size()))) return std::nullopt;
    return ordinal;
}

}  // namespace

TTabelaPropriedades::TTabelaPropriedades(const std::type_info& pTipo, std::vector<TPropriedade> pPropriedades,
                                         const TTabelaPropriedades* pBase)
    : vTipo(&pTipo), vPropriedades(std::move(pPropriedades)) {
    if (pBase) {
        // The base's list already includes what it inherited, so one level is enough. A property
        // that the class lists again, in any case of letters, replaces the inherited one entirely,
        // including its reader and writer.
        for (const auto& herdada : pBase->vPropriedades) {
            const bool redefinida = std::any_of(vPropriedades.begin(), vPropriedades.end(),
                                                [&](const TPropriedade& p) { return IguaisSemCaixaAscii(p.Nome, herdada.Nome); });
            if (!redefinida) vPropriedades.push_back(herdada);
        }
        // A class derived from a list stays a list through its base's accessors; DeLista
        // overwrites them afterwards. The factory vCria is not copied, since it would create the
        // base class instead of this one.
        if (pBase->vItens) vItens = pBase->vItens;
    }
    // Must come after the merge, as inherited entries were appended at the end. Being stable, it
    // keeps the listed order of equal names, so Procura finds the one listed first.
    std::stable_sort(vPropriedades.begin(), vPropriedades.end(), NomeAntes);
}

const TPropriedade* TTabelaPropriedades::Procura(std::string_view pNome) const {
    for (const auto& propriedade : vPropriedades)
        if (IguaisSemCaixaAscii(propriedade.Nome, pNome)) return &propriedade;
    return nullptr;
}

const TTabelaPropriedades* TabelaDe(const TObject* pObjeto) {
    // dynamic_cast of a null pointer gives null, so a null object needs no test of its own.
    const auto* publicado = dynamic_cast<const TObjetoPublicado*>(pObjeto);
    return publicado ? &publicado->Propriedades() : nullptr;
}

std::optional<TValor> ConverteValor(const TValor& pValor, const TPropriedade& pPropriedade) {
    // Tested before the kind, because TextoDoValor turns an empty value into "" and a text
    // property would otherwise be overwritten with it.
    if (std::holds_alternative<std::monostate>(pValor)) return std::nullopt;
    switch (pPropriedade.Tipo) {
        case TTipoPropriedade::Booleano: return ParaBooleano(pValor);
        case TTipoPropriedade::Inteiro: return ParaInteiro(pValor);
        case TTipoPropriedade::Real: return ParaReal(pValor);
        case TTipoPropriedade::Texto: return TValor(TextoDoValor(pValor));
        case TTipoPropriedade::DataHora: return ParaDataHora(pValor);
        case TTipoPropriedade::Enumeracao: return ParaEnumeracao(pValor, pPropriedade.NomesEnumeracao);
        case TTipoPropriedade::Objeto: return std::nullopt;
    }
    return std::nullopt;
}

std::string TextoDoValor(const TValor& pValor) {
    if (const auto* b = std::get_if<bool>(&pValor)) return *b ? "True" : "False";
    if (const auto* i = std::get_if<int64_t>(&pValor)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&pValor)) {
        char buffer[64];
        // to_chars without a precision writes the shortest text that reads back exactly, with "."
        // in any locale: 0.1 gives "0.1". It adds no NUL, so the string is built up to fim.
        const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return erro == std::errc() ? std::string(buffer, fim) : std::string();
    }
    if (const auto* s = std::get_if<std::string>(&pValor)) return *s;
    if (const auto* h = std::get_if<TValorDataHora>(&pValor)) return FormatDateTime("dd/mm/yyyy hh:nn:ss", h->Valor);
    return {};
}

bool DefinePropriedade(TObject* pObjeto, std::string_view pNome, const TValor& pValor) {
    auto* publicado = dynamic_cast<TObjetoPublicado*>(pObjeto);
    const TPropriedade* propriedade = publicado ? publicado->Propriedades().Procura(pNome) : nullptr;
    // These tests come before the write because Escreve is empty for object and read-only
    // properties, and calling an empty std::function throws.
    if (!propriedade || propriedade->Tipo == TTipoPropriedade::Objeto || propriedade->SomenteLeitura()) return false;
    const auto convertido = ConverteValor(pValor, *propriedade);
    // Escreve can still refuse a converted value: 300 converts to an integer but does not fit an
    // int8_t member, and DeValor then leaves the member as it was.
    return convertido && propriedade->Escreve(*publicado, *convertido);
}

}  // namespace tv
