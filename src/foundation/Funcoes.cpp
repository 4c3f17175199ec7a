// TFuncoes: the instance, files and folders, versions and small values.
#include "foundation/Funcoes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <string_view>

#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "platform/Rede.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// Lines as a text list reads them: each ends at CR, LF or CR LF; text after
// the last line end is a last line.
std::vector<std::string_view> DivideLinhas(std::string_view pTexto) {
    std::vector<std::string_view> linhas;
    size_t inicio = 0;
    size_t i = 0;
    while (i < pTexto.size()) {
        const char c = pTexto[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        linhas.push_back(pTexto.substr(inicio, i - inicio));
        if (c == '\r' && i + 1 < pTexto.size() && pTexto[i + 1] == '\n') ++i;
        inicio = ++i;
    }
    if (inicio < pTexto.size()) linhas.push_back(pTexto.substr(inicio));
    return linhas;
}

bool LeTrecho(const TDescritorArquivo& pArquivo, off_t pInicio, size_t pTamanho, std::string& pTrecho) {
    pTrecho.resize(pTamanho);
    const ssize_t lidos = pArquivo.LeEm(pTrecho.data(), pTamanho, pInicio);
    pTrecho.resize(lidos < 0 ? 0 : static_cast<size_t>(lidos));
    return pTrecho.size() == pTamanho;
}

// Two decimals, half away from zero, "." as the decimal separator.
std::string DuasCasas(double pValor) {
    double centesimos = std::round(pValor * 100.0);
    if (centesimos == 0) centesimos = 0;  // no "-0.00"
    char buffer[64];
    const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, centesimos / 100.0,
                                           std::chars_format::fixed, 2);
    return erro == std::errc() ? std::string(buffer, fim) : std::string("0.00");
}

}  // namespace

TFuncoes* TFuncoes::get() {
    // Never freed: threads that outlive main may still use it.
    static TFuncoes* const instancia = new TFuncoes;
    return instancia;
}

TFuncoes::TFuncoes() : vEnderecoTesteInternet("https://www.google.com/") { IniciaCurl(); }

std::string TFuncoes::RetornaCaminhoAplicacaoAtual() { return PastaAplicacao(); }

std::string TFuncoes::RetornaUltimasLinhasArquivo(const std::string& pCaminhoArquivo, int32_t pNumLinhas) {
    if (pNumLinhas == 0 || pNumLinhas < -1) return {};
    const TArquivoRegular arquivo = AbreArquivoRegular(pCaminhoArquivo, O_RDONLY);
    return RetornaUltimasLinhasArquivo(arquivo.Arquivo, pNumLinhas);
}

std::string TFuncoes::RetornaUltimasLinhasArquivo(const TDescritorArquivo& pArquivo, int32_t pNumLinhas) {
    if (pNumLinhas == 0 || pNumLinhas < -1 || !pArquivo.Aberto()) return {};
    struct stat dados {};
    if (::fstat(pArquivo.Descritor(), &dados) != 0 || !S_ISREG(dados.st_mode)) return {};
    std::string trecho;
    std::vector<std::string_view> linhas;
    bool lido = false;
    // From the end backwards, a window twice as large each time, until it
    // holds enough whole lines or the whole file, or reaches JanelaMaxima
    // (a tool's capture may be gigabytes without a line end: its tail is
    // what is given then). The window's first line is whole only when the
    // window starts the file; cut, it is left out unless the window is as
    // large as it may grow.
    constexpr off_t JanelaMaxima = 1024 * 1024;
    const off_t tamanho = dados.st_size;
    off_t janela = 64 * 1024;
    for (;;) {
        const off_t inicio = pNumLinhas == -1 ? 0 : std::max<off_t>(0, tamanho - janela);
        lido = LeTrecho(pArquivo, inicio, static_cast<size_t>(tamanho - inicio), trecho);
        if (!lido) break;
        linhas = DivideLinhas(trecho);
        const bool ultima = inicio == 0 || janela >= JanelaMaxima;
        if (inicio > 0 && !linhas.empty() && !(ultima && linhas.size() < static_cast<size_t>(pNumLinhas)))
            linhas.erase(linhas.begin());
        if (ultima || linhas.size() >= static_cast<size_t>(pNumLinhas)) break;
        janela *= 2;
    }
    if (!lido) return {};
    const size_t quantas = pNumLinhas == -1 ? linhas.size() : std::min(linhas.size(), static_cast<size_t>(pNumLinhas));
    std::string resultado;
    for (size_t i = linhas.size() - quantas; i < linhas.size(); ++i) resultado.append(AparaBrancos(linhas[i])).append(" | ");
    return resultado;
}

int64_t TFuncoes::TamanhoArquivo(const std::string& pNomeArquivo) {
    struct stat estado {};
    if (::stat(pNomeArquivo.c_str(), &estado) != 0 || S_ISDIR(estado.st_mode)) return 0;
    try {
        TDescritorArquivo arquivo = TDescritorArquivo::Abre(pNomeArquivo, O_RDONLY | O_NONBLOCK);
        if (!arquivo.Aberto())
            throw Exception("Não foi possível abrir o arquivo \"" + pNomeArquivo + "\". " + ErroDoSistema());
        const bool medido = ::fstat(arquivo.Descritor(), &estado) == 0;
        const int erroMedida = errno;
        if (!arquivo.Fecha()) throw Exception("Exceção ao liberar o arquivo da memória.");
        if (!medido) throw Exception(DescricaoErro(erroMedida));
        return static_cast<int64_t>(estado.st_size);
    } catch (const std::exception& E) {
        throw Exception("Falha ao capturar tamanho do arquivo: " + std::string(E.what()));
    }
}

std::string TFuncoes::TamanhoArquivoFromBytesToString(int64_t pTamanho, bool pValorArredondado) {
    if (pTamanho == 0) return "Nenhum";
    const double b = static_cast<double>(pTamanho);
    if (pValorArredondado) {
        if (pTamanho <= 999999) return DuasCasas(b / 1e3) + " KB";
        if (pTamanho >= 1000000000) return DuasCasas(b / 1e9) + " GB";
        return DuasCasas(b / 1e6) + " MB";
    }
    if (pTamanho <= 1048575) return DuasCasas(b / 1024.0) + " KB";
    if (pTamanho >= 1073741824) return DuasCasas(b / 1073741824.0) + " GB";
    return DuasCasas(b / 1048576.0) + " MB";
}

std::string TFuncoes::TamanhoArquivoFromKilobytesToString(double pTamanho, bool pValorArredondado) {
    if (pTamanho == 0) return "Nenhum";
    const double unidadeMB = pValorArredondado ? 1e6 : 1048576.0;
    const double unidadeGB = pValorArredondado ? 1e9 : 1073741824.0;
    const double x = pTamanho * (pValorArredondado ? 1000.0 : 1024.0);
    if (x < unidadeMB) return DuasCasas(pTamanho) + " KB";
    if (x >= unidadeGB) return DuasCasas(x / unidadeGB) + " GB";
    return DuasCasas(x / unidadeMB) + " MB";
}

std::string TFuncoes::TamanhoArquivoFromMegabytesToString(double pTamanho, bool pValorArredondado) {
    if (pTamanho == 0) return "Nenhum";
    const double unidadeGB = pValorArredondado ? 1e9 : 1073741824.0;
    const double x = pTamanho * (pValorArredondado ? 1e6 : 1048576.0);
    if (x >= unidadeGB) return DuasCasas(x / unidadeGB) + " GB";
    return DuasCasas(pTamanho) + " MB";
}

std::string TFuncoes::ExtractFileNameFromURL(const std::string& FileName) {
    const auto separador = FileName.find_last_of("/:");
    return separador == std::string::npos ? FileName : FileName.substr(separador + 1);
}

int32_t TFuncoes::VersaoEmNumero(const std::string& pVersao) {
    const std::string texto(AparaBrancos(pVersao));
    if (texto.empty()) return 0;
    const std::string_view versao = std::string_view(texto).substr(0, texto.find('('));
    // Letters stand for digits: A=1 ... F=6, G=0.
    static constexpr std::string_view Letras = "GABCDEF";
    std::string digitos;
    for (const char c : versao) {
        if (digitos.size() == 7) break;
        if (c >= '0' && c <= '9') {
            digitos += c;
            continue;
        }
        const char maiuscula = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
        const auto posicao = Letras.find(maiuscula);
        if (posicao != std::string_view::npos) digitos += static_cast<char>('0' + posicao);
    }
    if (digitos.empty()) return 0;
    if (digitos.size() == 6) digitos += '0';
    return static_cast<int32_t>(std::stol(digitos));
}

double TFuncoes::Round(double pValor, int32_t pDecimais) {
    const double fator = std::pow(10.0, pDecimais);
    const double escalado = pValor * fator;
    if (!std::isfinite(escalado) || fator == 0) return 0;
    // Written with 15 significant digits and read back, so that the binary
    // noise of the product (1.005 * 100 = 100.49999999999999) goes away.
    char buffer[64];
    const auto escrito = std::to_chars(buffer, buffer + sizeof buffer, escalado, std::chars_format::general, 15);
    double lido = 0;
    if (escrito.ec != std::errc() || std::from_chars(buffer, escrito.ptr, lido).ec != std::errc()) return 0;
    double inteiro = std::trunc(lido);
    const double fracao = lido - inteiro;
    if (fracao >= 0.5) inteiro += 1;
    else if (fracao <= -0.5) inteiro -= 1;
    return inteiro / fator;
}

std::string TFuncoes::StrZero(const std::string& pValor, int32_t pTamanho) {
    if (pTamanho <= 0) return {};
    const std::string_view texto = AparaBrancos(pValor);
    // Where each character starts; a byte that starts no valid character
    // counts as one, so a cut never falls inside a character.
    std::vector<size_t> inicios;
    for (size_t i = 0; i < texto.size();) {
        inicios.push_back(i);
        char32_t codigo = 0;
        i += std::max<size_t>(1, LeCaractereUtf8(texto.substr(i), codigo));
    }
    const size_t tamanho = static_cast<size_t>(pTamanho);
    if (inicios.size() > tamanho) return std::string(texto.substr(inicios[inicios.size() - tamanho]));
    return std::string(tamanho - inicios.size(), '0') + std::string(texto);
}

}  // namespace tv
