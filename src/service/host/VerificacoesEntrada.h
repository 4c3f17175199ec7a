#pragma once
// The checks the program runs every time it starts, before the service host:
//   1. the executable's name is exactly "ServicoVandoroTidevault"
//      (compared with case, with no extension);
//   1a. the settings store can be read: the checks below read their
//      settings from it, and a store that cannot be read would pass for a
//      Firebird server that does not run;
//   1b. a settings store that users other than its owner may open (it holds
//      the archive key and the OAuth secret) is logged at Alerta, naming the
//      file and its mode; the start goes on (an operator's layout may rely
//      on it);
//   2. the installed Firebird server is not older than 2.5 (a version that
//      cannot be read passes);
//   3. the Firebird server process runs: checked, and while it does not,
//      one Debug line, a pause of 5 s (through the environment, which waits
//      on the process clock) and another check; the start gives up after the
//      31st failed check;
//   4. when the service database is not registered for the module and the
//      default file (<folder>Banco/VandoroBackup.FB) exists, its path is
//      registered with an empty login;
//   5. no other process runs this installation: the process takes the
//      installation's one-instance lock (TravaInstancia.h) and holds it
//      until it ends. Installations in other folders have locks of their
//      own; of several started at the same moment exactly one goes on. A
//      lock file that cannot serve ends the start naming it and why: as a
//      configuration fault when only the operator can mend it (a link
//      planted at its name, a file of another user), otherwise as a fault
//      that may pass, like another instance (a full disk, a file system
//      refusing locks; TravaInstancia.h).
// No library is written beside the executable: the program uses the
// system's OpenSSL.
//
// Each check that fails logs its line at Erro, waits until the log wrote it
// and answers the exit code the process must end with
// (service/host/CodigosSaida.h). A stop asked for while the server is
// awaited ends the wait at once.
//
// Everything the checks look at comes through TAmbienteEntrada, so a test
// plays any machine: the system's is AmbienteEntradaSistema.h.
//
// Thread-safety: run on the program's main thread, before the service
// starts.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "service/host/CodigosSaida.h"

namespace tv {

// The program's executable name.
inline constexpr const char* NomeExecutavelServico = "ServicoVandoroTidevault";
// The service database's default place, below the program's folder.
inline constexpr const char* CaminhoBancoPadrao = "Banco/VandoroBackup.FB";
// Checks of the server process, and the pause between two of them.
inline constexpr int32_t VerificacoesFirebird = 31;
inline constexpr std::chrono::milliseconds PausaVerificacaoFirebird{5000};

// A file as the checks see it: its path and its permission bits.
struct TModoArquivo {
    std::string Caminho;
    mode_t Modo = 0;
};

class TAmbienteEntrada {
public:
    virtual ~TAmbienteEntrada() = default;
    // File name of the running executable, without folder.
    virtual std::string NomeExecutavel() = 0;
    // Reads the settings store (a missing one is empty); raises when it
    // cannot be read.
    virtual void LeRegistro() = 0;
    // The settings store's file and mode (links followed); none when there
    // is no file.
    virtual std::optional<TModoArquivo> ModoRegistro() = 0;
    // The installed server's version "major.minor.release.build", or "".
    virtual std::string VersaoFirebird() = 0;
    virtual bool FirebirdRodando() = 0;
    // Waits pDuracao; true when a stop was asked for meanwhile (or before).
    virtual bool Pausa(std::chrono::milliseconds pDuracao) = 0;
    // Whether the service database is registered for the module. May raise.
    virtual bool BancoRegistrado() = 0;
    virtual bool ArquivoExiste(const std::string& pCaminho) = 0;
    // Registers pCaminho as the service database, with an empty login.
    // Raises when it cannot be written.
    virtual void RegistraBanco(const std::string& pCaminho) = 0;
    // Takes the installation's one-instance lock for the rest of the
    // process's life; false when another process holds it. Raises with the
    // reason when the lock cannot be used: ETravaInstancia
    // (TravaInstancia.h), which says whether the operator must mend it.
    virtual bool TomaInstancia() = 0;
};

// Runs the checks in order against pAmbiente; pPastaAplicacao is the
// program's folder with a trailing "/".
TDesfechoInicio VerificaEntrada(TAmbienteEntrada& pAmbiente, const std::string& pPastaAplicacao);

// The Alerta line of a settings store that others may open.
std::string TextoRegistroExposto(const TModoArquivo& pArquivo);

// Whether a version text "major.minor[...]" names a server older than 2.5;
// false for a text that does not start with two numbers.
bool VersaoFirebirdInvalida(const std::string& pVersao);

}  // namespace tv
