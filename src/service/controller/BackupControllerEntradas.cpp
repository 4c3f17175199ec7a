// A due schedule entry of TBackupController's tick: a run of an active plan,
// made once per due time, or the paused-plan notice of an inactive one.
#include <memory>

#include "data/SessaoBkp.h"
#include "data/bo/EmpresaBO.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/LogArquivo.h"
#include "platform/SqlConexao.h"
#include "service/bo/EnvioEmailBO.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/TextosFila.h"

namespace tv {

// Turns one due entry into a queued run, or into an e-mail if the entry is inactive and the
// settings ask for that notice. An active entry is first looked up in the table of runs through
// JaAtendida, then its run is written there and only then added to vFila. Exceptions are left to
// the caller, which reports them under the plan.
void TBackupController::EntradaDevida(const TAgendamento& pEntrada, TDateTime pQuando, TTickAgenda& pTick) {
    if (!pEntrada.Ativo) {
        if (!pTick.Config.AlertaBkpParalisadoCiclo) return;
        TPlanoBackupDAO planoDAO(&pTick.Conexao);
        const std::unique_ptr<TPlanoBackup> plano = planoDAO.Retorna(" ID = " + std::to_string(pEntrada.ID_Backup));
        if (!plano) return;
        const std::unique_ptr<TEmpresa> empresa = TEmpresaBO(&pTick.Conexao).RetornaEmpresa(plano->EmpresaID);
        // A plan or company that no longer exists ends the notice quietly, without an error, since
        // the text needs the names of both.
        if (!empresa) return;
        TEnvioEmailBO(&pTick.Conexao)
            .EnvioEmailNotificacao(plano->EmpresaID,
                                   "O backup " + plano->Descricao + " da empresa " + empresa->Nome +
                                       " agendado para execução às " + FormatDateTime("hh:nn", pQuando) +
                                       " não foi executado por estar DESATIVADO.",
                                   "");
        return;
    }
    if (JaAtendida(pEntrada, pQuando, pTick)) return;
    LogArquivo().Info(this, IdsBackup(pEntrada.ID_Backup, pEntrada.ID) + ". Adicionado a fila de backup.");
    auto execucao = std::make_shared<TExecucaoBackup>();
    execucao->ID_Backup = pEntrada.ID_Backup;
    execucao->ID_Agendamento = pEntrada.ID;
    execucao->Observacao = "Aguardando backup...";
    execucao->Status = TStatusExecucao::seAdicionado;
    // The start is the time of the tick, not the due time: an entry of 10:00 caught up at 10:07 is
    // stored as 10:07. JaAtendida has to search with this in mind.
    execucao->Inicio = pTick.Agora;
    // A run without its row could be seen by no other process, nor by the
    // next start, and its hand-over to the transfer queue would fail after
    // the whole backup: it is not made.
    pTick.Processos.GravaExecucaoBackup(*execucao);
    vFila.Add(std::move(execucao));
}

// Tells whether this due time already has its run, by asking the table instead of memory, so the
// answer also holds after a restart. The search takes both plan and entry id.
bool TBackupController::JaAtendida(const TAgendamento& pEntrada, TDateTime pQuando, TTickAgenda& pTick) {
    // Since a run stores when it was taken up, the due minute is widened to the range of starts it
    // may have led to.
    const TInicioPossivel inicio = InicioPossivel(MinutoDe(pQuando));
    const auto feita = TExecucaoBackupDAO(&pTick.Conexao)
                           .ExecucaoDoAgendamento(pEntrada.ID_Backup, pEntrada.ID, inicio.De, inicio.Ate);
    if (!feita) return false;
    const std::string ids = IdsBackup(pEntrada.ID_Backup, pEntrada.ID);
    // Chooses the log text only; both branches end in true. With a run started at 10:00:05, a tick
    // at 10:00:40 logs the same-minute text, one at 10:03 names the earlier run.
    if (MesmoMinuto(feita->Inicio, pTick.Agora))
        LogArquivo().Info(this, ids +
                                    ". Foi identificado que este backup já foi iniciado alguns segundos atrás (no "
                                    "mesmo intervalo de minuto)." +
                                    " Por esse motivo ele sera ignorado e não será adicionado novamente a fila de "
                                    "backup.");
    else
        LogArquivo().Info(this, ids + ". Foi identificado que o horário das " + FormatDateTime("hh:nn", pQuando) +
                                    " deste agendamento já foi atendido pela execução ID " +
                                    std::to_string(feita->ID) + ", iniciada em " + DataHoraFila(feita->Inicio) +
                                    ". Por esse motivo ele não será adicionado novamente a fila de backup.");
    return true;
}

}  // namespace tv
