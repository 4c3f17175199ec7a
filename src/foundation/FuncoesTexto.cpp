/*
 * Pads, cuts, searches and filters UTF-8 texts, keeping nothing between calls. Where characters
 * are counted, the text is converted to UTF-32, cut there and converted back, so that no
 * multi-byte character is split. Searches for substrings, blanks and digits work directly on the
 * bytes, since an ASCII byte never occurs inside a multi-byte UTF-8 character. Sizes arrive signed
 * and pass through one helper that turns negative ones into 0 before they are used as lengths.
 */
#include "foundation/FuncoesTexto.h"

#include <charconv>
#include <string_view>

#include "platform/Texto.h"

namespace tv {

namespace {

// A plain cast would turn -1 into an enormous length.
size_t Tamanho(int32_t pTamanho) { return pTamanho > 0 ? static_cast<size_t>(pTamanho) : 0; }

std::u32string Direita(const std::u32string& pTexto, size_t pQuantidade) {
    return pTexto.size() > pQuantidade ? pTexto.substr(pTexto.size() - pQuantidade) : pTexto;
}

}  // namespace

std::string TFuncoesTexto::PadL(const std::string& pString, int32_t pTamanho) {
    const size_t tamanho = Tamanho(pTamanho);
    const std::u32string texto = Direita(Utf8ParaUtf32(pString), tamanho);
    // Direita returns at most tamanho characters, so the subtraction cannot wrap: "abc" with 5
    // gets two blanks, "abcdef" with 3 gives "def" and none.
    return std::string(tamanho - texto.size(), ' ') + Utf32ParaUtf8(texto);
}

std::string TFuncoesTexto::PadR(const std::string& pString, int32_t pTamanho) {
    const size_t tamanho = Tamanho(pTamanho);
    // Trimming follows the cut, so leading blanks use up places: "  abcd" with 4 is cut to "  ab",
    // trimmed to "ab" and padded to "ab  ".
    const std::string inicio = Apara(Utf32ParaUtf8(Utf8ParaUtf32(pString).substr(0, tamanho)));
    const size_t caracteres = Utf8ParaUtf32(inicio).size();
    return inicio + std::string(tamanho - caracteres, ' ');
}

std::string TFuncoesTexto::PadC(const std::string& pString, int32_t pTamanho) {
    const size_t tamanho = Tamanho(pTamanho);
    std::u32string texto = Utf8ParaUtf32(pString);
    while (texto.size() < tamanho) texto = U" " + texto + U" ";
    // Each round adds two blanks and can overshoot by one; the cut takes the extra one off the
    // right.
    return Utf32ParaUtf8(texto.substr(0, tamanho));
}

std::string TFuncoesTexto::RetornaEspaco(int32_t pTamanho) { return std::string(Tamanho(pTamanho), ' '); }

std::string TFuncoesTexto::CopyRight(const std::string& pString, int32_t pQuantidade) {
    return Utf32ParaUtf8(Direita(Utf8ParaUtf32(pString), Tamanho(pQuantidade)));
}

std::string TFuncoesTexto::ReduzTamanhoPatchFile(const std::string& pCaminho, int32_t pTamanho) {
    const std::u32string caminho = Utf8ParaUtf32(pCaminho);
    // Computed in 64 bits because pTamanho + 3 could overflow an int32_t.
    if (static_cast<int64_t>(pTamanho) + 3 >= static_cast<int64_t>(caminho.size())) return pCaminho;
    const size_t barra = caminho.find_last_of(U'/');
    const std::u32string pasta = barra == std::u32string::npos ? U"" : caminho.substr(0, barra + 1);
    const std::u32string nome = barra == std::u32string::npos ? caminho : caminho.substr(barra + 1);
    const std::u32string reticencias = U"../";
    // "/dados/backup/arquivo.zip" with 20 keeps 20 - 3 - 11 = 6 folder characters and gives
    // "/dados../arquivo.zip". The count is signed because a long name makes it negative: with 5 it
    // is -9, the folder goes entirely and the whole name stays, giving "../arquivo.zip".
    const int64_t manter = static_cast<int64_t>(pTamanho) - static_cast<int64_t>(reticencias.size() + nome.size());
    return Utf32ParaUtf8(pasta.substr(0, manter > 0 ? static_cast<size_t>(manter) : 0) + reticencias + nome);
}

std::string TFuncoesTexto::AdicionaQuebraLinha(const std::string& pTexto, int32_t pTamanhoLinha) {
    if (pTamanhoLinha < 1) return pTexto;
    const std::u32string texto = Utf8ParaUtf32(pTexto);
    std::u32string saida;
    for (size_t i = 0; i < texto.size(); ++i) {
        saida += texto[i];
        if ((i + 1) % static_cast<size_t>(pTamanhoLinha) == 0) saida += U"\r\n";
    }
    return Utf32ParaUtf8(saida);
}

std::string TFuncoesTexto::EliminaEspacoDuplo(const std::string& pTexto) {
    std::string saida;
    bool anteriorBranco = true;  // drops the leading blanks
    for (const char c : pTexto) {
        if (c == ' ' && anteriorBranco) continue;
        saida += c;
        anteriorBranco = c == ' ';
    }
    return saida;
}

std::string TFuncoesTexto::Troca(const std::string& pString, const std::string& pAnterior, const std::string& pNovo) {
    // An empty search text is found at every position without moving forward, so the loop below
    // would never end.
    if (pAnterior.empty()) return pString;
    std::string saida;
    size_t inicio = 0;
    // The search resumes after the match in the original text, never in the inserted one.
    // Replacing "a" by "aa" therefore ends, and "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t achado; (achado = pString.find(pAnterior, inicio)) != std::string::npos;
         inicio = achado + pAnterior.size())
        saida.append(pString, inicio, achado - inicio).append(pNovo);
    return saida.append(pString, inicio, std::string::npos);
}

int32_t TFuncoesTexto::PosLast(const std::string& SubStr, const std::string& S) {
    if (SubStr.empty()) return 0;
    const size_t achado = S.rfind(SubStr);
    return achado == std::string::npos ? 0 : static_cast<int32_t>(achado + 1);
}

std::string TFuncoesTexto::RetornarConteudoEntre(const std::string& Frase, const std::string& Inicio,
                                                 const std::string& Fim, bool IncluiInicioFim) {
    const size_t comeco = Frase.find(Inicio);
    if (comeco == std::string::npos) return {};
    // The end marker is sought after the start marker, so both may be the same: "|x|" between "|"
    // and "|" gives "x".
    const size_t depois = comeco + Inicio.size();
    const size_t fim = Frase.find(Fim, depois);
    if (fim == std::string::npos) return {};
    return IncluiInicioFim ? Frase.substr(comeco, fim + Fim.size() - comeco) : Frase.substr(depois, fim - depois);
}

std::string TFuncoesTexto::SoNumero(const std::string& pValor) {
    std::string saida;
    for (const char c : pValor)
        if (c >= '0' && c <= '9') saida += c;
    return saida;
}

bool TFuncoesTexto::isNumero(const std::string& pValor) {
    for (const char c : pValor)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TFuncoesTexto::RetiraZeroAEsquerda(const std::string& pNumero) {
    std::string_view texto = pNumero;
    // from_chars accepts a leading "-" but no "+", so one "+" is removed first.
    if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
    if (texto.empty() || texto.front() == '+') return {};
    int32_t valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // The number must fit and use up the whole text: "007" gives "7", while "12a" and "2147483648"
    // give an empty text.
    if (erro != std::errc() || fim != texto.data() + texto.size()) return {};
    return std::to_string(valor);
}

int32_t TFuncoesTexto::CharToInt(char pCaractere) { return static_cast<unsigned char>(pCaractere) - 48; }

char TFuncoesTexto::IntToChar(int8_t pNumero) { return static_cast<char>(pNumero + 48); }

std::string TFuncoesTexto::AsciiToHex(const std::string& pBinaryString) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string saida;
    saida.reserve(pBinaryString.size() * 2);
    // The bytes are read as unsigned because a negative char would index outside Hex; "J", code
    // 0x4A, gives "4A".
    for (const unsigned char c : pBinaryString) {
        saida += Hex[c >> 4];
        saida += Hex[c & 15];
    }
    return saida;
}

std::string TFuncoesTexto::StrToAnsiChar(const std::string& pTexto) { return pTexto; }

}  // namespace tv
