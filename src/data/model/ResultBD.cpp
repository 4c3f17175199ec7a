/*
 * Turns query fields into held values and converts those on demand. ValorDoCampoSql maps a field
 * to a TValor; the getters of TResult then go through AsString and parse that text, so a value's
 * text form decides what the other types see. The typed setters all end in Armazena, which also
 * updates the linked object.
 */
#include "data/model/ResultBD.h"

#include <charconv>
#include <cmath>

#include "platform/Excecao.h"
#include "platform/ClientDataSet.h"
#include "platform/SqlCampo.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// Succeeds only when the whole trimmed text is a number in range: "12a", or "3.5" and "3000000000"
// read as int32_t, fail and the getters give 0. from_chars takes no leading plus, so it is removed
// here, but "+-5" keeps it and is refused.
template <class N>
bool LeNumero(std::string_view pTexto, N& pValor) {
    pTexto = AparaBrancos(pTexto);
    if (pTexto.size() > 1 && pTexto.front() == '+' && pTexto[1] != '-') pTexto.remove_prefix(1);
    if (pTexto.empty()) return false;
    const auto [fim, erro] = std::from_chars(pTexto.data(), pTexto.data() + pTexto.size(), pValor);
    if (erro != std::errc() || fim != pTexto.data() + pTexto.size()) return false;
    // from_chars accepts "inf" and "nan"; this turns them down.
    if constexpr (std::is_floating_point_v<N>) return std::isfinite(pValor);
    return true;
}

// A date-time as the system writes it when it turns one into text.
std::string TextoDataHora(TDateTime pValor) {
    const TDateTime dia = DateOf(pValor);
    const bool semHora = DateTimeToMilliseconds(pValor) == DateTimeToMilliseconds(dia);
    // A value of 0.5 has day 0 and a time, so it gives "12:00:00"; exactly 0 has no time and is
    // written as a date.
    if (dia == 0 && !semHora) return FormatDateTime("hh:nn:ss", pValor);
    return FormatDateTime(semHora ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", pValor);
}

}  // namespace

TValor ValorDoCampoSql(const TField& pCampo) {
    const TValorSql valor = ValorDoCampo(pCampo);
    switch (pCampo.DataType()) {
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftTimeStamp:
            // A NULL holds no double and falls through to the general conversion below.
            if (const auto* dia = std::get_if<double>(&valor)) return TValorDataHora{*dia};
            break;
        case TFieldType::ftBCD:
            // The integer carries the decimals implied by the scale: 12345 at scale 2 becomes
            // 123.45. At scale 0 it stays an integer.
            if (const auto* escalado = std::get_if<int64_t>(&valor); escalado && pCampo.Scale() > 0)
                return TBcd{*escalado, pCampo.Scale()}.ComoDouble();
            break;
        default: break;
    }
    return std::visit([](const auto& v) -> TValor { return v; }, valor);
}

std::string TResult::AsString() const {
    if (const auto* h = std::get_if<TValorDataHora>(&fData)) return TextoDataHora(h->Valor);
    return TextoDoValor(fData);
}

// A held Boolean reads as 0 even when true, because its text "True" is not a number.
int32_t TResult::AsInteger() const {
    int32_t valor = 0;
    return LeNumero(AsString(), valor) ? valor : 0;
}

double TResult::AsFloat() const {
    double valor = 0;
    return LeNumero(AsString(), valor) ? valor : 0;
}

TDateTime TResult::AsDate() const {
    TDateTime valor = 0;
    return TryStrToDate(AsString(), valor) ? valor : 0;
}

TDateTime TResult::AsDateTime() const {
    const std::string texto = AsString();
    TDateTime valor = 0;
    // The time-only attempt comes second, for texts such as "14:30:00" that carry no date.
    if (TryStrToDateTime(texto, valor) || TryStrToTime(texto, valor)) return valor;
    return 0;
}

bool TResult::AsBoolean() const {
    const std::string texto = AsString();
    // The comparison is exact, so "s" and "true" give false.
    return texto == "S" || texto == "1" || texto == "True";
}

void TResult::Armazena(TValor pValor) {
    // Stored before the write-through, so the new value stays held even if the exception below is
    // raised.
    fData = pValor;
    if (!fSource || fPropName.empty()) return;
    if (!DefinePropriedade(fSource, fPropName, pValor))
        throw Exception("Propriedade " + fPropName + " não encontrada ou não aceita o valor em " +
                        fSource->ClassName());
}

void TResult::AsString(std::string pValor) { Armazena(std::move(pValor)); }
void TResult::AsInteger(int32_t pValor) { Armazena(static_cast<int64_t>(pValor)); }
void TResult::AsFloat(double pValor) { Armazena(pValor); }
void TResult::AsDate(TDateTime pValor) { Armazena(static_cast<double>(pValor)); }
void TResult::AsDateTime(TDateTime pValor) { Armazena(TValorDataHora{pValor}); }
void TResult::AsBoolean(bool pValor) { Armazena(pValor); }
void TResult::Value(TValor pValor) { Armazena(std::move(pValor)); }

}  // namespace tv
