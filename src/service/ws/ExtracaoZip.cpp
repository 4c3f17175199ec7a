/*
 * Makes the target folder, then leaves checking and writing the entries to TExtratorZip.
 */
#include "service/ws/ExtracaoZip.h"

#include <filesystem>

#include "platform/Excecao.h"
#include "service/bo/ExtratorZip.h"

namespace tv::ws {

void ExtraiZip(const std::string& pArquivoZip, const std::string& pPastaDestino) {
    std::error_code erroPasta;
    std::filesystem::create_directories(pPastaDestino, erroPasta);
    try {
        (void)TExtratorZip().Extrai(pArquivoZip, pPastaDestino);
    } catch (const EEntradaZipRecusada& E) {
        // Only a refused entry is reworded; other exceptions from the reader pass through
        // unchanged.
        throw Exception("entrada recusada no arquivo zip: \"" + E.Entrada() + "\" (" + E.Motivo() + ")");
    }
}

}  // namespace tv::ws
