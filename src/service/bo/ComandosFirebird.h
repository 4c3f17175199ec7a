#pragma once
// The command lines of the Firebird tools that the backup steps run: gfix's
// check and mend of the ERP database, gbak's backup and gbak's restore.
//
// Each is an argument vector (never a shell text) with the login in the
// child's environment, ISC_USER and ISC_PASSWORD, which gbak and gfix read
// when no -user / -password is given: a password on a command line can be
// read by any local user in /proc/<pid>/cmdline. TextoComando gives the line
// as the log shows it, the password replaced by asterisks.
//
// Two forms of gbak:
//   - through the service manager of the local server
//     ("-se localhost:service_mgr"): the server itself reads the database and
//     writes the backup (or reads the backup and writes the database), which
//     is several times faster; used when the database is on this machine's
//     server and the server may write in the work folder;
//   - through the remote protocol ("host:path"): the client receives every
//     page and writes the file; used for a database on another host, so the
//     backup file lands on this machine.
// Both write the same backup and print the same texts.
//
// Plain functions; any thread may call them.
#include <optional>
#include <string>

#include "platform/ProcessoFilho.h"
#include "platform/SqlConexao.h"

namespace tv {

// A database on this machine's server: the service-manager address to reach
// it ("localhost:service_mgr", or with the port or address the path gave)
// and its path on the server.
struct TBancoLocal {
    std::string Servico;
    std::string Caminho;
};
// pOrigem when it names a database of the local server: no host, or the
// host localhost, 127.0.0.1 or ::1 (a port allowed); none otherwise.
std::optional<TBancoLocal> BancoNoServidorLocal(const std::string& pOrigem);

// gfix -mend -full -ignore <database>, the database reached through the
// server.
TComando ComandoGfix(const std::string& pGfix, const TParametrosConexao& pLogin);
// gbak -b -v of pLogin.Database into pArquivo; through the service manager
// when pPeloServidor and the database is local.
TComando ComandoGbakBackup(const std::string& pGbak, const TParametrosConexao& pLogin, const std::string& pArquivo,
                           bool pPeloServidor);
// gbak -r -v -FIX_FSS_M WIN1252 of pArquivo into the local database pBanco
// (a path on this machine); through the service manager when pPeloServidor.
TComando ComandoGbakRestore(const std::string& pGbak, const TParametrosConexao& pLogin, const std::string& pArquivo,
                            const std::string& pBanco, bool pPeloServidor);

// The command as logged: ISC_USER=<user> ISC_PASSWORD=******** and the
// arguments, the program and every argument that is not a switch in double
// quotes. No password ever appears in it.
std::string TextoComando(const TComando& pComando);

}  // namespace tv
