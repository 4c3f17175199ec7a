#pragma once
// The zip reader: extracts every entry of a zip archive into a folder,
// streamed through a fixed buffer. It serves the restore side and the
// self-update's downloaded versions (service/ws/ExtracaoZip.h).
//
// The archive comes from outside this machine (the cloud service), so its
// names decide nothing outside the folder: before anything is written, an
// entry with an absolute name ("/x", "\x", "C:x"), a ".." component (with
// "/" or "\" as separator), a symbolic link or another special file refuses
// the whole archive, and so does an entry whose place in the target holds a
// symbolic link or is the archive itself (by any name: extracted into its own
// folder, such an entry would replace the archive being read). Folders named by entries are created inside the target
// folder; a folder in the way that is a link is refused.
//
// Each file appears under its name only when complete and checked against
// its CRC and recorded size (ArquivoComum.h, mode 0600, synced); an entry
// that inflates to more than its recorded size fails as soon as it passes
// it, so a damaged or forged archive cannot fill the disk; on any failure the
// files this call wrote are removed again, and an older file of an entry's
// name is gone.
//
// The progress callback runs on the caller's thread, per entry: 0 first, then
// each time the whole percentage of the entry grows, 100 last. Setting its
// pAbortar stops the run (EOperacaoCancelada).
//
// Thread-safety: no state; any thread may call Extrai, and calls may run at once.
#include <string>
#include <vector>

#include "platform/Excecao.h"
#include "platform/Objeto.h"
#include "service/bo/ProgressoZip.h"

namespace tv {

// An entry refused before anything was written: "Arquivo zip recusado:
// <archive>. A entrada \"<name>\" tem <reason>."
class EEntradaZipRecusada : public EInOutError {
public:
    EEntradaZipRecusada(const std::string& pArquivo, std::string pEntrada, std::string pMotivo)
        : EInOutError("Arquivo zip recusado: " + pArquivo + ". A entrada \"" + pEntrada + "\" tem " + pMotivo + "."),
          vEntrada(std::move(pEntrada)),
          vMotivo(std::move(pMotivo)) {}
    const std::string& Entrada() const { return vEntrada; }
    const std::string& Motivo() const { return vMotivo; }

private:
    std::string vEntrada;
    std::string vMotivo;
};

class TExtratorZip : public TObject {
public:
    // Extracts pArquivo into the existing folder pPasta; answers the names of
    // the files written, in the archive's order. Raises EInOutError when the
    // archive is missing, not a regular file, not a valid zip archive, or a
    // read, check or write fails; EEntradaZipRecusada (an EInOutError) for a
    // refused entry; EOperacaoCancelada when
    // the callback asked to stop.
    std::vector<std::string> Extrai(const std::string& pArquivo, const std::string& pPasta,
                                    const TCallbackProgressoZip& pProgresso = nullptr) const;
};

}  // namespace tv
