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
//     page; used for a database on another host, so the backup file lands
//     on this machine, or when the server may not write the work folder.
//     gbak then runs as the service's user in a folder the server's group
//     may change, so it never opens a work file by its name there: it
//     writes the backup to its standard output ("stdout" where the file
//     stood) and restores from its standard input ("stdin"), and the caller
//     hands it the file it created, or holds, as that output or input
//     (TComando::DescritorSaida / DescritorEntrada). Its verbose lines then
//     go to its standard error on a backup, to its standard output on a
//     restore; the runner captures both.
// Both write the same backup and print the same texts. The backup steps
// restore through the service manager only: the server creates the
// restored database itself in either form, so it must reach the folder
// anyway.
//
// Plain functions; any thread may call them.
#include <optional>
#include <string>

#include "platform/ProcessoFilho.h"
#include "platform/SqlConexao.h"

namespace tv {

// A database on this machine's server: the service-manager address to reach
// it ("localhost:service_mgr", or with a port number or host the path gave)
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
// gbak -b -v of pLogin.Database: through the service manager into pArquivo
// when pPeloServidor and the database is local; else through the remote
// protocol into its standard output, for the caller to hand it the file it
// made at pArquivo.
TComando ComandoGbakBackup(const std::string& pGbak, const TParametrosConexao& pLogin, const std::string& pArquivo,
                           bool pPeloServidor);
// gbak -r -v -FIX_FSS_M WIN1252 into the local database pBanco (a path on
// this machine): of pArquivo through the service manager when
// pPeloServidor; else of its standard input, for the caller to hand it the
// backup open.
TComando ComandoGbakRestore(const std::string& pGbak, const TParametrosConexao& pLogin, const std::string& pArquivo,
                            const std::string& pBanco, bool pPeloServidor);
// Whether pComando is a gbak run through the service manager (the server
// opens its files by name), not through the remote protocol.
bool GbakPeloServidor(const TComando& pComando);

// The command as logged: ISC_USER=<user> ISC_PASSWORD=******** and the
// arguments, the program and every argument that is not a switch in double
// quotes. No password ever appears in it.
std::string TextoComando(const TComando& pComando);

}  // namespace tv
