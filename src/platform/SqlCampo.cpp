/*
 * Turns the value held in one column of a query's current row into the type a caller asks for. The
 * getters go through Valor, which follows a pointer to the query's own row pointer, so a field
 * keeps no data and reads whatever row the query stands on. They then test the variant's
 * alternatives in turn and convert with the parsing and formatting helpers at the top. Dates and
 * times are stored as double, so only the column type tells them from plain numbers. A conversion
 * that makes no sense ends in ErroConversao, which throws.
 */
#include "platform/SqlCampo.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// An exponent of 18 is the largest whose result fits in 64 bits; zero or a negative one gives 1.
std::int64_t Potencia10(int pExpoente) {
    std::int64_t resultado = 1;
    for (int i = 0; i < pExpoente; ++i) resultado *= 10;
    return resultado;
}

// Rounds a scaled integer to whole units, half away from zero.
std::int64_t ArredondaEscalado(std::int64_t pValor, int pEscala) {
    // A scale of zero or less means the stored integer already counts whole units.
    if (pEscala <= 0) return pValor;
    const std::int64_t divisor = Potencia10(pEscala);
    const std::int64_t resto = pValor % divisor;
    std::int64_t inteiro = pValor / divisor;
    // Division truncates toward zero and the remainder keeps the sign of the value, so the step
    // goes away from zero by hand. With scale 2, 1250 gives 12 and remainder 50, and 2 * 50 >= 100
    // makes it 13; -1250 becomes -13 and 1249 stays 12. Doubling cannot overflow, as the remainder
    // is below 10^18 at scale 18.
    if (2 * (resto < 0 ? -resto : resto) >= divisor) inteiro += pValor < 0 ? -1 : 1;
    return inteiro;
}

bool TextoParaInteiro(std::string_view pTexto, std::int64_t& pValor) {
    std::string_view texto = AparaBrancos(pTexto);
    // from_chars accepts a minus sign but not a plus, so the plus is dropped first.
    if (texto.starts_with('+')) texto.remove_prefix(1);
    if (texto.empty()) return false;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), pValor);
    // The parse must reach the end of the text, so "12a" and "12.5" are refused instead of read as
    // 12.
    return erro == std::errc() && fim == texto.data() + texto.size();
}

// Accepts "." or "," as the decimal separator (never as a thousands one).
bool TextoParaDouble(std::string_view pTexto, double& pValor) {
    std::string texto(AparaBrancos(pTexto));
    if (texto.starts_with('+')) texto.erase(0, 1);
    if (texto.empty()) return false;
    // A comma is replaced only when there is no point, and only the first one. "1,5" is read as
    // 1.5, while "1.234,5" keeps its comma, stops the parse early and is refused.
    if (texto.find('.') == std::string::npos)
        if (const auto virgula = texto.find(','); virgula != std::string::npos) texto[virgula] = '.';
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), pValor);
    // from_chars also understands "inf" and "nan"; the finite test keeps them out.
    return erro == std::errc() && fim == texto.data() + texto.size() && std::isfinite(pValor);
}

// Collects the digits without the separator and counts the decimals, so no binary rounding takes
// place: "-12,50" gives the digits 1250 and scale 2, stored as -1250 with scale 2.
bool TextoParaBcd(std::string_view pTexto, TBcd& pValor) {
    std::string_view texto = AparaBrancos(pTexto);
    bool negativo = false;
    if (!texto.empty() && (texto[0] == '-' || texto[0] == '+')) {
        negativo = texto[0] == '-';
        texto.remove_prefix(1);
    }
    std::string digitos;
    // -1 means no separator has been seen yet; from 0 on it counts the decimals, and a second
    // separator falls through to the refusal.
    int escala = -1;
    for (char c : texto) {
        if (c >= '0' && c <= '9') {
            digitos.push_back(c);
            if (escala >= 0) ++escala;
        } else if ((c == '.' || c == ',') && escala < 0) {
            escala = 0;
        } else {
            return false;
        }
    }
    // A lone sign or separator has no digits and is refused, as are more than 18 decimals.
    if (digitos.empty() || escala > 18) return false;
    std::int64_t valor = 0;
    const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
    // Digits that do not fit in 64 bits are refused here.
    if (erro != std::errc()) return false;
    pValor = TBcd{negativo ? -valor : valor, escala < 0 ? 0 : escala};
    return true;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, with
// a point whatever the locale.
std::string DoubleParaTexto(double pValor) {
    char texto[64];
    const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, pValor);
    return erro == std::errc() ? std::string(texto, fim) : std::string();
}

std::string DataHoraParaTexto(TFieldType pTipo, TDateTime pValor) {
    const TPartesDataHora partes = DecodeDateTime(pValor);
    std::string formato = pTipo == TFieldType::ftDate   ? "yyyy-mm-dd"
                          : pTipo == TFieldType::ftTime ? "hh:nn:ss"
                                                        : "yyyy-mm-dd hh:nn:ss";
    // Milliseconds appear only when they are not zero, so whole seconds keep the shorter form; a
    // date never shows them.
    if (pTipo != TFieldType::ftDate && partes.Milissegundo != 0) formato += ".zzz";
    return FormatDateTime(formato, pValor);
}

bool EhDataHora(TFieldType pTipo) {
    return pTipo == TFieldType::ftDate || pTipo == TFieldType::ftTime || pTipo == TFieldType::ftTimeStamp;
}

// Reads up to pMaximo digits into pValor; false when there is none.
bool LeNumero(std::string_view& pTexto, int pMaximo, int& pValor) {
    // Digits past pMaximo stay in the text, where the caller's next separator or end test rejects
    // them: "123:00" with a maximum of 2 reads 12 and then finds "3" instead of ":".
    int lidos = 0;
    pValor = 0;
    while (lidos < pMaximo && !pTexto.empty() && pTexto[0] >= '0' && pTexto[0] <= '9') {
        pValor = pValor * 10 + (pTexto[0] - '0');
        pTexto.remove_prefix(1);
        ++lidos;
    }
    return lidos > 0;
}

// Consumes the separator only when it matches, so an optional part can be probed without losing
// text.
bool LeSeparador(std::string_view& pTexto, char pSeparador) {
    if (pTexto.empty() || pTexto[0] != pSeparador) return false;
    pTexto.remove_prefix(1);
    return true;
}

// "hh:nn[:ss[.fff]]" to the end of the text.
bool LeHora(std::string_view pTexto, TDateTime& pValor) {
    int hora, minuto, segundo = 0, milissegundo = 0;
    if (!LeNumero(pTexto, 2, hora) || !LeSeparador(pTexto, ':') || !LeNumero(pTexto, 2, minuto)) return false;
    if (LeSeparador(pTexto, ':')) {
        if (!LeNumero(pTexto, 2, segundo)) return false;
        if (LeSeparador(pTexto, '.')) {
            std::string_view fracao = pTexto;
            int digitos = 0;
            if (!LeNumero(pTexto, 3, milissegundo)) return false;
            // The digits consumed are the difference in length. They set the weight of the
            // fraction: ".5" is 5 with one digit and becomes 500 ms, ".12" becomes 120, and
            // ".1239" keeps 123 with the rest skipped.
            digitos = static_cast<int>(fracao.size() - pTexto.size());
            while (digitos++ < 3) milissegundo *= 10;
            while (!pTexto.empty() && pTexto[0] >= '0' && pTexto[0] <= '9') pTexto.remove_prefix(1);
        }
    }
    // Leftover text fails the whole time, and pValor is passed on for encoding only once the text
    // has been used up.
    return pTexto.empty() && TryEncodeTime(hora, minuto, segundo, milissegundo, pValor);
}

}  // namespace

bool TextoParaDataHora(std::string_view pTexto, TDateTime& pValor) {
    std::string_view texto = AparaBrancos(pTexto);
    // A colon in second or third place can only be a time alone, since the date forms have digits,
    // "-", "/" or "." there.
    if (texto.size() >= 3 && (texto[1] == ':' || texto[2] == ':')) return LeHora(texto, pValor);
    int ano, mes, dia;
    std::string_view resto = texto;
    int primeiro;
    if (!LeNumero(resto, 4, primeiro)) return false;
    // The count of leading digits settles the order of the parts: four followed by "-" mean year
    // first, one or two followed by "/" or "." mean day first. Three digits match neither form.
    const std::size_t lidos = texto.size() - resto.size();
    if (lidos == 4 && LeSeparador(resto, '-')) {
        ano = primeiro;
        if (!LeNumero(resto, 2, mes) || !LeSeparador(resto, '-') || !LeNumero(resto, 2, dia)) return false;
    } else if (lidos <= 2 && !resto.empty() && (resto[0] == '/' || resto[0] == '.')) {
        // The second separator must equal the first, so "01/02.2024" is refused.
        const char separador = resto[0];
        dia = primeiro;
        resto.remove_prefix(1);
        if (!LeNumero(resto, 2, mes) || !LeSeparador(resto, separador) || !LeNumero(resto, 4, ano)) return false;
    } else {
        return false;
    }
    TDateTime data;
    if (!TryEncodeDate(ano, mes, dia, data)) return false;
    if (resto.empty()) {
        pValor = data;
        return true;
    }
    if (resto[0] != ' ' && resto[0] != 'T') return false;
    TDateTime hora;
    if (!LeHora(AparaBrancos(resto.substr(1)), hora)) return false;
    // Before day zero the time is subtracted, because the fraction counts forward from midnight
    // whatever the sign of the day: day -5 at 06:00 is -5.25, not -4.75.
    pValor = data >= 0 ? data + hora : data - hora;
    return true;
}

TField::TField(std::string pNome, TFieldType pTipo, int pTamanho, int pEscala, const TLinhaSql* const* pLinhaAtual,
               std::size_t pIndice)
    : vNome(std::move(pNome)),
      vTipo(pTipo),
      vTamanho(pTamanho),
      vEscala(pEscala),
      vLinhaAtual(pLinhaAtual),
      vIndice(pIndice) {}

// Without a current row this yields a shared null, so the getters give their NULL results instead
// of failing. The reference points into the row itself, so it must not be kept once the query
// moves on.
const TValorSql& TField::Valor() const {
    static const TValorSql nulo;
    const TLinhaSql* linha = *vLinhaAtual;
    return linha ? (*linha)[vIndice] : nulo;
}

// Never returns: the getters use their result right after the call without checking again.
void TField::ErroConversao(const std::string& pPara) const {
    throw EConvertError("Campo " + vNome + " (" + NomeDoTipo(vTipo) + "): valor não convertido para " + pPara);
}

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(Valor()); }

std::string TField::AsString() const {
    const TValorSql& valor = Valor();
    // A NUMERIC arrives as a scaled integer, so 1250 with scale 2 has to go through TBcd to show
    // its decimals; to_string would print 1250.
    if (const auto* inteiro = std::get_if<std::int64_t>(&valor))
        return vEscala > 0 ? TBcd{*inteiro, vEscala}.ComoTexto() : std::to_string(*inteiro);
    if (const auto* duplo = std::get_if<double>(&valor))
        return EhDataHora(vTipo) ? DataHoraParaTexto(vTipo, *duplo) : DoubleParaTexto(*duplo);
    if (const auto* texto = std::get_if<std::string>(&valor)) return *texto;
    if (const auto* booleano = std::get_if<bool>(&valor)) return *booleano ? "True" : "False";
    return {};
}

std::int64_t TField::AsLargeInt() const {
    const TValorSql& valor = Valor();
    if (const auto* inteiro = std::get_if<std::int64_t>(&valor)) return ArredondaEscalado(*inteiro, vEscala);
    if (const auto* duplo = std::get_if<double>(&valor)) {
        const double arredondado = std::round(*duplo);
        // Written as a negated "less than" so that NaN fails too. The bound lies just under 2^63,
        // about 9.22e18, beyond which the cast would be undefined.
        if (EhDataHora(vTipo) || !(std::fabs(arredondado) < 9.2e18)) ErroConversao("inteiro");
        return static_cast<std::int64_t>(arredondado);
    }
    if (const auto* texto = std::get_if<std::string>(&valor)) {
        std::int64_t resultado;
        // Text is not rounded: "12.5" raises here, while a stored 12.5 gives 13.
        if (!TextoParaInteiro(*texto, resultado)) ErroConversao("inteiro");
        return resultado;
    }
    if (const auto* booleano = std::get_if<bool>(&valor)) return *booleano ? 1 : 0;
    return 0;
}

std::int32_t TField::AsInteger() const {
    // Rounding and type checks come from AsLargeInt; this adds only the 32-bit range, so a larger
    // value raises instead of wrapping.
    const std::int64_t valor = AsLargeInt();
    if (valor < std::numeric_limits<std::int32_t>::min() || valor > std::numeric_limits<std::int32_t>::max())
        ErroConversao("inteiro de 32 bits");
    return static_cast<std::int32_t>(valor);
}

double TField::AsFloat() const {
    const TValorSql& valor = Valor();
    if (const auto* inteiro = std::get_if<std::int64_t>(&valor)) return TBcd{*inteiro, vEscala}.ComoDouble();
    // Dates and times are let through as their raw day number, unlike in the integer and exact
    // getters.
    if (const auto* duplo = std::get_if<double>(&valor)) return *duplo;
    if (const auto* texto = std::get_if<std::string>(&valor)) {
        double resultado;
        if (!TextoParaDouble(*texto, resultado)) ErroConversao("número");
        return resultado;
    }
    if (const auto* booleano = std::get_if<bool>(&valor)) return *booleano ? 1 : 0;
    return 0;
}

TBcd TField::AsBCD() const {
    const TValorSql& valor = Valor();
    if (const auto* inteiro = std::get_if<std::int64_t>(&valor)) return TBcd{*inteiro, vEscala};
    if (const auto* duplo = std::get_if<double>(&valor)) {
        // A double is kept to four decimals: 12.34567 becomes 123457 with scale 4. The range test
        // applies to the scaled number, so the value itself is limited to about 9.2e14.
        const double escalado = std::round(*duplo * 10000.0);
        if (EhDataHora(vTipo) || !(std::fabs(escalado) < 9.2e18)) ErroConversao("número exato");
        return TBcd{static_cast<std::int64_t>(escalado), 4};
    }
    if (const auto* texto = std::get_if<std::string>(&valor)) {
        TBcd resultado;
        if (!TextoParaBcd(*texto, resultado)) ErroConversao("número exato");
        return resultado;
    }
    if (const auto* booleano = std::get_if<bool>(&valor)) return TBcd{*booleano ? 1 : 0, 0};
    return TBcd{};
}

TDateTime TField::AsDateTime() const {
    const TValorSql& valor = Valor();
    if (std::holds_alternative<std::monostate>(valor)) return 0;
    // A double in a column that is not a date or time falls through to the error, as do integers
    // and booleans.
    if (const auto* duplo = std::get_if<double>(&valor); duplo && EhDataHora(vTipo)) return *duplo;
    if (const auto* texto = std::get_if<std::string>(&valor)) {
        TDateTime resultado;
        if (!TextoParaDataHora(*texto, resultado)) ErroConversao("data e hora");
        return resultado;
    }
    ErroConversao("data e hora");
}

bool TField::AsBoolean() const {
    const TValorSql& valor = Valor();
    if (const auto* booleano = std::get_if<bool>(&valor)) return *booleano;
    if (const auto* inteiro = std::get_if<std::int64_t>(&valor)) return *inteiro != 0;
    if (const auto* texto = std::get_if<std::string>(&valor)) {
        const std::string t = MaiusculasAscii(AparaBrancos(*texto));
        if (t == "1" || t == "S" || t == "T" || t == "Y" || t == "TRUE" || t == "SIM") return true;
        // Empty or blank text counts as false, like NULL; a word outside both lists raises.
        if (t.empty() || t == "0" || t == "N" || t == "F" || t == "FALSE" || t == "NAO") return false;
        ErroConversao("lógico");
    }
    // Tested last, so what is left for the error below is a double, dates included.
    if (std::holds_alternative<std::monostate>(valor)) return false;
    ErroConversao("lógico");
}

}  // namespace tv
