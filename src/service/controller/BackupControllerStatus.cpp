// The status tick of TBackupController: each active plan's summary status
// written into its ERP database.
#include <exception>
#include <memory>

#include "data/SessaoBkp.h"
#include "data/dao/ConexaoDados.h"
#include "foundation/FalhasRepetidas.h"
#include "foundation/LogArquivo.h"
#include "platform/SqlConexao.h"
#include "service/bo/BackupBO.h"
#include "service/controller/BackupController.h"

namespace tv {

namespace {

// The failure of a whole status tick (the service database away), which
// belongs to no plan.
const char* const CausaStatus = "atualização dos status";

}  // namespace

void TBackupController::AtualizaStatusBackupEmTodosBancosDeOrigem() {
    if (vParando) return;
    LogArquivo().Info(this, "AtualizaStatusBackupNoBancoDeOrigem");
    try {
        const std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico(TRegistroFalha::PorSurto);
        TBackupBO backupBO(conexao.get());
        const auto planos = backupBO.RetornaLista(" ATIVO = 1 ");
        FalhasRepetidas().Cessou(this, 0, CausaStatus, "O status dos backups voltou a ser atualizado.");
        if (!planos) return;
        // Runs of any process (the desktop program's too) in the backup
        // stage, as the table shows them now: their databases are left
        // alone, as are those this process has reserved.
        TSessaoBkp& sessao = TSessaoBkp::get();
        sessao.SincronizaDadosSessaoCompartilhada(conexao.get());
        const auto emBackup = sessao.InfoExecucoesBackup().ItemsByStatusExecucao({TStatusExecucao::seBackup});
        for (const auto& plano : *planos) {
            const std::string ids = "Backup ID: " + std::to_string(plano->ID) + " Origem: " + plano->Origem;
            if (emBackup->CustomIndexOf(plano->ID, plano->Origem) >= 0 || !vReservas.IniciaEscrita(plano->Origem)) {
                LogArquivo().Debug(this, "Banco de origem em backup; status não atualizado. " + ids);
                continue;
            }
            struct TFim {
                TReservasOrigem& Reservas;
                const std::string& Origem;
                ~TFim() { Reservas.FimEscrita(Origem); }
            } fim{vReservas, plano->Origem};
            LogArquivo().Info(this, "Atualizando status backup no banco de origem. " + ids);
            backupBO.AtualizaStatusBackupNoBancoDeOrigem(plano.get(), TStatusExecucao::seNull,
                                                         TStatusTransferencia::stNull, nullptr);
        }
    } catch (const std::exception& E) {
        // Every tick fails the same way while the service database stays
        // away: said when it starts, then once an hour, and when it clears.
        FalhasRepetidas().Ocorreu(this, TTipoLog::Erro, 0, CausaStatus,
                                  std::string("Erro ao atualizar status backup no bando de origem. Motivo: ") +
                                      E.what());
    }
}

}  // namespace tv
