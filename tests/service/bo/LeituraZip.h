#pragma once
// Reading an archive back as other programs do, for the zip tests: libzip
// (with its stricter consistency checks) and the system's unzip -t.
#include <cstdint>
#include <string>

namespace tv::teste {

struct EntradaLida {
    std::string Erro;      // empty when libzip opened and read everything
    int64_t Entradas = 0;  // entries in the archive
    std::string Nome;      // of the first entry
    uint64_t Tamanho = 0;
    uint64_t Compactado = 0;
    uint16_t Metodo = 0;
    uint32_t Crc = 0;            // as the archive records it
    uint32_t CrcLido = 0;        // of the bytes read from the entry
    bool ConteudoIgual = false;  // the entry's bytes are those of the file compared
};

// Opens pZip with libzip and streams its first entry against the file
// pComparar.
EntradaLida LeComLibzip(const std::string& pZip, const std::string& pComparar);

// unzip -t on the archive: its exit code is 0 when every entry's CRC holds.
int TestaComUnzip(const std::string& pZip, std::string* pSaida = nullptr);

}  // namespace tv::teste
