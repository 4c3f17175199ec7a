#pragma once
// The machine as the start-up checks (VerificacoesEntrada.h) see it: this
// executable's name and path from /proc/self/exe, the Firebird server
// through TFuncoesBD (the settings ProcessosFirebird and
// ProgramaServidorFirebird), the service database's registration through
// TConexao, and the pauses on the process clock, cut short by a stop.
//
// Thread-safety: for the main thread's start-up; the stop signal may be
// stopped from any thread.
#include "platform/SinalParada.h"
#include "service/host/VerificacoesEntrada.h"

namespace tv {

class TAmbienteEntradaSistema final : public TAmbienteEntrada {
public:
    // REQUIRES: pParada outlives this object.
    explicit TAmbienteEntradaSistema(const TSinalParada& pParada) : vParada(pParada) {}

    std::string NomeExecutavel() override;
    void LeRegistro() override;
    std::string VersaoFirebird() override;
    bool FirebirdRodando() override;
    bool Pausa(std::chrono::milliseconds pDuracao) override;
    bool BancoRegistrado() override;
    bool ArquivoExiste(const std::string& pCaminho) override;
    // Raises Exception when TConexao could not write it (it logged why).
    void RegistraBanco(const std::string& pCaminho) override;
    // 1 when this process takes the exclusive flock of its executable file
    // (at the first call, kept until the process ends): of several started
    // at the same moment one takes it, where counting the processes alone
    // would let each see the others and all end. Otherwise the processes
    // whose executable is this file (by full path, so the 15-character
    // process name never counts and copies of the program in other folders
    // are other installations).
    int32_t InstanciasEmExecucao() override;

private:
    const TSinalParada& vParada;
};

// Running processes whose executable is the file at pCaminho (a full path).
int32_t InstanciasDoExecutavel(const std::string& pCaminho);

}  // namespace tv
