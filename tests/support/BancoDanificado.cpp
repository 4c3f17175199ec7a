#include "support/BancoDanificado.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace tv::teste {

namespace {

constexpr int PaginasDanificadas = 50;
constexpr unsigned char PaginaCifrada = 0x80;

// A 16-bit little-endian number of the bytes at pPosicao.
unsigned Numero16(const std::string& pBytes, size_t pPosicao) {
    return static_cast<unsigned>(static_cast<unsigned char>(pBytes[pPosicao])) |
           static_cast<unsigned>(static_cast<unsigned char>(pBytes[pPosicao + 1])) << 8;
}

}  // namespace

int DanificaPaginasDeDados(const std::string& pArquivo, uint32_t pSemente, TDanoPagina pDano) {
    // Read and written a page at a time, in place.
    std::fstream arquivo(pArquivo, std::ios::binary | std::ios::in | std::ios::out);
    if (!arquivo) throw std::runtime_error("não foi possível abrir " + pArquivo);
    // The header page holds the page size at 16; each page opens with its
    // type (byte 0) and its flags (byte 1); a data page holds its table's id
    // at 20.
    std::string cabecalho(18, '\0');
    if (!arquivo.read(cabecalho.data(), static_cast<std::streamsize>(cabecalho.size())))
        throw std::runtime_error(pArquivo + " não é um banco de dados");
    const size_t tamanho = Numero16(cabecalho, 16);
    if (tamanho < 1024) throw std::runtime_error(pArquivo + " não é um banco de dados");
    std::mt19937 gerador(pSemente);
    std::string pagina(tamanho, '\0');
    int danificadas = 0;
    for (std::streamoff inicio = static_cast<std::streamoff>(tamanho); danificadas < PaginasDanificadas;
         inicio += static_cast<std::streamoff>(tamanho)) {
        arquivo.seekg(inicio);
        if (!arquivo.read(pagina.data(), static_cast<std::streamsize>(tamanho))) break;  // the last whole page read
        if (pagina[0] != 5 || Numero16(pagina, 20) < 128) continue;
        for (char& byte : pagina) byte = static_cast<char>(gerador() & 0xFF);
        unsigned char flags = static_cast<unsigned char>(pagina[1]);
        flags = pDano == TDanoPagina::Cifrada ? flags | PaginaCifrada : flags & ~PaginaCifrada;
        pagina[1] = static_cast<char>(flags);
        arquivo.seekp(inicio);
        if (!arquivo.write(pagina.data(), static_cast<std::streamsize>(tamanho)))
            throw std::runtime_error("não foi possível gravar " + pArquivo);
        ++danificadas;
    }
    arquivo.clear();  // the read past the last page
    arquivo.close();
    if (arquivo.fail()) throw std::runtime_error("não foi possível gravar " + pArquivo);
    return danificadas;
}

}  // namespace tv::teste
