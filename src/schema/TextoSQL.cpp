#include "schema/TextoSQL.h"

namespace tv {

namespace {

bool Letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Digito(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void Invalido(std::string_view pNome) {
    throw EIdentificadorInvalido("Identificador inválido: \"" + std::string(pNome) + "\"");
}

}  // namespace

bool IdentificadorValido(std::string_view pNome) {
    if (pNome.empty() || pNome.size() > 31 || !Letra(pNome.front())) return false;
    for (const char c : pNome)
        if (!Letra(c) && !Digito(c) && c != '_' && c != '$') return false;
    return true;
}

void ExigeIdentificador(std::string_view pNome) {
    if (!IdentificadorValido(pNome)) Invalido(pNome);
}

void ExigeListaIdentificadores(std::string_view pLista) {
    const auto nomes = SeparaLista(pLista);
    if (nomes.empty()) Invalido(pLista);
    for (const auto& nome : nomes) ExigeIdentificador(nome);
}

void ExigeExpressaoColunas(std::string_view pExpressao) {
    std::size_t inicio = 0;
    while (true) {
        const std::size_t fim = pExpressao.find("||", inicio);
        ExigeIdentificador(Apara(pExpressao.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio)));
        if (fim == std::string_view::npos) return;
        inicio = fim + 2;
    }
}

void ExigeTipoSQL(std::string_view pTipo) {
    for (const char c : pTipo)
        if (!Letra(c) && !Digito(c) && c != '_' && c != ' ' && c != '(' && c != ')' && c != ',')
            throw EIdentificadorInvalido("Tipo de dado inválido: \"" + std::string(pTipo) + "\"");
}

std::string QuotedStr(std::string_view pValor) {
    std::string texto = "'";
    for (const char c : pValor) {
        if (c == '\'') texto += '\'';
        texto += c;
    }
    return texto + "'";
}

std::string Apara(std::string_view pTexto) {
    std::size_t inicio = 0, fim = pTexto.size();
    while (inicio < fim && static_cast<unsigned char>(pTexto[inicio]) <= ' ') ++inicio;
    while (fim > inicio && static_cast<unsigned char>(pTexto[fim - 1]) <= ' ') --fim;
    return std::string(pTexto.substr(inicio, fim - inicio));
}

std::string MaiusculasSQL(std::string_view pTexto) {
    std::string texto(pTexto);
    for (char& c : texto)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return texto;
}

std::vector<std::string> SeparaLista(std::string_view pTexto, char pSeparador) {
    std::vector<std::string> pecas;
    if (pTexto.empty()) return pecas;
    std::size_t inicio = 0;
    while (true) {
        const std::size_t fim = pTexto.find(pSeparador, inicio);
        pecas.push_back(Apara(pTexto.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio)));
        if (fim == std::string_view::npos) return pecas;
        inicio = fim + 1;
    }
}

}  // namespace tv
