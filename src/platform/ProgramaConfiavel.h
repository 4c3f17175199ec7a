#pragma once
// Whether a program named by a setting may be run by this service. The
// service runs gbak and gfix with the plans' logins in their environment,
// and the Firebird server program to read its version; a program that
// another account can change (or swap, by changing a folder on its path)
// would run as the service's user and receive those logins.
//
// A program is trusted when its path, with every link resolved, names a
// regular file
//   - owned by root or by this process's effective user, and
//   - not writable by its group or by others,
// and every folder above it, up to "/", is owned by root or by this
// process's effective user and not writable by its group or by others. A
// folder owned by root with the sticky bit (such as /tmp) is accepted even
// when others may write in it: there nobody but its owner and root can
// rename or remove an entry they do not own, and the entry below it is
// itself held to the rule. Write access granted through an ACL shows in the
// group bits (the ACL mask), so it is refused as well.
//
// The resolved path is what must be run: every name on it is held by root
// or the service's user, so nobody else can change what it names between
// the check and the start, which a link on the configured path (in a folder
// another account may write) could.
//
// A plain function; any thread may call it.
#include <string>

namespace tv {

struct TProgramaConfiavel {
    enum class TSituacao {
        Aceito,    // may be run, from Caminho
        Ausente,   // nothing at the path (or the path is empty)
        Recusado,  // something is there, but it may not be run (Motivo)
    };
    TSituacao Situacao = TSituacao::Ausente;
    std::string Caminho;  // the resolved path to run (when Aceito)
    std::string Motivo;   // why it is Ausente or Recusado, in the system's language
};

// The check of the program at pCaminho, an absolute path (a relative one,
// which would depend on the current folder or PATH, is refused).
TProgramaConfiavel VerificaProgramaConfiavel(const std::string& pCaminho);

}  // namespace tv
