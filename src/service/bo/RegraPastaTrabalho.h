#pragma once
// The rule a work folder must meet, for a folder that exists and for one
// still to be made, judged by walking its path from "/" one folder at a
// time without following any link by name (each level is opened relative to
// the one before, O_NOFOLLOW; a link met on the way is read and its target
// walked the same way). Mode bits and ACLs (platform/AclArquivo.h) both
// count, each read from the folder held open.
//
// The accounts that may change the folder are root, the service's user and
// group, and the Firebird server's user and group; nobody else:
//   - the folder itself belongs to root, the service's user or the server's
//     user; nobody but its owner, the server's group and the service's own
//     group may write in it (not world-writable, not sticky like /tmp, not
//     writable by another group); neither its ACL nor its default ACL (which
//     every file made in it inherits, the backup among them) grants anything
//     to another account or group, and its default ACL nothing to all
//     others;
//   - nobody but root and the service's user and group may rename it or any
//     folder above it, nor a link on its path: every folder that holds a
//     name of the path belongs to root or the service's user and no other
//     group, nobody else and no account its ACL names may write in it (an ACL
//     that lets others only enter or list it is fine); or it is a shared
//     sticky folder of root's or the service's user (like /tmp) and the name
//     in it belongs to root or the service's user. A folder above it that the
//     server's group may write (the work folder, for its Restore/ folder) is
//     refused as well: a member of that group could rename the folder away
//     and put a link to anywhere in its place;
//   - it is no folder of the system: "/", the top-level folders themselves
//     (/var, /home, /opt, /srv, /tmp, ...), a folder right under /var, and
//     anything in /etc, /usr, /bin, /sbin, /lib*, /boot, /proc, /sys, /dev
//     or /run. A data folder right under "/" (/dados) is no such folder;
//   - a folder still to be made is made only where no other account or
//     system component trusts what it finds (judged where the path really
//     leads, past its links): never in a home (/root, /home), nor anywhere
//     in /var but /var/backups and /var/tmp (/var/spool, /var/mail, /var/lib,
//     /var/www, ...), unless inside the installation's own folder; and the
//     default ACL of the folder it is made in, which the folder inherits,
//     must meet the folder's own ACL rule.
//
// Besides the rule, the walk says whether the server's user could reach the
// folder: enter every folder of the path and, for a folder that exists,
// write in it (owner, group, mode and ACL, by the system's own check).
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
    std::vector<gid_t> GruposServidor;      // every group it belongs to, for its access
};

// Why a folder is refused: what is wrong and what the operator can change.
struct TMotivoPasta {
    std::string Motivo;    // "" when nothing is wrong
    std::string Correcao;  // a sentence, without its final "."
    bool Vazio() const { return Motivo.empty(); }
};

// What the walk of a work folder's path found.
struct TPastaJulgada {
    // errno of the call that stopped the walk (a folder that cannot be
    // searched, a name that is no folder, ENOENT for a missing level after
    // "..", an ACL that cannot be read); 0 when the path was walked. Recusa
    // is empty then.
    int Erro = 0;
    // Why the rule refuses the folder (empty when it accepts it, or Erro).
    TMotivoPasta Recusa;
    // The deepest folder of the path that exists, open (O_PATH): the folder
    // itself when Faltantes is empty, else the one the missing levels are to
    // be made in; and its path with every link resolved.
    TDescritorArquivo Existente;
    std::string CaminhoExistente;
    // The names of the missing levels, outermost first.
    std::vector<std::string> Faltantes;
    // The first folder of the path the server's user cannot enter ("" when
    // it enters them all, or when it does not exist).
    std::string ServidorNaoEntra;
    // The folder exists and the server's user enters and writes it.
    bool ServidorGrava = false;
    // The folder exists and its ACL has entries beyond the mode bits.
    bool AclNaPasta = false;
};

// Walks pPasta (relative to the current folder when it is not absolute) and
// judges it by the rule above: an existing folder as it stands, a missing
// one as it would stand when made in its deepest existing folder by this
// process (its own, given to the server's group). pPastaInstalacao is the
// installation's own folder, with its links resolved ("" for none). Nothing
// is created or changed.
TPastaJulgada JulgaPastaTrabalho(const std::string& pPasta, const TContasPastaTrabalho& pContas,
                                 const std::string& pPastaInstalacao = "");

}  // namespace tv
