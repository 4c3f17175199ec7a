#pragma once
// Files that appear under their name only when complete. The content goes to
// a temporary file in the target's folder (".<name>.XXXXXX", created with
// O_EXCL, so nothing that stood there before is written through); publishing
// syncs it when asked, closes it and renames it over the target, then syncs
// the folder so that the rename survives a crash. Until then readers see the
// old target or none, never a part; a temporary file that is not published is
// removed.
//
// Thread-safe functions; a TSaidaAtomica belongs to one thread. Writers of the
// same target are not serialised (each caller holds its own lock around its
// read-modify-write).
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/DescritorArquivo.h"

namespace tv {

class TSaidaAtomica {
public:
    // Creates the temporary file with mode pModo. When that fails, Erro()
    // holds the errno and Arquivo() is not open.
    TSaidaAtomica(std::string pDestino, mode_t pModo);
    // Removes the temporary file unless it was published.
    ~TSaidaAtomica();
    TSaidaAtomica(const TSaidaAtomica&) = delete;
    TSaidaAtomica& operator=(const TSaidaAtomica&) = delete;

    int Erro() const { return vErro; }
    const std::string& Destino() const { return vDestino; }
    const std::string& Temporario() const { return vTemporario; }
    // The temporary file, open for writing.
    TDescritorArquivo& Arquivo() { return vArquivo; }

    // Syncs the content (pSincroniza), closes, renames over the target and
    // syncs the folder. 0, or the errno of the step that failed (the
    // temporary file is then removed).
    int Publica(bool pSincroniza);
    // The same, except that the file stays open in Arquivo() (read and
    // write; the offset where the writes ended): the next step reads what
    // was written through this descriptor, never through the name, which
    // others may change in a shared folder. A close error cannot show here;
    // the sync (pSincroniza) reports a write the disk refused.
    int PublicaAberto(bool pSincroniza);

private:
    int PublicaComo(bool pSincroniza, bool pMantemAberto);

    std::string vDestino;
    std::string vPasta;
    std::string vTemporario;
    TDescritorArquivo vArquivo;
    int vErro = 0;
    bool vPublicado = false;
};

// The file a write to pCaminho must replace: pCaminho itself, or, when it is
// a symbolic link, the file its chain of links ends at, also when that file
// does not exist yet (a relative link is read from its own folder). A rename
// over the link would put a regular file in its place and leave the file it
// named, which others may read, stale. 0, or the errno of the failure (ELOOP
// for a chain of more than 40 links).
int DestinoDeGravacao(const std::string& pCaminho, std::string& pDestino);

// Replaces a file's whole content through a TSaidaAtomica, synced.
// 0, or the errno of the step that failed (the temporary file is removed).
int GravaArquivoAtomicamente(const std::string& pCaminho, std::string_view pConteudo, mode_t pModo);

}  // namespace tv
