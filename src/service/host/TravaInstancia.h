#pragma once
// The one-instance lock of an installation: an exclusive flock on a file
// that the service's own user alone can open, <program folder>log/
// ServicoVandoroTidevault.lock (beside the daily log, the folder every
// layout gives the service to write). A lock on the executable would not
// do: any local user may read, so lock, the program, and a program replaced
// by install or mv leaves its lock on the old file.
//
// The file is opened without following a link planted at its name and
// without waiting on what stands there, close-on-exec (gbak and gfix never
// hold it), and must be a regular file of the process's own user with no
// other name; it is kept at mode 0600. Another user's process cannot open
// it, so cannot hold the lock. The lock lasts while the descriptor is open:
// the program keeps it until the process ends.
//
// A lock that cannot be taken is one of two faults. What only the operator
// mends stays as it is however often the service starts: something else at
// the lock's name (a link, a folder, a FIFO), a file of another user or
// with other names, a folder the service may not write in, a path that
// cannot lead there, a read-only file system. Anything else may pass by
// itself (a full disk or log/, an I/O error, no free descriptors or memory,
// a file system that refuses locks for now), as another instance does.
//
// Thread-safety: plain functions; the descriptor belongs to its caller.
#include <string>

#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"

namespace tv {

// Why the lock file cannot serve; DoOperador() tells a fault the operator
// must mend from one that may pass.
class ETravaInstancia : public EInOutError {
public:
    ETravaInstancia(const std::string& pMensagem, bool pDoOperador)
        : EInOutError(pMensagem), vDoOperador(pDoOperador) {}
    bool DoOperador() const { return vDoOperador; }

private:
    bool vDoOperador;
};

// Whether a system error (errno) of making the lock's folder, opening the
// lock file or taking its lock is one the operator must mend.
bool ErroTravaDoOperador(int pErrno);

// The refusal of the lock file pCaminho for the system error pErrno:
// "Não foi possível usar o arquivo de trava "<pCaminho>": <the error's
// text>", the operator's to mend as ErroTravaDoOperador says.
ETravaInstancia ErroTravaInstancia(const std::string& pCaminho, int pErrno);

// File name of the lock, in the log folder.
inline constexpr const char* NomeTravaInstancia = "ServicoVandoroTidevault.lock";

// The lock file of the installation whose program folder is pPastaAplicacao
// (with a trailing "/").
std::string CaminhoTravaInstancia(const std::string& pPastaAplicacao);

// Opens the lock file at pCaminho (creating it, mode 0600) and takes its
// exclusive lock without waiting. The open descriptor holding the lock, or
// one that is not Aberto() when another process holds it. Raises
// ETravaInstancia naming the file and why it cannot serve as the lock: a
// link, or anything but a regular file, at its name; a file of another
// user or with other names (all the operator's to mend); a file that cannot
// be created, opened or locked (as the system error says).
TDescritorArquivo TomaTravaInstancia(const std::string& pCaminho);

}  // namespace tv
