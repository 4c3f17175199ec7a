#pragma once
// The machine as the start-up checks (VerificacoesEntrada.h) see it: this
// executable's name from /proc/self/exe, the settings store's file, the
// installation's one-instance lock file, the Firebird server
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
    std::optional<TModoArquivo> ModoRegistro() override;
    std::string VersaoFirebird() override;
    bool FirebirdRodando() override;
    bool Pausa(std::chrono::milliseconds pDuracao) override;
    bool BancoRegistrado() override;
    bool ArquivoExiste(const std::string& pCaminho) override;
    // Raises Exception when TConexao could not write it (it logged why).
    void RegistraBanco(const std::string& pCaminho) override;
    // The lock of TravaInstancia.h in the application folder's log/ (made
    // when missing), taken at the first call and kept until the process
    // ends; later calls answer true.
    bool TomaInstancia() override;

private:
    const TSinalParada& vParada;
};

}  // namespace tv
