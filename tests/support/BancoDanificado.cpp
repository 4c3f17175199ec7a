#include "support/BancoDanificado.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tv::teste {

namespace {

constexpr int PaginasDanificadas = 50;
constexpr unsigned char PaginaCifrada = 0x80;

// A 16-bit little-endian number of the file's bytes.
unsigned Numero16(const std::string& pBytes, size_t pPosicao) {
    return static_cast<unsigned>(static_cast<unsigned char>(pBytes[pPosicao])) |
           static_cast<unsigned>(static_cast<unsigned char>(pBytes[pPosicao + 1])) << 8;
}

}  // namespace

int DanificaPaginasDeDados(const std::string& pArquivo, uint32_t pSemente, TDanoPagina pDano) {
    std::string conteudo;
    {
        std::ifstream entrada(pArquivo, std::ios::binary);
        if (!entrada) throw std::runtime_error("não foi possível ler " + pArquivo);
        conteudo.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
    }
    // The header page holds the page size at 16; each page opens with its
    // type (byte 0) and its flags (byte 1); a data page holds its table's id
    // at 20.
    if (conteudo.size() < 18) throw std::runtime_error(pArquivo + " não é um banco de dados");
    const size_t pagina = Numero16(conteudo, 16);
    if (pagina < 1024) throw std::runtime_error(pArquivo + " não é um banco de dados");
    std::mt19937 gerador(pSemente);
    int danificadas = 0;
    for (size_t inicio = pagina; danificadas < PaginasDanificadas && inicio + pagina <= conteudo.size();
         inicio += pagina) {
        if (conteudo[inicio] != 5 || Numero16(conteudo, inicio + 20) < 128) continue;
        for (size_t i = 0; i < pagina; ++i) conteudo[inicio + i] = static_cast<char>(gerador() & 0xFF);
        unsigned char flags = static_cast<unsigned char>(conteudo[inicio + 1]);
        flags = pDano == TDanoPagina::Cifrada ? flags | PaginaCifrada : flags & ~PaginaCifrada;
        conteudo[inicio + 1] = static_cast<char>(flags);
        ++danificadas;
    }
    std::ofstream saida(pArquivo, std::ios::binary | std::ios::in | std::ios::out);
    saida.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
    if (!saida) throw std::runtime_error("não foi possível gravar " + pArquivo);
    return danificadas;
}

}  // namespace tv::teste
