// TFuncoesCodigos::ValorPorExtenso: amounts in Brazilian Portuguese words.
#include <cmath>
#include <string>
#include <string_view>

#include "foundation/Funcoes.h"
#include "foundation/FuncoesCodigos.h"
#include "platform/Excecao.h"

namespace tv {

namespace {

// The empty entry at index 0, also in Dezenas and Centenas, is what makes Grupo drop a zero digit
// without testing for it.
constexpr std::string_view Unidades[] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
constexpr std::string_view DezADezenove[] = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                                             "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
constexpr std::string_view Dezenas[] = {"",         "dez",      "vinte",   "trinta",  "quarenta",
                                        "cinqüenta", "sessenta", "setenta", "oitenta", "noventa"};
constexpr std::string_view Centenas[] = {"",           "cento",      "duzentos",  "trezentos",  "quatrocentos",
                                         "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// The blanks around the "e" matter: "sete" must not match, while "vinte e um" must.
bool TemE(const std::string& pTexto) { return pTexto.find(" e ") != std::string::npos; }

// A group of three digits in words, its parts joined by " e "; "" for 0.
std::string Grupo(int pValor) {
    // Expects 0 to 999, since a larger value would index past Centenas. 342 splits into c=3, d=4,
    // u=2 and gives "trezentos e quarenta e dois"; 115 gives "cento e quinze".
    const int c = pValor / 100, d = pValor / 10 % 10, u = pValor % 10;
    std::string partes[3];
    if (pValor == 100) partes[0] = "cem";
    else partes[0] = Centenas[c];
    // 11 to 19 are one word for two digits. An exact 10 takes the other branch, where Dezenas[1]
    // is "dez" and the unit is empty.
    if (d == 1 && u != 0) {
        partes[1] = DezADezenove[u];
    } else {
        partes[1] = Dezenas[d];
        partes[2] = Unidades[u];
    }
    std::string saida;
    for (const auto& parte : partes) {
        if (parte.empty()) continue;
        if (!saida.empty()) saida += " e ";
        saida += parte;
    }
    return saida;
}

// Each name starts with a blank because it is appended straight to the number words.
struct TNomesMoeda {
    const char* DeMuitos;  // after a whole number of millions or billions
    const char* Um;
    const char* Varios;
    const char* Centavo;
    const char* Centavos;
};

constexpr TNomesMoeda Reais{" de reais", " real", " reais", " centavo", " centavos"};
constexpr TNomesMoeda Dolares{" de dolares americanos", " dolar americano", " dolares americanos", " cent", " cents"};

}  // namespace

std::string TFuncoesCodigos::ValorPorExtenso(double pValor, bool pMoeda, int32_t pTipo) {
    // NaN is not below zero, so the sign test alone would let it through.
    if (!std::isfinite(pValor) || pValor < 0)
        throw EConvertError("Valor inválido para escrita por extenso.");
    // From here on the amount is a whole number of cents; llround absorbs the binary error that
    // the multiplication by 100 can leave.
    const long long centavosTotal = std::llround(TFuncoes::Round(pValor, 2) * 100.0);
    // Keeps the whole part below 10^12, so the four groups of three digits hold it completely.
    if (centavosTotal >= 100000000000000LL)
        throw EConvertError("Valor acima do limite para escrita por extenso.");
    if (centavosTotal == 0) return pMoeda ? "" : "zero";

    const long long inteiro = centavosTotal / 100;
    const int bilhoes = static_cast<int>(inteiro / 1000000000 % 1000);
    const int milhoes = static_cast<int>(inteiro / 1000000 % 1000);
    const int milhares = static_cast<int>(inteiro / 1000 % 1000);
    const int unidades = static_cast<int>(inteiro % 1000);

    // The words of billions, millions, thousands and units, with their names.
    std::string grupos[4] = {Grupo(bilhoes), Grupo(milhoes), Grupo(milhares), Grupo(unidades)};
    if (!grupos[0].empty()) grupos[0] += bilhoes == 1 ? " bilhão" : " bilhões";
    if (!grupos[1].empty()) grupos[1] += milhoes == 1 ? " milhão" : " milhões";
    if (!grupos[2].empty()) grupos[2] += " mil";

    // Joined from the units back: a group and what follows it stand apart
    // with ", " when the words of the group or of a later group already say
    // " e ", else with " e " (the thousands look only at the units).
    std::string texto = grupos[3];
    bool eAdiante = TemE(grupos[3]);
    for (int i = 2; i >= 0; --i) {
        if (grupos[i].empty()) continue;
        if (!texto.empty()) {
            // 1234 gives "um mil, duzentos e trinta e quatro", but 1200 "um mil e duzentos". In
            // 1021200 the " e " of "vinte e um mil" reaches the millions through eAdiante: "um
            // milhão, vinte e um mil e duzentos".
            const bool virgula = i == 2 ? TemE(grupos[3]) : TemE(grupos[i]) || eAdiante;
            texto = grupos[i] + (virgula ? ", " : " e ") + texto;
        } else {
            texto = grupos[i];
        }
        eAdiante = eAdiante || TemE(grupos[i]);
    }
    if (!pMoeda) return texto;

    const TNomesMoeda& nomes = pTipo == 0 ? Reais : Dolares;
    // 2000000 reads "dois milhões de reais", but 2000001 "dois milhões e um reais".
    if (grupos[2].empty() && grupos[3].empty() && !(grupos[0].empty() && grupos[1].empty()))
        texto += nomes.DeMuitos;
    else
        texto += inteiro == 1 ? nomes.Um : nomes.Varios;
    const int centavos = static_cast<int>(centavosTotal % 100);
    if (centavos == 0) return texto;
    const std::string palavrasCentavos = Grupo(centavos) + (centavos == 1 ? nomes.Centavo : nomes.Centavos);
    // Below one unit, texto holds only the currency name and is dropped: 0.50 gives "cinqüenta
    // centavos". Exactly 100 cents has already returned above.
    return centavosTotal > 100 ? texto + " e " + palavrasCentavos : palavrasCentavos;
}

}  // namespace tv
