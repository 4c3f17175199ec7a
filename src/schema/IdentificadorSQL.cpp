/*
 * Checks names against the identifier form and builds quoted text, so that callers can place both
 * in SQL. IdentificadorValido holds the one test; the Exige functions return a copy of what passed
 * it or throw. JuntaNomes checks nothing that it joins.
 */
#include "schema/IdentificadorSQL.h"

#include "platform/Texto.h"

namespace tv {

namespace {

// Explicit ASCII ranges keep the locale out of the test, so the bytes of an accented letter are
// refused.
bool Letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Digito(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void NomeInvalido(std::string_view pNome) {
    throw EIdentificadorSQL("Nome inválido para o banco de dados: \"" + std::string(pNome) + "\".");
}

}  // namespace

bool IdentificadorValido(std::string_view pNome) {
    // The empty test comes first because front() on an empty view is undefined.
    if (pNome.empty() || pNome.size() > TamanhoMaximoIdentificador || !Letra(pNome.front())) return false;
    for (const char c : pNome)
        if (!Letra(c) && !Digito(c) && c != '_' && c != '$') return false;
    return true;
}

std::string ExigeIdentificador(std::string_view pNome) {
    if (!IdentificadorValido(pNome)) NomeInvalido(pNome);
    return std::string(pNome);
}

std::string ExigeIdentificadorMaiusculo(std::string_view pNome) { return Maiusculas(ExigeIdentificador(pNome)); }

std::vector<std::string> ExigeListaIdentificadores(std::string_view pLista) {
    std::vector<std::string> nomes;
    // Without this return a blank list would reach the loop as one empty name and raise.
    if (Apara(pLista).empty()) return nomes;
    std::size_t inicio = 0;
    while (true) {
        // For "A, B" the comma at 1 gives "A"; the search restarts at 2, finds none, and " B"
        // trimmed to "B" ends the loop.
        const std::size_t virgula = pLista.find(',', inicio);
        const std::string nome =
            Apara(pLista.substr(inicio, virgula == std::string_view::npos ? std::string_view::npos : virgula - inicio));
        nomes.push_back(ExigeIdentificador(nome));
        if (virgula == std::string_view::npos) break;
        inicio = virgula + 1;
    }
    return nomes;
}

std::string LiteralSQL(std::string_view pTexto) {
    std::string literal = "'";
    for (const char c : pTexto) {
        if (c == '\0') throw EIdentificadorSQL("Texto com caractere nulo não pode ir ao banco de dados.");
        literal += c;
        if (c == '\'') literal += '\'';
    }
    literal += '\'';
    return literal;
}

std::string JuntaNomes(const std::vector<std::string>& pNomes, std::string_view pSeparador) {
    std::string texto;
    for (std::size_t i = 0; i < pNomes.size(); ++i) {
        if (i > 0) texto += pSeparador;
        texto += pNomes[i];
    }
    return texto;
}

}  // namespace tv
