#pragma once
// The zip writer of the backup's zip step: a standard zip archive with one
// entry, the source file, stored under the source's file name without its
// folder (BACKUP_<ID>.FBK) and compressed with deflate on all cores
// (DeflateParalelo.h): readable by any zip reader, and about as small as a
// single-threaded zip at the same level.
//
// Zip64 fields are written when the entry may reach 4 GiB, so a backup of any
// size fits. The archive is written to a temporary file beside the target and
// appears under its name only when complete (ArquivoComum.h, mode 0600,
// synced): a run that fails or is stopped once the source is open leaves
// nothing under the target's name, also not an older archive of that name.
// Memory stays bounded whatever the file size.
//
// The progress callback runs on the caller's thread: with 0 first, then each
// time the whole percentage of the source written grows, 100 last. Setting
// its pAbortar stops the run (EOperacaoCancelada).
//
// Thread-safety: an instance holds only its options; any thread may call
// Compacta, and calls may run at once.
#include <string>

#include "platform/Objeto.h"
#include "service/bo/ArquivoComum.h"
#include "service/bo/DeflateParalelo.h"
#include "service/bo/ProgressoZip.h"

namespace tv {

class TCompactadorZip : public TObject {
public:
    explicit TCompactadorZip(TOpcoesDeflate pOpcoes = {}) : vOpcoes(pOpcoes) {}

    // Writes pDestino as a zip archive holding pOrigem. Raises EInOutError
    // when the source is missing, not a regular file or changes while read,
    // when the target is the source, or when a read or write fails;
    // EOperacaoCancelada when the callback asked to stop; Exception when the
    // compressor fails.
    void Compacta(const std::string& pOrigem, const std::string& pDestino,
                  const TCallbackProgressoZip& pProgresso = nullptr) const;
    // The same from a file a former step retained (read through its
    // descriptor, the entry named after its path), handing the archive on
    // open (ArquivoComum.h).
    TArquivoRetido Compacta(TArquivoRetido& pOrigem, const std::string& pDestino,
                            const TCallbackProgressoZip& pProgresso = nullptr) const;

private:
    TArquivoRetido Compacta(TArquivosEtapa& pArquivos, const std::string& pNomeOrigem, const std::string& pDestino,
                            const TCallbackProgressoZip& pProgresso) const;

    TOpcoesDeflate vOpcoes;
};

}  // namespace tv
