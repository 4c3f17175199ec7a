/*
 * Generates file content from a seeded generator and alters files that already exist. The two
 * compressible routines share one record builder, and both cut its output to the exact size asked
 * for, so a file or string may end in the middle of a record. The other routines patch size fields
 * inside a zip, release processes blocked on a FIFO, and set file times. They share no state: each
 * call seeds its own generator or opens its own descriptor.
 */
#include "support/ArquivosDeTeste.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <iterator>
#include <thread>
#include <vector>

namespace tv::teste {

namespace {

// Appends records to pTexto until it holds at least pTamanho bytes.
void AnexaRegistros(std::string& pTexto, size_t pTamanho, std::mt19937_64& pGerador) {
    // The names fit the widths of the format below, which keeps each record at 120 bytes, newline
    // included, well inside linha.
    static const char* const Nomes[] = {"MARIA", "JOSE", "ANA", "JOAO", "ANTONIO", "FRANCISCA", "CARLOS", "PAULO",
                                        "LUCAS", "JULIANA", "MARCOS", "PATRICIA", "RAFAEL", "ALINE", "BRUNO"};
    static const char* const Sobrenomes[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA",
                                             "ALVES", "PEREIRA", "LIMA", "GOMES", "COSTA", "RIBEIRO"};
    static const char* const Ruas[] = {"RUA DAS FLORES", "AV. BRASIL", "RUA SETE DE SETEMBRO", "TRAVESSA DO SOL",
                                       "RUA XV DE NOVEMBRO", "AV. PAULISTA", "RUA DA CONSOLACAO"};
    static const char* const Cidades[] = {"SAO PAULO/SP", "CURITIBA/PR", "RECIFE/PE", "BELO HORIZONTE/MG",
                                          "PORTO ALEGRE/RS", "SALVADOR/BA"};
    // Takes the array by reference so that sizeof still sees its full length; a pointer would lose
    // the count.
    const auto escolhe = [&](auto& pLista) {
        return pLista[pGerador() % (sizeof(pLista) / sizeof(pLista[0]))];
    };
    char linha[256];
    while (pTexto.size() < pTamanho) {
        // One draw feeds several fields by mixed radix: 336 is 28 * 12 and 10080 is 336 * 30. For
        // r = 12345 the house number is 345, the date 26/09/2006 and the letter I. Days stop at
        // 28, so the date exists in every month.
        const uint64_t r = pGerador();
        const int n = std::snprintf(
            linha, sizeof linha, "%08llu;%-10s %-10s;%-22s %5u;%-18s;%02u/%02u/20%02u;%12.2f;%c;%014llu\n",
            static_cast<unsigned long long>(pGerador() % 100000000), escolhe(Nomes), escolhe(Sobrenomes),
            escolhe(Ruas), static_cast<unsigned>(r % 3000), escolhe(Cidades), static_cast<unsigned>(r % 28 + 1),
            static_cast<unsigned>(r / 28 % 12 + 1), static_cast<unsigned>(r / 336 % 30),
            static_cast<double>(pGerador() % 10000000) / 100.0, "AIB"[r / 10080 % 3],
            static_cast<unsigned long long>(pGerador() % 100000000000000ull));
        pTexto.append(linha, static_cast<size_t>(n));
    }
}

}  // namespace

void EscreveAleatorio(const std::string& pCaminho, int64_t pTamanho, uint32_t pSemente) {
    std::mt19937_64 gerador(pSemente);
    std::ofstream arquivo(pCaminho, std::ios::binary | std::ios::trunc);
    std::vector<uint64_t> bloco(1 << 16);
    while (pTamanho > 0) {
        for (auto& v : bloco) v = gerador();
        // A block holds 65536 * 8 = 524288 bytes, and the last write is cut short: 600000 bytes go
        // out as 524288 and then 75712. A size of zero or less leaves an empty file.
        const int64_t n = std::min<int64_t>(pTamanho, static_cast<int64_t>(bloco.size() * 8));
        arquivo.write(reinterpret_cast<const char*>(bloco.data()), n);
        pTamanho -= n;
    }
}

std::string DadosCompressiveis(size_t pTamanho, uint32_t pSemente) {
    std::mt19937_64 gerador(pSemente);
    std::string texto;
    // The last record overshoots the size by less than 120 bytes, so the extra 256 avoid a
    // reallocation before the resize trims it.
    texto.reserve(pTamanho + 256);
    AnexaRegistros(texto, pTamanho, gerador);
    texto.resize(pTamanho);
    return texto;
}

void EscreveCompressivel(const std::string& pCaminho, int64_t pTamanho, uint32_t pSemente) {
    std::mt19937_64 gerador(pSemente);
    std::ofstream arquivo(pCaminho, std::ios::binary | std::ios::trunc);
    std::string texto;
    while (pTamanho > 0) {
        // Only the text is cleared; the generator carries on. Each round ends on a whole record
        // and is written in full unless it is the last, so the rounds join into the same sequence
        // a single call would build.
        texto.clear();
        AnexaRegistros(texto, 1 << 20, gerador);
        const int64_t n = std::min<int64_t>(pTamanho, static_cast<int64_t>(texto.size()));
        arquivo.write(texto.data(), n);
        pTamanho -= n;
    }
}

void RegistraTamanhoZip(const std::string& pZip, uint32_t pTamanho) {
    std::string bytes;
    {
        std::ifstream entrada(pZip, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
    }
    // Writes the value in little-endian order, as zip stores it: 0x01020304 becomes 04 03 02 01.
    const auto grava = [&](size_t pPosicao) {
        for (int i = 0; i < 4; ++i) bytes[pPosicao + i] = static_cast<char>((pTamanho >> (8 * i)) & 0xFF);
    };
    const size_t central = bytes.find("PK\x01\x02");
    // Checked before anything is written, so a rejected file stays as it was. The 28 covers the
    // four bytes at offset 24 of the central header.
    if (bytes.compare(0, 4, "PK\x03\x04") != 0 || central == std::string::npos || central + 28 > bytes.size())
        throw std::runtime_error("não é um arquivo zip de uma entrada: " + pZip);
    // The uncompressed size sits at offset 22 of the local header and at 24 of the central one;
    // both get the same value so they agree.
    grava(22);
    grava(central + 24);
    std::ofstream saida(pZip, std::ios::binary | std::ios::trunc);
    saida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void EsvaziaFifo(const std::string& pFifo) {
    // On Linux, opening a FIFO for both reading and writing succeeds without a peer and wakes
    // those blocked opening either end. O_NONBLOCK makes read fail on an empty FIFO instead of
    // waiting.
    const int fifo = ::open(pFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) return;
    char bloco[65536];
    // Thirty rounds of 10 ms, about 300 ms in all, so data from a writer that wakes late is
    // drained too.
    for (int i = 0; i < 30; ++i) {
        while (::read(fifo, bloco, sizeof bloco) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fifo);
}

void DefineAlteracao(const std::string& pCaminho, TDateTime pQuando) {
    const auto segundos =
        std::chrono::duration_cast<std::chrono::seconds>(ParaTimePoint(pQuando).time_since_epoch()).count();
    // Access time first, then modification time, both in whole seconds.
    const timespec tempos[2] = {{segundos, 0}, {segundos, 0}};
    if (::utimensat(AT_FDCWD, pCaminho.c_str(), tempos, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat: " + pCaminho);
}

}  // namespace tv::teste
