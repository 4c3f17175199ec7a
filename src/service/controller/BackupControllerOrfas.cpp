// What the schedule tick of TBackupController does before it takes the
// backup lock: runs left unfinished are taken up again, and the manual runs
// the desktop program left behind end failed, so no row holds the
// one-backup gate for good.
#include <exception>
#include <memory>

#include "data/dao/ConexaoDados.h"
#include "data/dao/ExecucaoDAO.h"
#include "foundation/LogArquivo.h"
#include "platform/SqlConexao.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/EncerramentoFalha.h"
#include "service/controller/ProgramaCompanheiro.h"
#include "service/controller/TextosFila.h"

namespace tv {

namespace {

// A manual run in a backup stage.
const char* const FiltroManuaisEmBackup = " STATUS IN (2, 3, 4) AND BACKUP_MANUAL = 1 ";

}  // namespace

void TBackupController::RetomaExecucoesOrfas() {
    VerificaBackupsNaoConcluidos();
    EncerraManuaisAbandonadas();
}

void TBackupController::EncerraManuaisAbandonadas() {
    try {
        const std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico();
        TExecucaoBackupDAO execucaoDAO(conexao.get());
        const auto manuais = execucaoDAO.RetornaLista(std::string(FiltroManuaisEmBackup) + " ORDER BY ID");
        if (!manuais || manuais->empty()) return;
        // Read after the runs: a run the program ended meanwhile is no
        // longer in its stage when it is read again below.
        if (CompanheiroConectado(*conexao)) return;
        TProcessosBO processos(conexao.get());
        for (const auto& lida : *manuais) {
            try {
                std::unique_ptr<TExecucaoBackup> execucao = execucaoDAO.Retorna(
                    " ID = " + std::to_string(lida->ID) + " AND STATUS = " +
                    std::to_string(static_cast<int>(lida->Status)) + " AND BACKUP_MANUAL = 1 ");
                if (!execucao) continue;
                execucao->Status = TStatusExecucao::seErro;
                execucao->Status_Transf = TStatusTransferencia::stErro;
                execucao->Observacao =
                    "O backup manual foi interrompido: o programa Vandoro Tide Vault que o executava não está mais "
                    "conectado ao banco de dados do serviço. Etapa em que parou: " +
                    RetornaDescricaoStatusExecucao(lida->Status) + ".";
                LogArquivo().Erro(this, IdsBackup(*execucao) + ". " + execucao->Observacao);
                EncerraExecucaoComFalha(this, *execucao, processos, *conexao);
            } catch (const std::exception& E) {
                LogArquivo().Erro(this, "Não foi possível encerrar o backup manual interrompido. " +
                                            IdsBackup(*lida) + ". Motivo: " + E.what());
            }
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro ao verificar backups manuais interrompidos: ") + E.what());
    }
}

}  // namespace tv
