#pragma once
// The registry store: one JSON file that stands for HKEY_LOCAL_MACHINE (its
// form is described in ConteudoRegistro.h). The file in use is named by the
// environment variable TIDEVAULT_REGISTRY_FILE, else it is
// /etc/qvx-zavevezodev/registry.json.
//
// Reads take the file as it stands; a missing file is an empty store. Every
// change is a read-modify-write under an exclusive flock of "<file>.lock"
// beside it, so writers in other threads or processes never lose each
// other's changes. The new content goes to a temporary file in the same
// folder, which is synced and renamed over the old file before the folder is
// synced: readers see the old or the new content whole, and a write that
// fails leaves the old content as it was. The file is written with mode
// 0600; a missing folder is created with mode 0700.
//
// A symbolic link at the path (an operator keeping the store elsewhere) is
// followed, by reads and writes alike: a write replaces the file the link
// names, in that file's folder and with the lock beside it, and the link
// stays a link; a link that names no file yet has it created.
//
// Thread-safe: an object holds only its path, and any number of objects and
// processes may share one file.
#include <functional>
#include <string>

#include "platform/ConteudoRegistro.h"

namespace tv {

class TRegistroArquivo {
public:
    static constexpr const char* CaminhoPadrao = "/etc/qvx-zavevezodev/registry.json";
    static constexpr const char* VariavelCaminho = "TIDEVAULT_REGISTRY_FILE";
    // The file in use now: the environment variable when set and not empty,
    // else the default path.
    static std::string CaminhoConfigurado();

    explicit TRegistroArquivo(std::string pCaminho);
    const std::string& Caminho() const { return vCaminho; }

    // Raises EInOutError when the file cannot be read, is not a regular
    // file (a FIFO there is refused without waiting) or is not a valid store.
    TConteudoRegistro Le() const;

    // Runs pAltera on the current content under the writers' lock and writes
    // the result when it answers true; returns its answer. Raises EInOutError
    // when the file cannot be read or is invalid (nothing is written then) or
    // the new content cannot be written; an exception of pAltera passes
    // through with nothing written.
    bool Altera(const std::function<bool(TConteudoRegistro&)>& pAltera);

    // Adds the keys and values of pPadroes that the store lacks, keeping every
    // value it holds; returns the number of values added.
    int MesclaAusentes(const TConteudoRegistro& pPadroes);

private:
    // pDestino: the store's path with its links followed.
    void Grava(const std::string& pDestino, const std::string& pTexto) const;

    std::string vCaminho;
};

}  // namespace tv
