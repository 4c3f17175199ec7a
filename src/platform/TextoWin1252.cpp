/*
 * Converts text between UTF-8 and WIN1252 through iconv, adding by hand the five codes that
 * WIN1252 leaves undefined. Conversor stops at the first input it cannot convert, and its callers
 * deal with that spot and resume after it. Utf8ParaWin1252 throws on what does not fit, whereas
 * the Ajusta functions put "?" in its place and still return UTF-8, so they belong before that
 * conversion. TextoMistoParaUtf8 reads text that mixes both encodings. Pure ASCII is the same in
 * both and is returned without opening a converter.
 */
#include "platform/TextoWin1252.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {

namespace {

bool SoAscii(std::string_view pTexto) {
    for (unsigned char c : pTexto)
        if (c >= 0x80) return false;
    return true;
}

// The five WIN1252 bytes without a character; Windows maps each to the
// control character of the same number.
bool Win1252Indefinido(char32_t pCodigo) {
    return pCodigo == 0x81 || pCodigo == 0x8D || pCodigo == 0x8F || pCodigo == 0x90 || pCodigo == 0x9D;
}

// Owns one iconv descriptor, opened and closed with the object; copying is disabled because two
// copies would close it twice.
class Conversor {
public:
    // The target comes before the source, as in iconv_open. When this throws, the destructor does
    // not run, so the invalid descriptor is never closed.
    Conversor(const char* pPara, const char* pDe) : vDescritor(iconv_open(pPara, pDe)) {
        if (vDescritor == reinterpret_cast<iconv_t>(-1))
            throw EConvertError(std::string("Conversão de texto indisponível: ") + pDe + " para " + pPara);
    }
    ~Conversor() { iconv_close(vDescritor); }
    Conversor(const Conversor&) = delete;
    Conversor& operator=(const Conversor&) = delete;

    // Converts as much as it can; returns false with errno set at the first
    // byte it cannot convert (pEntrada then points at it).
    bool Converte(std::string_view& pEntrada, std::string& pSaida) {
        char* entrada = const_cast<char*>(pEntrada.data());
        std::size_t restante = pEntrada.size();
        bool ok = true;
        while (restante > 0) {
            char buffer[4096];
            char* saida = buffer;
            std::size_t livre = sizeof buffer;
            const std::size_t r = iconv(vDescritor, &entrada, &restante, &saida, &livre);
            // Output is saved before the result is examined, because iconv may have converted many
            // characters before it stopped.
            pSaida.append(buffer, static_cast<std::size_t>(saida - buffer));
            // E2BIG only means that the buffer is full; the next turn goes on with an empty one.
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
                ok = false;
                break;
            }
        }
        pEntrada = std::string_view(entrada, restante);
        return ok;
    }

private:
    iconv_t vDescritor;
};

// pDigitos is a minimum width: 9 with 2 digits gives "09", while 0x1F600 with 4 still shows all
// five.
std::string Hex(std::uint32_t pValor, int pDigitos) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%0*X", pDigitos, pValor);
    return texto;
}

}  // namespace

std::string Utf8ParaWin1252(std::string_view pTexto) {
    if (SoAscii(pTexto)) return std::string(pTexto);
    Conversor conversor("WINDOWS-1252", "UTF-8");
    std::string resultado;
    resultado.reserve(pTexto.size());
    std::string_view restante = pTexto;
    // Each failure leaves restante at the offending bytes, and what came before is already in
    // resultado.
    while (!conversor.Converte(restante, resultado)) {
        char32_t codigo = 0;
        const std::size_t n = LeCaractereUtf8(restante, codigo);
        if (n == 0) {
            // A byte offset from 0 in the original text, which works because restante is still a
            // view into pTexto.
            const auto posicao = static_cast<std::size_t>(restante.data() - pTexto.data());
            throw EConvertError("Texto UTF-8 inválido: byte 0x" +
                                Hex(static_cast<unsigned char>(restante[0]), 2) + " na posição " +
                                std::to_string(posicao));
        }
        if (!Win1252Indefinido(codigo))
            throw EConvertError("O caractere U+" + Hex(static_cast<std::uint32_t>(codigo), 4) +
                                " não tem representação em WIN1252");
        // These codes equal their byte values, so U+0081 is written as byte 81 and the loop
        // resumes after its two UTF-8 bytes.
        resultado.push_back(static_cast<char>(codigo));
        restante.remove_prefix(n);
    }
    return resultado;
}

std::string AjustaParaWin1252(std::string_view pTexto) {
    if (SoAscii(pTexto)) return std::string(pTexto);
    // The characters that WIN1252 places at 80-9F; A0-FF are Latin-1's own.
    static constexpr char32_t Especiais[] = {
        0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D,
        0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E,
        0x0178};
    std::string resultado;
    resultado.reserve(pTexto.size());
    while (!pTexto.empty()) {
        char32_t codigo = 0;
        const std::size_t n = LeCaractereUtf8(pTexto, codigo);
        if (n == 0) {
            // Each invalid byte costs one "?", and decoding resumes at the following byte.
            resultado.push_back('?');
            pTexto.remove_prefix(1);
            continue;
        }
        // The undefined codes are kept because Utf8ParaWin1252 writes them itself. The other codes
        // from 0x80 to 0x9F become "?".
        bool cabe = codigo < 0x80 || (codigo >= 0xA0 && codigo <= 0xFF) || Win1252Indefinido(codigo);
        for (const char32_t especial : Especiais) cabe = cabe || codigo == especial;
        if (cabe)
            resultado.append(pTexto.substr(0, n));
        else
            resultado.push_back('?');
        pTexto.remove_prefix(n);
    }
    return resultado;
}

std::string AjustaParaColunaWin1252(std::string_view pTexto, std::size_t pCaracteres) {
    // The order matters: after the adjustment each character takes one byte in WIN1252, so a limit
    // of 10 characters is also 10 bytes there.
    return PrimeirosCaracteres(AjustaParaWin1252(pTexto), pCaracteres);
}

std::string Win1252ParaUtf8(std::string_view pTexto) {
    if (SoAscii(pTexto)) return std::string(pTexto);
    Conversor conversor("UTF-8", "WINDOWS-1252");
    std::string resultado;
    resultado.reserve(pTexto.size() + pTexto.size() / 2);
    std::string_view restante = pTexto;
    while (!conversor.Converte(restante, resultado)) {
        // Only the undefined bytes stop this conversion.
        AnexaUtf8(resultado, static_cast<unsigned char>(restante[0]));
        // Steps over the byte just written by hand; without this the conversion would stop at it
        // again.
        restante.remove_prefix(1);
    }
    return resultado;
}

std::string TextoMistoParaUtf8(std::string_view pTexto) {
    if (SoAscii(pTexto)) return std::string(pTexto);
    std::string resultado;
    resultado.reserve(pTexto.size() + pTexto.size() / 2);
    std::size_t inicioWin1252 = 0, i = 0;
    // Runs of WIN1252 bytes are converted together.
    const auto fechaWin1252 = [&] {
        // Uses the current i as the end of the run, so it must be called before i moves past the
        // UTF-8 sequence.
        if (i > inicioWin1252) resultado += Win1252ParaUtf8(pTexto.substr(inicioWin1252, i - inicioWin1252));
    };
    while (i < pTexto.size()) {
        char32_t codigo = 0;
        const std::size_t n = LeCaractereUtf8(pTexto.substr(i), codigo);
        // Only a valid sequence of several bytes counts as UTF-8; ASCII and invalid bytes extend
        // the run. In E9 20 C3 A9 the first two bytes are converted as WIN1252 and the last two
        // copied. A WIN1252 pair that happens to form valid UTF-8 is read as UTF-8.
        if (n >= 2) {
            fechaWin1252();
            resultado.append(pTexto.substr(i, n));
            i += n;
            inicioWin1252 = i;
        } else {
            ++i;
        }
    }
    // Converts the run that reaches the end of the text, which no later sequence closes.
    fechaWin1252();
    return resultado;
}

}  // namespace tv
