#pragma once
// The work folders of the backup steps (the work folder and its Restore/
// folder) are shared by this service and the local Firebird server: the
// server writes the backup and the test restore's database itself when it
// works through its service manager, which is many times faster than
// passing every page through a client.
//
// A folder the service makes itself (missing when a step needs it) is
// given to the group of the server's user with mode 2770: the service and
// the server read and write it, nobody else reaches the files in it (a
// backup is the whole ERP database), and the set-group bit gives every file
// made in it the same group. The service's user belongs to that group
// (packaging).
//
// A folder that already exists (the setting names it, or the installation
// made it) is never changed: no owner, group or mode of it. It is used only
// when it is the service's user's, no other account but the server's group
// (or the service's own group) may write in it (no world-writable or sticky
// folder, like /tmp), and it is no folder of the system ("/", a folder
// right under it, anything in /etc, /usr, /bin, /sbin, /lib*, /boot, /proc,
// /sys, /run, a folder right under /var or /dev); otherwise the step fails
// at once with a text naming the folder and why.
//
// The server's user is the setting UsuarioServidorFirebird
// (foundation/Definicoes.h). Plain functions; any thread may call them.
#include <sys/types.h>

#include <optional>
#include <string>

namespace tv {

// Creates pPasta when it is missing (only its last level, or every missing
// level when pTodosNiveis) and gives what it created to the group of
// pUsuarioServidor as above; a folder that cannot be given to that group is
// left to this process alone (mode 0700) and an Alerta line says why. An
// existing folder is checked as above and left as it is. False when the
// folder does not exist afterwards, or is refused: pMotivo then says "A
// pasta de trabalho <path> não pode ser usada: <why>." (it stays empty when
// the folder could not be created).
bool PreparaPastaTrabalho(const std::string& pPasta, bool pTodosNiveis, const std::string& pUsuarioServidor,
                          std::string* pMotivo = nullptr);

// Whether pUsuarioServidor may create files in pPasta, judged by the
// folder's owner, group and mode. False for an unknown user or a missing
// folder.
bool ServidorEscreveNaPasta(const std::string& pPasta, const std::string& pUsuarioServidor);

// The user id of the account pNome; none for an unknown or empty name.
std::optional<uid_t> UidDoUsuario(const std::string& pNome);

// A file this process wrote, made readable by the folder's group (mode
// 0640) so that the server can read it; another's file is left alone.
void EntregaArquivoAoServidor(const std::string& pArquivo);

}  // namespace tv
