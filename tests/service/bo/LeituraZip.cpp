/*
 * Checks a zip archive in two ways: in process through libzip, and by running unzip as a separate
 * program. The libzip path reports archive failures as text in the returned struct, and streams
 * the first entry once, computing its CRC and comparing it with a file in the same pass. The two
 * functions share no state.
 */
#include "LeituraZip.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "support/ExecutaPrograma.h"

namespace tv::teste {

EntradaLida LeComLibzip(const std::string& pZip, const std::string& pComparar) {
    EntradaLida lida;
    int codigo = 0;
    zip_t* zip = zip_open(pZip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo);
    if (!zip) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        lida.Erro = std::string("zip_open: ") + zip_error_strerror(&erro);
        zip_error_fini(&erro);
        return lida;
    }
    lida.Entradas = zip_get_num_entries(zip, 0);
    zip_stat_t dados;
    zip_file_t* entrada = nullptr;
    if (lida.Entradas < 1 || zip_stat_index(zip, 0, 0, &dados) != 0 || !(entrada = zip_fopen_index(zip, 0, 0))) {
        // The prefix keeps Erro non-empty even for an archive without entries, where no libzip
        // call has failed.
        lida.Erro = std::string("entrada: ") + zip_strerror(zip);
        zip_discard(zip);
        return lida;
    }
    // The name belongs to the open archive, so it is copied before zip_discard.
    lida.Nome = dados.name;
    lida.Tamanho = dados.size;
    lida.Compactado = dados.comp_size;
    lida.Metodo = dados.comp_method;
    lida.Crc = dados.crc;

    std::ifstream original(pComparar, std::ios::binary);
    std::vector<char> daEntrada(1 << 20), doOriginal(1 << 20);
    lida.ConteudoIgual = original.good();
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        const zip_int64_t n = zip_fread(entrada, daEntrada.data(), daEntrada.size());
        if (n < 0) {
            lida.Erro = std::string("zip_fread: ") + zip_file_strerror(entrada);
            break;
        }
        if (n == 0) {
            // Catches a longer original: a 3-byte entry matches the start of a 5-byte file, but
            // peek still finds a byte.
            lida.ConteudoIgual = lida.ConteudoIgual && original.peek() == std::char_traits<char>::eof();
            break;
        }
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(daEntrada.data()), static_cast<size_t>(n));
        original.read(doOriginal.data(), static_cast<std::streamsize>(n));
        // A shorter original gives gcount below n. A mismatch does not end the loop, so the CRC
        // still covers the whole entry.
        lida.ConteudoIgual = lida.ConteudoIgual && original.gcount() == n &&
                             std::equal(daEntrada.begin(), daEntrada.begin() + n, doOriginal.begin());
    }
    lida.CrcLido = static_cast<uint32_t>(crc);
    zip_fclose(entrada);
    zip_discard(zip);
    return lida;
}

int TestaComUnzip(const std::string& pZip, std::string* pSaida) {
    const ResultadoPrograma r = ExecutaPrograma({"unzip", "-t", "-q", pZip});
    if (pSaida) *pSaida = r.Saida;
    return r.Codigo;
}

}  // namespace tv::teste
