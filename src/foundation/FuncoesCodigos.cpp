/*
 * Turns numbers into letter codes, masks and cut decimals, lays out document numbers, mixes texts
 * with a key and draws random codes. The methods work independently of one another; Gerador serves
 * the two random ones and TextoFixo serves Trunc. The generator is the only state that outlives a
 * call. Unusable input mostly gives a neutral result such as "" or 0, while Base36 raises an
 * exception.
 */
#include "foundation/FuncoesCodigos.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <numeric>
#include <random>
#include <string_view>

#include "foundation/Criptografia.h"
#include "foundation/FuncoesTexto.h"
#include "platform/Excecao.h"

namespace tv {

namespace {

// Each thread draws from its own generator, seeded once from the system's
// entropy and the clock.
std::mt19937& Gerador() {
    // The initialiser runs at the first call in each thread. No lock is needed as long as the
    // returned reference stays in the thread that asked for it.
    thread_local std::mt19937 gerador = [] {
        std::random_device dispositivo;
        std::seed_seq semente{dispositivo(), dispositivo(),
                              static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
        return std::mt19937(semente);
    }();
    return gerador;
}

// A double written in fixed notation from its 15 significant digits.
std::string TextoFixo(double pValor) {
    // Fixed notation of a very small or very large double takes over 300 characters, which 512
    // bytes still hold.
    char buffer[512];
    // Going through 15 digits drops the binary noise: 0.1 + 0.2 is stored as 0.30000000000000004,
    // is read back here as 0.3 and comes out as "0.3".
    auto escrito = std::to_chars(buffer, buffer + sizeof buffer, pValor, std::chars_format::general, 15);
    double quinze = 0;
    std::from_chars(buffer, escrito.ptr, quinze);
    escrito = std::to_chars(buffer, buffer + sizeof buffer, quinze, std::chars_format::fixed);
    return std::string(buffer, escrito.ptr);
}

}  // namespace

std::string TFuncoesCodigos::Base26(int64_t pId) {
    std::string saida;
    // There is no zero digit, so n - 1 maps 1-26 to A-Z. For 28, 27 % 26 = 1 gives 'B', then n =
    // 27 / 26 = 1 gives 'A' in front: "AB".
    for (int64_t n = pId; n > 0; n = (n - 1) / 26) saida.insert(saida.begin(), static_cast<char>('A' + (n - 1) % 26));
    return saida;
}

std::string TFuncoesCodigos::Base36(int64_t pNumero, int32_t pQuantidadeCasas) {
    static constexpr char Digitos[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const size_t casas = pQuantidadeCasas > 0 ? static_cast<size_t>(pQuantidadeCasas) : 0;
    std::string saida(casas, '0');
    int64_t resto = pNumero;
    // Fills from the right. What is left in resto afterwards did not fit: with 2 places 1295 gives
    // "ZZ" and leaves 0, while 1296 leaves 1 and raises below. The test must therefore follow the
    // loop.
    for (size_t i = casas; i > 0 && resto > 0; --i, resto /= 36) saida[i - 1] = Digitos[resto % 36];
    if (pNumero < 0 || resto > 0) throw Exception("Limite excedido.");
    return saida;
}

std::string TFuncoesCodigos::StrCrypt(const std::string& AString, const std::string& StrChave) {
    if (AString.empty() || StrChave.empty()) return AString;
    std::string saida = AString;
    for (size_t i = 0; i < saida.size(); ++i) {
        const char chave = StrChave[i % StrChave.size()];
        // 'A' (65) with key 'B' (66) becomes 3, and 3 with 66 is 65 again. A byte equal to its key
        // byte is skipped in both passes, so it also survives the round trip.
        if (saida[i] != chave) saida[i] = static_cast<char>(saida[i] ^ chave);
    }
    return saida;
}

std::string TFuncoesCodigos::Descripta(const std::string& pString, uint16_t pTamanho) {
    return TCriptografia::DecriptaASCII(pString, pTamanho);
}

std::string TFuncoesCodigos::FormataCNPJCPF(const std::string& pCNPJCPF) {
    const std::string digitos = TFuncoesTexto::SoNumero(pCNPJCPF);
    // Eleven digits still take the shorter layout: "12345678901" gives "123.456.789-01".
    const std::string_view layout = digitos.size() < 12 ? "999.999.999-99" : "99.999.999/9999-99";
    std::string saida;
    size_t proximo = 0;
    for (const char c : layout) {
        if (c != '9') saida += c;
        else saida += proximo < digitos.size() ? digitos[proximo++] : ' ';
    }
    return saida;
}

std::string TFuncoesCodigos::MontaMascara(int32_t pTamanho, int32_t pDecimais) {
    const int32_t decimais = std::max(pDecimais, 0);
    // The 2 stands for the "0." that follows the "#"s. For 8, 2 that leaves 4, giving "####0.00"
    // before the separators go in.
    const int32_t cerquilhas = std::max(pTamanho - decimais - 2, 0);
    std::string mascara = std::string(static_cast<size_t>(cerquilhas), '#') + "0." +
                          std::string(static_cast<size_t>(decimais), '0');
    const size_t ponto = mascara.find('.');
    // The test keeps the unsigned ponto - 4 from wrapping. "####0.00" has its point at 5, so the
    // comma lands at 1: "#,##0.00".
    if (ponto >= 4) {
        size_t separador = ponto - 4;
        mascara[separador] = ',';
        // From 5 on, the next comma still has a character to its left.
        while (separador >= 5) {
            separador -= 4;
            mascara[separador] = ',';
        }
    }
    // Also turns the "0" of a narrow mask into "#": 4, 2 gives "#.00".
    if (mascara[0] != ',') mascara[0] = '#';
    return mascara;
}

double TFuncoesCodigos::Trunc(double pValor, int32_t pDecimais) {
    if (!std::isfinite(pValor)) return 0;
    std::string texto = TextoFixo(pValor);
    const size_t ponto = texto.find('.');
    const size_t decimais = pDecimais > 0 ? static_cast<size_t>(pDecimais) : 0;
    // Cutting the text avoids the error of scaling: 1.15 * 100 is 114.99999999999999 in a double
    // and would cut to 1.14. With 0 decimals the point itself remains and is dropped on the next
    // line.
    if (ponto != std::string::npos) texto.resize(std::min(texto.size(), ponto + 1 + decimais));
    if (!texto.empty() && texto.back() == '.') texto.pop_back();
    double valor = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    return valor;
}

double TFuncoesCodigos::DivisaoSegura(double pDividendo, double pDivisor) {
    if (pDivisor == 0) return 0;
    const double resultado = pDividendo / pDivisor;
    // A quotient can overflow, as 1e308 / 0.1 does, or be NaN when an operand is.
    return std::isfinite(resultado) ? resultado : 0;
}

std::string TFuncoesCodigos::geraCodigoAleatorio() {
    int numeros[10];
    std::iota(std::begin(numeros), std::end(numeros), 1);
    auto& gerador = Gerador();
    // Fisher-Yates shuffle: position i swaps with one from 0 to i, itself included. Leaving i out
    // of the range would make some orders impossible.
    for (int i = 9; i > 0; --i) std::swap(numeros[i], numeros[std::uniform_int_distribution<int>(0, i)(gerador)]);
    std::string saida;
    for (const int n : numeros) saida += std::to_string(n);
    return saida;
}

std::string TFuncoesCodigos::GeraStringHash(int32_t pTamanho, int32_t pTipo) {
    static constexpr std::string_view Alfabetos[] = {
        "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
        "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "1234567890abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
        "1234567890",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "abcdefghijklmnopqrstuvwxyz",
    };
    // Must come before the table is indexed with pTipo.
    if (pTipo < 0 || pTipo >= static_cast<int32_t>(std::size(Alfabetos)) || pTamanho <= 0) return {};
    const std::string_view alfabeto = Alfabetos[pTipo];
    // Both bounds are inclusive, hence size() - 1.
    std::uniform_int_distribution<size_t> sorteio(0, alfabeto.size() - 1);
    auto& gerador = Gerador();
    std::string saida;
    for (int32_t i = 0; i < pTamanho; ++i) saida += alfabeto[sorteio(gerador)];
    return saida;
}

}  // namespace tv
