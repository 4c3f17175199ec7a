/*
 * Turns the held variant into text and reads texts back as numbers. AsString picks the format by
 * the kind of value; AsInteger and AsBoolean read that text, while AsFloat takes numbers and
 * date-times directly and falls back to the text for the rest. The two strict readers report
 * failure by returning false: here that becomes 0, whereas the parameter binding in FuncoesBD.cpp
 * raises.
 */
#include "schema/FuncoesBDResult.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "schema/IdentificadorSQL.h"

namespace tv::funcoesbd {

namespace {

std::string TextoDoReal(double pValor) {
    char texto[64];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 prints "0.3". Large values take an exponent,
    // as "1E+15", which TextoParaReal reads back.
    std::snprintf(texto, sizeof texto, "%.15G", pValor);
    return texto;
}

std::string TextoDaDataHora(TDateTime pValor) {
    const auto partes = DecodeDateTime(pValor);
    // Milliseconds count as a time of day, so half a second past midnight prints " 00:00:00".
    const bool comHora = partes.Hora || partes.Minuto || partes.Segundo || partes.Milissegundo;
    return FormatDateTime(comHora ? "dd/mm/yyyy hh:nn:ss" : "dd/mm/yyyy", pValor);
}

}  // namespace

namespace {

// from_chars takes "-" but not "+"; a "+" may lead only an unsigned number.
bool TiraMais(std::string_view& pTexto) {
    if (pTexto.empty() || pTexto.front() != '+') return true;
    pTexto.remove_prefix(1);
    return !pTexto.empty() && pTexto.front() != '-';
}

}  // namespace

bool TextoParaInteiro32(std::string_view pTexto, std::int32_t& pValor) {
    if (!TiraMais(pTexto)) return false;
    const auto fim = pTexto.data() + pTexto.size();
    const auto [ponteiro, erro] = std::from_chars(pTexto.data(), fim, pValor);
    // Requiring the end of the text refuses "12abc", but pValor already holds 12 by then, so
    // callers use it only on true.
    return erro == std::errc() && ponteiro == fim;
}

bool TextoParaReal(std::string_view pTexto, double& pValor) {
    const std::string texto = Apara(pTexto);
    std::string_view numero = texto;
    if (!TiraMais(numero)) return false;
    const auto fim = numero.data() + numero.size();
    double valor = 0;
    const auto [ponteiro, erro] = std::from_chars(numero.data(), fim, valor, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which isfinite turns away. pValor is written only
    // on success.
    if (erro != std::errc() || ponteiro != fim || !std::isfinite(valor)) return false;
    pValor = valor;
    return true;
}

std::string TResult::AsString() const {
    struct Texto {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return TextoDoReal(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const TValorDataHora& d) const { return TextoDaDataHora(d.Valor); }
    };
    return std::visit(Texto{}, fData);
}

std::int32_t TResult::AsInteger() const {
    std::int32_t valor = 0;
    return TextoParaInteiro32(AsString(), valor) ? valor : 0;
}

double TResult::AsFloat() const {
    if (const auto* i = std::get_if<std::int64_t>(&fData)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&fData)) return *d;
    if (const auto* dh = std::get_if<TValorDataHora>(&fData)) return dh->Valor;
    double valor = 0;
    return TextoParaReal(AsString(), valor) ? valor : 0;
}

TDateTime TResult::AsDate() const { return DateOf(AsFloat()); }

bool TResult::AsBoolean() const {
    const std::string texto = AsString();
    return texto == "S" || texto == "1";
}

}  // namespace tv::funcoesbd
