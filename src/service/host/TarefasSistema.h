#pragma once
// The service host's tasks as the running system does them
// (TarefasServico.h): the Firebird helpers and the schema updater at the
// start, the backup and transfer controllers for the ticks and the stop, the
// cloud rules for the daily report and the cloud log, and the child-process
// runner for the stop.
//
// Thread-safety: as TarefasServico.h; this object holds no state but the
// bound below, fixed at its making.
#include <chrono>

#include "service/host/TarefasServico.h"

namespace tv {

// How long a transaction of the start-time check and update waits for
// another attachment's lock (an operator's session altering a table the
// update changes) before the step fails. The structure step tries three
// times, so a lock that stays ends the update, logged with the server's
// reason, within about half a minute; the host then tries again later.
inline constexpr std::chrono::seconds EsperaBloqueioAtualizacao{10};

class TTarefasSistema final : public TTarefasServico {
public:
    // pEsperaBloqueio: the bound above (tests use a shorter one).
    explicit TTarefasSistema(std::chrono::seconds pEsperaBloqueio = EsperaBloqueioAtualizacao)
        : vEsperaBloqueio(pEsperaBloqueio) {}

    bool FirebirdRodando() override;
    // On the shared connection (TConexao::getConn); raises Exception when no
    // service database is registered.
    bool BancoDesatualizado(const TSinalParada& pParada) override;
    // On the shared connection attached anew (TConexao::getConnNova), so
    // each try meets the database as it stands then.
    // Both with the lock bound on every transaction they start; the stop
    // interrupts the shared connection (TSQLConnection::Interrompe), which
    // is then closed, so its next use attaches anew.
    std::optional<std::string> AtualizaBanco(const TSinalParada& pParada) override;
    // On the shared connection, as the update.
    std::string EnderecoNuvem() override;
    // Through the cloud rules given pParada (TQVXCloudBO::DefineParada).
    void RegistraLogNuvem(const std::string& pIdUnico, const std::string& pObservacao,
                          const TSinalParada& pParada) override;
    void AtualizaStatusBackup() override;
    void VerificaFilaBackup() override;
    void VerificaFilaTransferencia() override;
    void AtualizaBackupsCadastrados(const TSinalParada& pParada) override;
    // FinalizarProcessos_ExecComando(10).
    void FinalizaProcessosFilhos() override;
    bool ParaTrabalhadores(std::chrono::milliseconds pLimite) override;

private:
    const std::chrono::seconds vEsperaBloqueio;
};

}  // namespace tv
