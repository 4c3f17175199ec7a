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
// Thread-safety: plain functions; the descriptor belongs to its caller.
#include <string>

#include "platform/DescritorArquivo.h"

namespace tv {

// File name of the lock, in the log folder.
inline constexpr const char* NomeTravaInstancia = "ServicoVandoroTidevault.lock";

// The lock file of the installation whose program folder is pPastaAplicacao
// (with a trailing "/").
std::string CaminhoTravaInstancia(const std::string& pPastaAplicacao);

// Opens the lock file at pCaminho (creating it, mode 0600) and takes its
// exclusive lock without waiting. The open descriptor holding the lock, or
// one that is not Aberto() when another process holds it. Raises
// EInOutError naming the file and why it cannot serve as the lock: a link,
// or anything but a regular file, at its name; a file of another user or
// with other names; a file that cannot be created or opened.
TDescritorArquivo TomaTravaInstancia(const std::string& pCaminho);

}  // namespace tv
