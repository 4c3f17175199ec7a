/*
 * Checks pieces of SQL text and splits lists. The Exige functions return nothing and change
 * nothing: a normal return means the text passed, and the caller goes on using its own copy.
 */
#include "schema/TextoSQL.h"

namespace tv {

void ExigeListaNaoVazia(std::string_view pLista) {
    if (ExigeListaIdentificadores(pLista).empty())
        throw EIdentificadorSQL("Lista de nomes vazia para o banco de dados.");
}

void ExigeExpressaoColunas(std::string_view pExpressao) {
    std::size_t inicio = 0;
    while (true) {
        // In "A||B" the separator at 1 gives "A" and the search resumes at 3. An empty side, as in
        // "A||", fails ExigeIdentificador, and so does an empty expression.
        const std::size_t fim = pExpressao.find("||", inicio);
        ExigeIdentificador(Apara(pExpressao.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio)));
        if (fim == std::string_view::npos) return;
        inicio = fim + 2;
    }
}

void ExigeTipoSQL(std::string_view pTipo) {
    // An empty text passes; quotes, semicolons and hyphens do not.
    for (const char c : pTipo) {
        const bool permitido = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                               c == '_' || c == ' ' || c == '(' || c == ')' || c == ',';
        if (!permitido) throw EIdentificadorSQL("Tipo de dado inválido para o banco de dados: \"" + std::string(pTipo) + "\".");
    }
}

std::vector<std::string> SeparaLista(std::string_view pTexto, char pSeparador) {
    std::vector<std::string> pecas;
    // Tested before trimming: "" gives no piece, but a single blank gives one empty piece.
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
