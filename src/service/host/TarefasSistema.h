#pragma once
// The service host's tasks as the running system does them
// (TarefasServico.h): the Firebird helpers and the schema updater at the
// start, the backup and transfer controllers for the ticks and the stop, the
// cloud rules for the daily report and the cloud log, and the child-process
// runner for the stop.
//
// Thread-safety: as TarefasServico.h; this object holds no state.
#include "service/host/TarefasServico.h"

namespace tv {

class TTarefasSistema final : public TTarefasServico {
public:
    bool FirebirdRodando() override;
    // On the shared connection (TConexao::getConn); raises Exception when no
    // service database is registered.
    bool BancoDesatualizado() override;
    // On the shared connection attached anew (TConexao::getConnNova), so
    // each try meets the database as it stands then.
    std::optional<std::string> AtualizaBanco() override;
    // On the shared connection, as the update.
    std::string EnderecoNuvem() override;
    void RegistraLogNuvem(const std::string& pIdUnico, const std::string& pObservacao) override;
    void AtualizaStatusBackup() override;
    void VerificaFilaBackup() override;
    void VerificaFilaTransferencia() override;
    void AtualizaBackupsCadastrados(const TSinalParada& pParada) override;
    // FinalizarProcessos_ExecComando(10).
    void FinalizaProcessosFilhos() override;
    bool ParaTrabalhadores(std::chrono::milliseconds pLimite) override;
};

}  // namespace tv
