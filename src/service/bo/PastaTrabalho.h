#pragma once
// The work folders of the backup steps (the work folder and its Restore/
// folder) are shared by this service and the local Firebird server: the
// server writes the backup and the test restore's database itself when it
// works through its service manager, which is many times faster than
// passing every page through a client.
//
// A folder this process owns is given to the group of the server's user
// with mode 2770: the service and the server read and write it, nobody
// else reaches the files in it (a backup is the whole ERP database), and the
// set-group bit gives every file made in it the same group. The service's
// user belongs to that group (packaging). A folder of another owner is used
// as it stands.
//
// The server's user is the setting UsuarioServidorFirebird
// (foundation/Definicoes.h). Plain functions; any thread may call them.
#include <sys/types.h>

#include <optional>
#include <string>

namespace tv {

// Creates pPasta when it is missing (only its last level, or every missing
// level when pTodosNiveis) and, when this process owns it, gives it to the
// group of pUsuarioServidor as above. A folder that cannot be given to that
// group is left to this process alone (mode 0700) and an Alerta line says
// why. False when the folder does not exist afterwards.
bool PreparaPastaTrabalho(const std::string& pPasta, bool pTodosNiveis, const std::string& pUsuarioServidor);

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
