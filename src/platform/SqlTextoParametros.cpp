/*
 * Separates SQL text into parameter names and everything else, then rebuilds the text or lists the
 * names. Percorre makes one pass from left to right, letting TrechoSemParametros measure a
 * literal, quoted identifier or comment to jump over before it looks for a parameter. Its callback
 * gets either text or a name, with the other argument empty, and the public functions differ only
 * in what they do with each. The pieces are views into the caller's SQL, so names are copied in
 * upper case before they are kept or passed on.
 */
#include "platform/SqlTextoParametros.h"

#include <algorithm>
#include <cctype>

#include "platform/Texto.h"

namespace tv {

namespace {

// The cast matters because the cctype functions are undefined for a negative char, which is what a
// UTF-8 byte can be.
bool InicioDeNome(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ParteDeNome(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

char FechamentoQ(char pAbertura) {
    switch (pAbertura) {
        case '(': return ')';
        case '[': return ']';
        case '{': return '}';
        case '<': return '>';
        default: return pAbertura;
    }
}

// Length of the piece of text at pInicio that can hold no parameter (a
// literal, a quoted identifier or a comment), or 0 when none starts there.
// An unterminated piece runs to the end of the text.
std::size_t TrechoSemParametros(std::string_view s, std::size_t pInicio) {
    const std::size_t n = s.size();
    const char c = s[pInicio];
    std::size_t fim = std::string_view::npos;
    if (c == '\'' || c == '"') {
        // A doubled quote inside is just two adjacent pieces.
        fim = s.find(c, pInicio + 1);
        // Moves past the closing quote, since fim is the position after the piece.
        if (fim != std::string_view::npos) ++fim;
    } else if ((c == 'q' || c == 'Q') && pInicio + 2 < n && s[pInicio + 1] == '\'' &&
               (pInicio == 0 || !ParteDeNome(s[pInicio - 1]))) {
        const char fecha = FechamentoQ(s[pInicio + 2]);
        // Only the delimiter followed by a quote closes the literal, so the inner quote of
        // q'{it's}' does not.
        for (std::size_t i = pInicio + 3; i + 1 < n; ++i)
            if (s[i] == fecha && s[i + 1] == '\'') {
                fim = i + 2;
                break;
            }
    } else if (c == '-' && pInicio + 1 < n && s[pInicio + 1] == '-') {
        // The newline stays outside the piece and is copied next as ordinary text.
        fim = s.find('\n', pInicio + 2);
    } else if (c == '/' && pInicio + 1 < n && s[pInicio + 1] == '*') {
        fim = s.find("*/", pInicio + 2);
        if (fim != std::string_view::npos) fim += 2;
    } else {
        return 0;
    }
    return (fim == std::string_view::npos ? n : fim) - pInicio;
}

template <class AoAchar>
void Percorre(std::string_view s, AoAchar pAoAchar) {
    std::size_t i = 0;
    while (i < s.size()) {
        // A piece that starts here is at least one character long, so 0 can only mean none and the
        // loop always advances.
        if (const std::size_t trecho = TrechoSemParametros(s, i)) {
            pAoAchar(s.substr(i, trecho), std::string_view());
            i += trecho;
        } else if (s[i] == ':' && i + 1 < s.size() && InicioDeNome(s[i + 1])) {
            std::size_t fim = i + 2;
            while (fim < s.size() && ParteDeNome(s[fim])) ++fim;
            // The name goes out without its colon: in "a=:id" i is 2, fim is 5 and the name is the
            // 2 characters from 3.
            pAoAchar(std::string_view(), s.substr(i + 1, fim - i - 1));
            i = fim;
        } else {
            pAoAchar(s.substr(i, 1), std::string_view());
            ++i;
        }
    }
}

}  // namespace

TSqlPosicional ParametrosPosicionais(std::string_view pSQL) {
    TSqlPosicional resultado;
    resultado.Texto.reserve(pSQL.size());
    Percorre(pSQL, [&](std::string_view pTexto, std::string_view pNome) {
        if (pNome.empty()) {
            resultado.Texto.append(pTexto);
        } else {
            resultado.Texto.push_back('?');
            resultado.Nomes.push_back(MaiusculasAscii(pNome));
        }
    });
    return resultado;
}

std::string TrocaParametros(std::string_view pSQL, const std::function<std::string(const std::string&)>& pTroca) {
    std::string resultado;
    resultado.reserve(pSQL.size());
    Percorre(pSQL, [&](std::string_view pTexto, std::string_view pNome) {
        if (pNome.empty())
            resultado.append(pTexto);
        else
            resultado += pTroca(MaiusculasAscii(pNome));
    });
    return resultado;
}

std::vector<std::string> NomesDosParametros(std::string_view pSQL) {
    std::vector<std::string> nomes;
    Percorre(pSQL, [&](std::string_view, std::string_view pNome) {
        if (pNome.empty()) return;
        std::string nome = MaiusculasAscii(pNome);
        // The name is already upper-case here, so ":id" and ":ID" count as one.
        if (std::find(nomes.begin(), nomes.end(), nome) == nomes.end()) nomes.push_back(std::move(nome));
    });
    return nomes;
}

}  // namespace tv
