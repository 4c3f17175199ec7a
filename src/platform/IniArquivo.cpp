/*
 * Reads and rewrites INI files as lists of lines that carry both their raw bytes and their decoded
 * meaning. A read loads the whole file through LeLinhas, which has Interpreta classify each line,
 * and Procura then finds the section and key. A write takes the same path under a process-wide
 * lock, changes or inserts a line and joins the raw bytes into the text that replaces the file.
 * Nothing is cached between calls.
 */
#include "platform/IniArquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/GravacaoAtomica.h"
#include "platform/Texto.h"
#include "platform/TextoWin1252.h"

namespace tv {

namespace {

constexpr std::string_view MarcaUtf8 = "\xEF\xBB\xBF";

// The result is a view into pTexto, so the caller's text must outlive it; a text of blanks alone
// gives an empty view.
std::string_view AparaEspacos(std::string_view pTexto) {
    const size_t inicio = pTexto.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) return {};
    return pTexto.substr(inicio, pTexto.find_last_not_of(" \t") - inicio + 1);
}

// One line of the file as it stands, and what it means.
struct Linha {
    std::string bruta;  // the bytes, without the line end
    std::string fim;    // "\r\n", "\n", or "" for a last line without one
    enum class Tipo { Outra, Secao, Valor } tipo = Tipo::Outra;
    std::string nome;   // section name or key, decoded and trimmed
    std::string valor;  // decoded, trimmed, quotes removed
};

// Fills tipo, nome and valor from bruta. A line that is blank, a comment or without a usable key
// returns early and stays Outra, which Procura skips.
void Interpreta(Linha& pLinha, bool pPrimeira) {
    std::string_view bytes = pLinha.bruta;
    // The mark is dropped from the local view only; bruta keeps it, so a rewrite of the file puts
    // it back.
    if (pPrimeira && bytes.substr(0, MarcaUtf8.size()) == MarcaUtf8) bytes.remove_prefix(MarcaUtf8.size());
    // The views linha, chave and valor below point into this string, so it must live until their
    // text is copied into pLinha.
    const std::string texto = Utf8Valido(bytes) ? std::string(bytes) : Win1252ParaUtf8(bytes);
    const std::string_view linha = AparaEspacos(texto);
    if (linha.empty() || linha.front() == ';') return;
    if (linha.front() == '[') {
        const size_t fecha = linha.find(']');
        pLinha.tipo = Linha::Tipo::Secao;
        // For "[abc]" fecha is 4 and the count 3. Without a "]" the count is npos, so the rest of
        // the line is the name.
        pLinha.nome = std::string(AparaEspacos(linha.substr(1, fecha == std::string_view::npos ? fecha : fecha - 1)));
        return;
    }
    const size_t igual = linha.find('=');
    if (igual == std::string_view::npos) return;
    const std::string_view chave = AparaEspacos(linha.substr(0, igual));
    if (chave.empty()) return;
    std::string_view valor = AparaEspacos(linha.substr(igual + 1));
    // The size test keeps a lone quote from counting as a pair. Blanks inside the quotes survive,
    // since trimming came before.
    if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front())
        valor = valor.substr(1, valor.size() - 2);
    pLinha.tipo = Linha::Tipo::Valor;
    pLinha.nome = std::string(chave);
    pLinha.valor = std::string(valor);
}

std::vector<Linha> LeLinhas(const std::string& pArquivo) {
    std::vector<Linha> linhas;
    // Only a regular file is read, and a FIFO at the path never holds the read.
    TArquivoRegular arquivo = AbreArquivoRegular(pArquivo, O_RDONLY);
    if (!arquivo.Aberto()) {
        // Only a missing file counts as empty. Any other failure throws, so that WriteString can't
        // take an unreadable file for an empty one and replace its content with a single value.
        if (arquivo.Erro == ENOENT) return linhas;
        throw EInOutError("Não foi possível ler o arquivo INI \"" + pArquivo + "\": " + arquivo.Motivo());
    }
    std::string conteudo;
    if (!arquivo.Arquivo.LeTudo(conteudo))
        throw EInOutError("Não foi possível ler o arquivo INI \"" + pArquivo + "\": " + ErroDoSistema());
    size_t inicio = 0;
    while (inicio < conteudo.size()) {
        const size_t quebra = conteudo.find('\n', inicio);
        Linha linha;
        if (quebra == std::string::npos) {
            linha.bruta = conteudo.substr(inicio);
            inicio = conteudo.size();
        } else {
            // The test against inicio keeps the look-back inside this line. In "a=1\r\nb=2" quebra
            // is 4 and the byte before it a CR, so bruta gets 3 bytes.
            const bool cr = quebra > inicio && conteudo[quebra - 1] == '\r';
            linha.bruta = conteudo.substr(inicio, quebra - inicio - (cr ? 1 : 0));
            linha.fim = cr ? "\r\n" : "\n";
            inicio = quebra + 1;
        }
        Interpreta(linha, linhas.empty());
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

// Where a section and a key stand: the header's index (none when the section
// is absent), the key's index (none when absent) and the index after which a
// new key of that section goes.
struct Posicao {
    std::optional<size_t> secao;
    std::optional<size_t> chave;
    size_t ultimaDaSecao = 0;
};

Posicao Procura(const std::vector<Linha>& pLinhas, std::string_view pSecao, std::string_view pChave) {
    Posicao posicao;
    for (size_t i = 0; i < pLinhas.size(); ++i) {
        const Linha& linha = pLinhas[i];
        if (linha.tipo == Linha::Tipo::Secao) {
            if (posicao.secao) break;  // the end of the first matching section
            if (IguaisSemCaixa(linha.nome, pSecao)) posicao.secao = posicao.ultimaDaSecao = i;
        } else if (posicao.secao && linha.tipo == Linha::Tipo::Valor) {
            // Only value lines move this on, so a new key goes before the blank lines and comments
            // that close a section: with the header at 0, a value at 1 and a blank line at 2, the
            // key is inserted at 2.
            posicao.ultimaDaSecao = i;
            if (!posicao.chave && !pChave.empty() && IguaisSemCaixa(linha.nome, pChave)) posicao.chave = i;
        }
    }
    return posicao;
}

std::mutex& TravaEscritores() {
    // Allocated once and never destroyed, so it stays usable while static objects are destroyed at
    // exit.
    static auto* trava = new std::mutex;
    return *trava;
}

void ExigeSemQuebra(std::string_view pTexto, const char* pOque) {
    if (pTexto.find_first_of("\r\n") != std::string_view::npos)
        throw Exception(std::string(pOque) + " do arquivo INI não pode conter quebra de linha.");
}

}  // namespace

TIniFile::TIniFile(std::string pFileName) : vFileName(std::move(pFileName)) {}

std::string TIniFile::ReadString(const std::string& pSection, const std::string& pIdent,
                                 const std::string& pDefault) const {
    const std::vector<Linha> linhas = LeLinhas(vFileName);
    const Posicao posicao = Procura(linhas, AparaEspacos(pSection), AparaEspacos(pIdent));
    return posicao.chave ? linhas[*posicao.chave].valor : pDefault;
}

void TIniFile::WriteString(const std::string& pSection, const std::string& pIdent, const std::string& pValue) {
    const std::string_view secao = AparaEspacos(pSection);
    const std::string_view chave = AparaEspacos(pIdent);
    ExigeSemQuebra(secao, "A seção");
    ExigeSemQuebra(chave, "A chave");
    ExigeSemQuebra(pValue, "O valor");
    if (secao.empty() || secao.find(']') != std::string_view::npos)
        throw Exception("Nome de seção inválido para o arquivo INI: \"" + std::string(secao) + "\".");
    // A key starting with ";" or "[" would be read back as a comment or a section header, and one
    // with "=" would be cut at it.
    if (chave.empty() || chave.find('=') != std::string_view::npos || chave.front() == ';' || chave.front() == '[')
        throw Exception("Nome de chave inválido para o arquivo INI: \"" + std::string(chave) + "\".");
    // Interpreta decodes a line that is not valid UTF-8 as WIN1252, so stray bytes would come back
    // as other characters.
    if (!Utf8Valido(secao) || !Utf8Valido(chave) || !Utf8Valido(pValue))
        throw Exception("O texto a gravar no arquivo INI não é UTF-8 válido.");

    // Held from the read to the replacement: two writers that both read the old file would
    // otherwise each write it back, and the later one would undo the other's change.
    std::lock_guard<std::mutex> guarda(TravaEscritores());
    // A link is followed: the file it names is the one replaced.
    std::string destino;
    if (const int falha = DestinoDeGravacao(vFileName, destino))
        throw EInOutError("Não foi possível gravar o arquivo INI \"" + vFileName + "\": " + DescricaoErro(falha));
    std::vector<Linha> linhas = LeLinhas(destino);
    const std::string fim = !linhas.empty() && !linhas.front().fim.empty() ? linhas.front().fim : "\n";
    const Posicao posicao = Procura(linhas, secao, chave);
    if (posicao.chave) {
        Linha& linha = linhas[*posicao.chave];
        // The first line keeps a byte-order mark it had.
        const bool marca = *posicao.chave == 0 && std::string_view(linha.bruta).substr(0, MarcaUtf8.size()) == MarcaUtf8;
        // Only bruta and fim reach the file, so valor can stay stale here. nome is already
        // decoded, which turns a WIN1252 line into UTF-8.
        linha.bruta = (marca ? std::string(MarcaUtf8) : std::string()) + linha.nome + "=" + pValue;
    } else {
        Linha nova;
        nova.bruta = std::string(chave) + "=" + pValue;
        nova.fim = fim;
        if (posicao.secao) {
            linhas.insert(linhas.begin() + static_cast<std::ptrdiff_t>(posicao.ultimaDaSecao) + 1, std::move(nova));
        } else {
            if (!linhas.empty() && linhas.back().fim.empty()) linhas.back().fim = fim;
            Linha cabecalho;
            cabecalho.bruta = "[" + std::string(secao) + "]";
            cabecalho.fim = fim;
            linhas.push_back(std::move(cabecalho));
            linhas.push_back(std::move(nova));
        }
    }
    // A value line in the middle of the file that had no line end (the last
    // line, now followed by an inserted one) gets one.
    for (size_t i = 0; i + 1 < linhas.size(); ++i)
        if (linhas[i].fim.empty()) linhas[i].fim = fim;

    std::string conteudo;
    for (const Linha& linha : linhas) conteudo += linha.bruta + linha.fim;
    struct stat info {};
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    const mode_t modo = ::stat(destino.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0600;
    if (const int falha = GravaArquivoAtomicamente(destino, conteudo, modo))
        throw EInOutError("Não foi possível gravar o arquivo INI \"" + vFileName + "\": " + DescricaoErro(falha));
}

int32_t TIniFile::ReadInteger(const std::string& pSection, const std::string& pIdent, int32_t pDefault) const {
    // The text is kept for as long as the view into it is read.
    const std::string lido = ReadString(pSection, pIdent, "");
    std::string_view texto = lido;
    bool negativo = false;
    if (!texto.empty() && (texto.front() == '-' || texto.front() == '+')) {
        negativo = texto.front() == '-';
        texto.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" or "$" has no digits: it stays decimal here, and the loop below refuses its "x"
    // or "$".
    if (texto.size() > 2 && texto[0] == '0' && (texto[1] == 'x' || texto[1] == 'X')) {
        base = 16;
        texto.remove_prefix(2);
    } else if (texto.size() > 1 && texto[0] == '$') {
        base = 16;
        texto.remove_prefix(1);
    }
    if (texto.empty()) return pDefault;
    uint64_t valor = 0;
    for (const char c : texto) {
        int digito;
        if (c >= '0' && c <= '9')
            digito = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digito = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digito = c - 'A' + 10;
        else
            return pDefault;
        valor = valor * static_cast<uint64_t>(base) + static_cast<uint64_t>(digito);
        // Checked after each digit, so valor fits in 32 bits before the next multiplication and
        // the 64-bit sum can't overflow.
        if (valor > 0xFFFFFFFFull) return pDefault;
    }
    if (base == 16) {
        // Eight hexadecimal digits are the 32 bits themselves: $FFFFFFFF is -1.
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(valor));
        // Negated as unsigned, where wrapping is defined: "-$10" gives -16, and "-$80000000" gives
        // the same bits back.
        return negativo ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not. The
    // negation below runs in 64 bits because 2147483648 doesn't fit in int32_t.
    if (negativo ? valor > 2147483648ull : valor > 2147483647ull) return pDefault;
    return negativo ? static_cast<int32_t>(-static_cast<int64_t>(valor)) : static_cast<int32_t>(valor);
}

void TIniFile::WriteInteger(const std::string& pSection, const std::string& pIdent, int32_t pValue) {
    WriteString(pSection, pIdent, std::to_string(pValue));
}

bool TIniFile::SectionExists(const std::string& pSection) const {
    return Procura(LeLinhas(vFileName), AparaEspacos(pSection), "").secao.has_value();
}

bool TIniFile::ValueExists(const std::string& pSection, const std::string& pIdent) const {
    return Procura(LeLinhas(vFileName), AparaEspacos(pSection), AparaEspacos(pIdent)).chave.has_value();
}

}  // namespace tv
