/*
 * Holds one parameter's value as a type tag plus one storage member per kind of value. Every
 * setter ends in Define, which switches the tag and clears the old value, and TMensagemEntrada
 * later reads the member that the tag names.
 */
#include "platform/SqlParametro.h"

#include <cmath>

#include "platform/Excecao.h"

namespace tv {

void TParam::Define(TTipoValor pTipo) {
    vTipo = pTipo;
    vNumero = TBcd{};
    vDuplo = 0;
    vTexto.clear();
    vBooleano = false;
}

void TParam::Clear() { Define(TTipoValor::Nulo); }

void TParam::AsInteger(std::int32_t pValor) { AsLargeInt(pValor); }

void TParam::AsLargeInt(std::int64_t pValor) { AsBCD(TBcd{pValor, 0}); }

void TParam::AsFloat(double pValor) {
    Define(TTipoValor::Duplo);
    vDuplo = pValor;
}

void TParam::AsCurrency(double pValor) {
    // Scales to ten-thousandths: 12.3456 becomes 123456 with Escala 4.
    const double escalado = std::round(pValor * 10000.0);
    // The limit lies just under the largest 64-bit integer, so the cast below cannot overflow; NaN
    // and infinity are refused too.
    if (!std::isfinite(escalado) || std::fabs(escalado) >= 9.2e18)
        throw EConvertError("Parâmetro " + vNome + ": valor monetário fora da faixa");
    AsBCD(TBcd{static_cast<std::int64_t>(escalado), 4});
}

void TParam::AsBCD(TBcd pValor) {
    // Checked before Define, so a refused scale leaves the previous value in place.
    if (pValor.Escala < 0 || pValor.Escala > 18)
        throw EConvertError("Parâmetro " + vNome + ": escala " + std::to_string(pValor.Escala) +
                            " fora de 0..18");
    Define(TTipoValor::Numero);
    vNumero = pValor;
}

void TParam::AsString(std::string pValor) {
    Define(TTipoValor::Texto);
    vTexto = std::move(pValor);
}

void TParam::AsMemo(std::string pValor) { AsString(std::move(pValor)); }

void TParam::AsDate(TDateTime pValor) {
    Define(TTipoValor::Data);
    vDuplo = pValor;
}

void TParam::AsTime(TDateTime pValor) {
    Define(TTipoValor::Hora);
    vDuplo = pValor;
}

void TParam::AsDateTime(TDateTime pValor) {
    Define(TTipoValor::DataHora);
    vDuplo = pValor;
}

void TParam::AsBoolean(bool pValor) {
    Define(TTipoValor::Booleano);
    vBooleano = pValor;
}

}  // namespace tv
