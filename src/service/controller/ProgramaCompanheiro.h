#pragma once
// The companion desktop program (VandoroTidevault) as the service database
// shows it: the program that starts backups by hand shares this database,
// and a manual run it left in a backup stage holds the one-backup gate only
// while the program is still attached (BackupController.h).
//
// An attachment is the companion's when the client program it names
// (MON$ATTACHMENTS.MON$REMOTE_PROCESS: the program's path as the client sent
// it, a Linux path or a Windows "C:\...\VandoroTidevault.exe") has the
// companion's file name, in any letter case, with or without ".exe". This
// service's own attachments never count.
//
// Plain functions; any thread may call them with a connection of its own.
#include <string>
#include <string_view>

namespace tv {

class TSQLConnection;

// Whether pProcesso names the companion program.
bool ProcessoDoCompanheiro(std::string_view pProcesso);

// Whether the companion program is attached to the database of pConexao,
// among the attachments its login sees (VisaoDosAnexos). Raises when the
// attachments cannot be read.
bool CompanheiroConectado(TSQLConnection& pConexao);

// What the login of a connection sees of its database's attachments. The
// server lists every attachment to SYSDBA, to the database's owner and to a
// login using the RDB$ADMIN role, and to any other login only its own: the
// companion program attached under another login is then not listed,
// though it runs.
struct TVisaoAnexos {
    bool VeTodos = false;
    std::string Usuario;  // the login's user, as the server names it
};
// Raises when it cannot be read.
TVisaoAnexos VisaoDosAnexos(TSQLConnection& pConexao);

}  // namespace tv
