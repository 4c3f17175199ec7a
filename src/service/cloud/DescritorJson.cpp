/*
 * Converts single values between JSON and C++ for the member factories and parses or prints whole
 * texts. The readers share one rule: null gives the type's empty value, and another JSON type
 * raises through TipoInvalido with the member's key. A key missing from the JSON never reaches
 * them, so that member keeps what its constructor gave it.
 */
#include "service/cloud/DescritorJson.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/AnaliseJson.h"
#include "platform/Excecao.h"

namespace tv::cloud::json {

namespace {
// Beyond 2^53 a double no longer holds every integer; such values keep the
// double form.
constexpr double MaiorInteiroExato = 9007199254740992.0;
}  // namespace

std::string Texto(const Json& pValor) {
    return pValor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A discarded value is not an object, so DeJson turns a text that is not JSON into the NaoEObjeto
// error.
Json Analisa(const std::string& pTexto) { return AnalisaJson(pTexto); }

Json ValorNumero(double pValor) {
    if (std::isfinite(pValor) && std::trunc(pValor) == pValor && std::fabs(pValor) <= MaiorInteiroExato)
        return Json(static_cast<int64_t>(pValor));
    return Json(pValor);
}

void TipoInvalido(const std::string& pChave) {
    throw EConvertError("Valor JSON de tipo inválido para o membro \"" + pChave + "\".");
}

void NaoEObjeto() {
    throw Exception(TextoNaoEObjeto);
}

std::string LeTexto(const std::string& pChave, const Json& pValor) {
    if (pValor.is_null()) return {};
    if (!pValor.is_string()) TipoInvalido(pChave);
    return pValor.get<std::string>();
}

// Null gives false even where the constructor gives true, as for ativo in TBackupCadastrado.
bool LeLogico(const std::string& pChave, const Json& pValor) {
    if (pValor.is_null()) return false;
    if (!pValor.is_boolean()) TipoInvalido(pChave);
    return pValor.get<bool>();
}

int32_t LeInteiro(const std::string& pChave, const Json& pValor) {
    if (pValor.is_null()) return 0;
    if (!pValor.is_number()) TipoInvalido(pChave);
    const double valor = pValor.get<double>();
    // The range is checked before the cast, which is undefined for a double outside int32_t: 7.0
    // gives 7, while 7.5 and 2147483648 raise.
    if (std::trunc(valor) != valor || valor < std::numeric_limits<int32_t>::min() ||
        valor > std::numeric_limits<int32_t>::max())
        TipoInvalido(pChave);
    return static_cast<int32_t>(valor);
}

double LeNumero(const std::string& pChave, const Json& pValor) {
    if (pValor.is_null()) return 0;
    if (!pValor.is_number()) TipoInvalido(pChave);
    return pValor.get<double>();
}

std::string DataHoraIsoUtc(TDateTime pValor) {
    const auto momento = ParaTimePoint(pValor);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(momento.time_since_epoch()).count();
    std::time_t segundos = static_cast<std::time_t>(ms / 1000);
    long resto = static_cast<long>(ms % 1000);
    // Division truncates toward zero, so a time before 1970 can leave a negative remainder: -1500
    // ms gives -1 and -500, corrected to -2 seconds and 500 ms.
    if (resto < 0) {
        resto += 1000;
        --segundos;
    }
    std::tm utc{};
    gmtime_r(&segundos, &utc);
    char texto[64];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, resto);
    return texto;
}

}  // namespace tv::cloud::json
