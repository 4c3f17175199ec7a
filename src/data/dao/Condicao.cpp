/*
 * Writes a condition into a query's Where clause and binds its values. Aplica adds the text before
 * binding, since the values are bound by looking their names up in the query. Only text values are
 * cast; the others keep their plain parameter.
 */
#include "data/dao/Condicao.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "platform/SqlTextoParametros.h"
#include "platform/Texto.h"

namespace tv {

TCondicao TCondicao::TodasLinhas() {
    TCondicao condicao;
    condicao.vTodas = true;
    return condicao;
}

TCondicao& TCondicao::Parametro(std::string pNome, TValor pValor) {
    vParametros.emplace_back(std::move(pNome), std::move(pValor));
    return *this;
}

namespace {

// The length a text value is compared at: its own, in a few steps so that
// the statement's text changes seldom, and at most what a parameter that is
// not a BLOB can take (a longer value is refused when it is bound).
int TamanhoDeComparacao(const std::string& pValor) {
    // Skips UTF-8 continuation bytes (10xxxxxx), so an accented letter counts as one character.
    std::size_t caracteres = 0;
    for (const unsigned char c : pValor)
        if ((c & 0xC0) != 0x80) ++caracteres;
    // Rounds up to a power of two, at least 32: 14 characters give 32, 40 give 64, and 20000 give
    // 32768, cut to 32765.
    return static_cast<int>(std::min<std::size_t>(std::bit_ceil(std::max<std::size_t>(caracteres, 32)), 32765));
}

}  // namespace

std::string TCondicao::TextoDaConsulta() const {
    return TrocaParametros(vTexto, [&](const std::string& pNome) {
        // Stored names are upper-cased for the match, which relies on pNome arriving in upper
        // case.
        for (const auto& [nome, valor] : vParametros)
            if (const auto* texto = std::get_if<std::string>(&valor); texto && MaiusculasAscii(nome) == pNome)
                return "CAST(:" + pNome + " AS VARCHAR(" + std::to_string(TamanhoDeComparacao(*texto)) +
                       ") CHARACTER SET WIN1252)";
        return ":" + pNome;
    });
}

// An empty condition and TodasLinhas() both add nothing here, so an update or delete must tell
// them apart beforehand with EhTodasLinhas().
void TCondicao::AcrescentaWhere(TSQLQuery& pQry) const {
    if (!vTexto.empty()) pQry.AddSQL(" Where " + TextoDaConsulta());
}

void TCondicao::VinculaParametros(TSQLQuery& pQry) const {
    for (const auto& [nome, valor] : vParametros) {
        TParam& parametro = pQry.ParamByName(nome);
        // Without this check, a condition on :VALOR in an update that sets VALOR = :VALOR would
        // overwrite the new column value.
        if (parametro.Atribuido())
            throw EDatabaseError("O parâmetro :" + nome + " da condição repete um parâmetro do comando");
        VinculaValor(parametro, valor);
    }
}

void VinculaValor(TParam& pParametro, const TValor& pValor) {
    if (const auto* b = std::get_if<bool>(&pValor)) {
        pParametro.AsInteger(*b ? 1 : 0);
    } else if (const auto* i = std::get_if<int64_t>(&pValor)) {
        // For example, 3000000000 exceeds the int32_t maximum of 2147483647 and goes as a large
        // integer.
        if (*i >= std::numeric_limits<int32_t>::min() && *i <= std::numeric_limits<int32_t>::max())
            pParametro.AsInteger(static_cast<int32_t>(*i));
        else
            pParametro.AsLargeInt(*i);
    } else if (const auto* d = std::get_if<double>(&pValor)) {
        pParametro.AsFloat(*d);
    } else if (const auto* s = std::get_if<std::string>(&pValor)) {
        pParametro.AsString(*s);
    } else if (const auto* h = std::get_if<TValorDataHora>(&pValor)) {
        pParametro.AsDateTime(h->Valor);
    } else {
        pParametro.Clear();
    }
}

}  // namespace tv
