#pragma once
// Exit codes of the program, as the service manager sees them. A start that
// cannot go on ends with one of the failure codes after its reason was
// logged at Erro; the unit file tells systemd not to restart after a
// configuration fault (packaging/VandoroTidevaultService.service).
namespace tv::codigo_saida {

// A stop asked for (SIGTERM, SIGINT), also while the start was still waiting.
inline constexpr int Normal = 0;
// A fault that may pass by itself: the Firebird server not found, the service
// database unreadable, another instance running, a one-instance lock that
// cannot be taken for now (a full disk, a file system refusing locks), any
// failure of the start. systemd may start the service again later. (A failed
// update of the service database does not end the process: the start tries
// it again itself.)
inline constexpr int Falha = 1;
// A fault only the operator mends (sysexits' EX_CONFIG): a wrong program
// name, a Firebird version below 2.5, no INI file, no access to the settings
// store, something in the one-instance lock's way (a link or another user's
// file at its name, TravaInstancia.h). Starting again changes nothing.
inline constexpr int Configuracao = 78;

}  // namespace tv::codigo_saida

namespace tv {

// What a step of the start decided: go on, or end the process with Codigo
// (its reason already logged and written).
struct TDesfechoInicio {
    bool Prossegue = true;
    int Codigo = 0;
};

}  // namespace tv
