// What the schedule tick of TBackupController does before it takes the
// backup lock: runs left unfinished are taken up again, and the manual runs
// the desktop program left behind end failed, so no row holds the
// one-backup gate for good.
#include <exception>
#include <memory>
#include <set>

#include "data/dao/ConexaoDados.h"
#include "data/dao/ExecucaoDAO.h"
#include "foundation/FalhasRepetidas.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/EncerramentoFalha.h"
#include "service/controller/ProgramaCompanheiro.h"
#include "service/controller/TextosFila.h"

namespace tv {

namespace {

// The failure of a whole check of the manual runs, which belongs to no plan.
const char* const CausaManuais = "verificação dos backups manuais";

// A manual run in a backup stage.
const char* const FiltroManuaisEmBackup = " STATUS IN (2, 3, 4) AND BACKUP_MANUAL = 1 ";

const std::string HorasLimite = std::to_string(LimiteManualSemMudanca.count()) + " horas";

std::string TextoSemVisao(const TVisaoAnexos& pVisao) {
    return "o usuário " + pVisao.Usuario +
           " do banco de dados do serviço não é SYSDBA, dono do banco nem usa a função RDB$ADMIN, e o servidor "
           "Firebird só lhe mostra as próprias conexões: não é possível saber se o programa Vandoro Tide Vault que ";
}

// The Alerta of a manual run kept for want of sight of its program.
std::string TextoMantida(const TExecucaoBackup& pExecucao, const TVisaoAnexos& pVisao) {
    return "O backup manual em andamento (etapa: " + RetornaDescricaoStatusExecucao(pExecucao.Status) +
           ") não será encerrado agora: " + TextoSemVisao(pVisao) +
           "o executa ainda está conectado. Ele será encerrado como interrompido se ficar " + HorasLimite +
           " sem mudança.";
}

// Why a manual run ends, without its stage.
std::string TextoInterrompida(const TVisaoAnexos& pVisao) {
    if (pVisao.VeTodos)
        return "O backup manual foi interrompido: o programa Vandoro Tide Vault que o executava não está mais "
               "conectado ao banco de dados do serviço.";
    return "O backup manual foi interrompido: a execução ficou " + HorasLimite + " sem mudança, e " +
           TextoSemVisao(pVisao) + "o executava ainda está conectado.";
}

}  // namespace

void TBackupController::RetomaExecucoesOrfas() {
    VerificaBackupsNaoConcluidos();
    EncerraManuaisAbandonadas();
}

void TBackupController::EncerraManuaisAbandonadas() {
    try {
        const std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico(TRegistroFalha::PorSurto);
        TExecucaoBackupDAO execucaoDAO(conexao.get());
        const auto manuais = execucaoDAO.RetornaLista(std::string(FiltroManuaisEmBackup) + " ORDER BY ID");
        FalhasRepetidas().Cessou(this, 0, CausaManuais, "Os backups manuais interrompidos voltaram a ser verificados.");
        std::set<int32_t> ids;
        if (manuais)
            for (const auto& lida : *manuais) ids.insert(lida->ID);
        vManuais.Mantem(ids);
        if (ids.empty()) return;
        // Read after the runs: a run the program ended meanwhile is no
        // longer in its stage when it is read again below.
        const TInstante agora = RelogioAtual()->Continuo();
        if (CompanheiroConectado(*conexao)) {
            vManuais.ProgramaVisto(agora);
            return;
        }
        const TVisaoAnexos visao = VisaoDosAnexos(*conexao);
        TProcessosBO processos(conexao.get());
        for (const auto& lida : *manuais) {
            try {
                // Held until the run's failed row is written: an overlapping
                // tick leaves the run alone, a later one reads that row.
                const TVigiaManuais::TReserva reserva = vManuais.Reserva(lida->ID);
                if (!reserva) continue;
                const std::string assinatura = AssinaturaManual(*lida);
                // A login that sees only its own attachments cannot tell a
                // program gone from one attached under another login: only a
                // run that stood still for the bound counts as left behind.
                if (!visao.VeTodos && agora - vManuais.Observa(lida->ID, assinatura, agora) < LimiteManualSemMudanca) {
                    if (vManuais.PrimeiroAlerta(lida->ID))
                        LogArquivo().Alerta(this, IdsBackup(*lida) + ". " + TextoMantida(*lida, visao));
                    continue;
                }
                std::unique_ptr<TExecucaoBackup> execucao = execucaoDAO.Retorna(
                    " ID = " + std::to_string(lida->ID) + " AND STATUS = " +
                    std::to_string(static_cast<int>(lida->Status)) + " AND BACKUP_MANUAL = 1 ");
                if (!execucao || AssinaturaManual(*execucao) != assinatura) continue;
                execucao->Status = TStatusExecucao::seErro;
                execucao->Status_Transf = TStatusTransferencia::stErro;
                execucao->Observacao = TextoInterrompida(visao) + " Etapa em que parou: " +
                                       RetornaDescricaoStatusExecucao(lida->Status) + ".";
                LogArquivo().Erro(this, IdsBackup(*execucao) + ". " + execucao->Observacao);
                EncerraExecucaoComFalha(this, *execucao, processos, *conexao);
            } catch (const std::exception& E) {
                LogArquivo().Erro(this, "Não foi possível encerrar o backup manual interrompido. " +
                                            IdsBackup(*lida) + ". Motivo: " + E.what());
            }
        }
    } catch (const std::exception& E) {
        // While the service database stays away every tick fails the same
        // way: said when it starts, then once an hour, and when it clears.
        FalhasRepetidas().Ocorreu(this, TTipoLog::Erro, 0, CausaManuais,
                                  std::string("Erro ao verificar backups manuais interrompidos: ") + E.what());
    }
}

}  // namespace tv
