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
// write in it or reach it through an ACL, nobody else may rename it or a
// folder above it, it is no folder of the system, and a missing one is made
// only where no other account or system component trusts what it finds.
// Otherwise the step fails at once with a text naming the folder, why, and
// what to change, and nothing is made or changed.
//
// A step whose folder the server itself must write (the restore, and the
// steps before it in a run that test-restores its backup) also needs the
// server's user to enter every folder of the path and write in the folder;
// when it cannot, the step fails at once in the same way, before any tool
// runs, naming the account.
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

// What PreparaPastaTrabalho made of a work folder.
struct TPastaPreparada {
    bool Pronta = false;         // it exists (made now or before) and is accepted
    bool ServidorGrava = false;  // the server's user enters and writes it
    bool Recusada = false;       // refused by the rule (Motivo says why)
    // When not Pronta: for a refused folder "A pasta de trabalho <path> não
    // pode ser usada: <why>. <what to change>."; otherwise why it could not
    // be made, a sentence to follow the step's own text ("" when nothing
    // more is known).
    std::string Motivo;
};

// Checks pPasta as above and creates it when it is missing (only its last
// level, or every missing level when pTodosNiveis; the levels between get
// mode 0755), giving the folder to the group of pUsuarioServidor; a folder
// that cannot be given to that group is left to this process alone (mode
// 0700) and an Alerta line says why. pServidorPrecisa: the server's user
// must enter and write the folder. pPastaInstalacao: the installation's own
// folder, in which a missing folder may be made wherever it lies.
TPastaPreparada PreparaPastaTrabalho(const std::string& pPasta, bool pTodosNiveis, bool pServidorPrecisa,
                                     const std::string& pUsuarioServidor, const std::string& pPastaInstalacao);

// The user id of the account pNome; none for an unknown or empty name.
std::optional<uid_t> UidDoUsuario(const std::string& pNome);

// A file this process wrote, made readable by the folder's group (mode
// 0640) so that the server can read it; another's file is left alone.
void EntregaArquivoAoServidor(const std::string& pArquivo);

}  // namespace tv
