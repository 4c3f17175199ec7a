#pragma once
// The work folders of the backup steps (the work folder and its Restore/
// folder) are shared by this service and the local Firebird server: the
// server writes the backup and the test restore's database itself when it
// works through its service manager, which is many times faster than
// passing every page through a client.
//
// Either folder is used only when it meets the rule of
// service/bo/RegraPastaTrabalho.h, whether it exists or is to be made:
// nobody but root, the service's user and the server's user and group may
// write in it, nobody else may rename it or a folder above it, and it is no
// folder of the system. Otherwise the step fails at once with a text naming
// the folder and why, and nothing is made or changed.
//
// A folder that exists is never changed: no owner, group or mode of it. A
// missing one is made only where the rule accepts it, each level in the
// folder opened before it and opened itself without following a link; the
// folder is then given, through that descriptor, to the group of the
// server's user with mode 2770: the service and the server read and write
// it, nobody else reaches the files in it (a backup is the whole ERP
// database), and the set-group bit gives every file made in it the same
// group. The service's user belongs to that group (packaging).
//
// The server's user is the setting UsuarioServidorFirebird
// (foundation/Definicoes.h). Plain functions; any thread may call them.
#include <sys/types.h>

#include <optional>
#include <string>

namespace tv {

// Checks pPasta as above and creates it when it is missing (only its last
// level, or every missing level when pTodosNiveis; the levels between get
// mode 0755), giving the folder to the group of pUsuarioServidor; a folder
// that cannot be given to that group is left to this process alone (mode
// 0700) and an Alerta line says why. False when the folder is refused:
// pMotivo then says "A pasta de trabalho <path> não pode ser usada: <why>.";
// or when it cannot be reached or made (pMotivo is left as it is).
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
