#pragma once
// The rule a work folder must meet, for a folder that exists and for one
// still to be made, judged by walking its path from "/" one folder at a
// time without following any link by name (each level is opened relative to
// the one before, O_NOFOLLOW; a link met on the way is read and its target
// walked the same way).
//
// The accounts that may change the folder are root, the service's user and
// group, and the Firebird server's user and group; nobody else:
//   - the folder itself belongs to root, the service's user or the server's
//     user; nobody but its owner, the server's group and the service's own
//     group may write in it (not world-writable, not sticky like /tmp, not
//     writable by another group);
//   - nobody but root and the service's user and group may rename it or any
//     folder above it, nor a link on its path: every folder that holds a
//     name of the path belongs to root or the service's user and no other
//     group and nobody else may write in it; or it is a shared sticky folder
//     of root's or the service's user (like /tmp) and the name in it belongs
//     to root or the service's user. A folder above it that the server's
//     group may write (the work folder, for its Restore/ folder) is refused
//     as well: a member of that group could rename the folder away and put a
//     link to anywhere in its place;
//   - it is no folder of the system: "/", the top-level folders themselves
//     (/var, /home, /opt, /srv, /tmp, ...), a folder right under /var, and
//     anything in /etc, /usr, /bin, /sbin, /lib*, /boot, /proc, /sys, /dev
//     or /run. A data folder right under "/" (/dados) is no such folder.
//
// Plain functions; any thread may call them.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/DescritorArquivo.h"

namespace tv {

// The accounts the rule trusts besides root.
struct TContasPastaTrabalho {
    uid_t Servico = 0;                      // this process's effective user
    gid_t GrupoServico = 0;                 // and group
    std::optional<uid_t> UsuarioServidor;   // the Firebird server's user, when it exists
    std::optional<gid_t> GrupoServidor;     // its group
};

// What the walk of a work folder's path found.
struct TPastaJulgada {
    // errno of the call that stopped the walk (a folder that cannot be
    // searched, a name that is no folder, ENOENT for a missing level after
    // ".."); 0 when the path was walked. Motivo is empty then.
    int Erro = 0;
    // Why the rule refuses the folder ("" when it accepts it, or Erro).
    std::string Motivo;
    // The deepest folder of the path that exists, open (O_PATH): the folder
    // itself when Faltantes is empty, else the one the missing levels are to
    // be made in.
    TDescritorArquivo Existente;
    // The names of the missing levels, outermost first.
    std::vector<std::string> Faltantes;
};

// Walks pPasta (relative to the current folder when it is not absolute) and
// judges it by the rule above: an existing folder as it stands, a missing
// one as it would stand when made in its deepest existing folder by this
// process (its own, given to the server's group). Nothing is created or
// changed.
TPastaJulgada JulgaPastaTrabalho(const std::string& pPasta, const TContasPastaTrabalho& pContas);

}  // namespace tv
