// The schedule tick of TBackupController: the days of its window read and
// their due entries acted on (BackupControllerEntradas.cpp), each day's and
// each entry's failure its own.
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/SessaoBkp.h"
#include "data/bo/FeriadoBO.h"
#include "data/dao/AgendamentoDAO.h"
#include "data/dao/ConexaoDados.h"
#include "foundation/FalhasRepetidas.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "service/bo/BackupBO.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/JanelaAgenda.h"
#include "service/controller/TextosFila.h"

namespace tv {

namespace {

// The failure of a whole schedule tick, which belongs to no plan.
const char* const CausaAgenda = "verificação da agenda";
// The failure of a due entry, one spell per plan: what fails is mostly the
// plan's own (its row, the rows of its runs), whichever entry meets it.
const char* const CausaEntrada = "agendamento";

}  // namespace

// Makes one pass over the schedule under vTrava, after unfinished runs have been taken up. The
// window from vMarcasAgenda is split into days, a day into entries, and a due entry becomes a
// queued run or a notice. TTickAgenda carries one instant, one connection and one copy of the
// settings through these steps. A failure of one day or entry is reported and passed over while
// the connection lives; a lost connection ends the pass, and Falhou is then noted instead of
// Concluida.
void TBackupController::VerificaFilaBackup() {
    if (vParando) return;
    RetomaExecucoesOrfas();
    std::lock_guard<std::mutex> guarda(vTrava);
    // Asked again because a stop may have been requested while the unfinished runs were taken up
    // or while this thread waited for the lock.
    if (vParando) return;
    vTrabalhadores.Recolhe();
    // One instant serves the whole pass: it bounds the window, becomes the start time of new runs
    // and is handed to the marks at the end. Reading the clock again for the marks would count
    // minutes as checked that the window did not cover.
    const TDateTime agora = Now();
    const TJanelaAgenda janela = vMarcasAgenda.Janela(agora);
    bool verificada = false;
    try {
        std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico(TRegistroFalha::PorSurto);
        TAgendamentoDAO agendaDAO(conexao.get());
        TProcessosBO processos(conexao.get());
        TFeriadoBO feriadoBO(conexao.get());
        TSessaoBkp::get().RecarregaDados();
        const TConfiguracoesRecord config = TSessaoBkp::get().getConfiguracoes(conexao.get());
        TTickAgenda tick{agora, janela, *conexao, agendaDAO, feriadoBO, processos, config};

        // Read only after failed ticks: the catch-up's rule alone needs it.
        const std::set<int32_t> proximos =
            vMarcasAgenda.TemLacuna(janela) ? PlanosDaProximaHora(tick) : std::set<int32_t>{};
        for (const TDiaDaJanela& dia : DiasDaJanela(janela))
            for (const auto& entrada : EntradasDoDia(dia, tick)) TrataEntrada(*entrada, dia, proximos, tick);
        // Set once the entries are through and before the remaining steps, so a throw from the
        // cleanup or the queue does not hand the same window to the next tick again.
        verificada = true;
        AvisaPlanosSemHorario(agendaDAO);
        processos.LimpaArquivosAntigosPastaTMP();
        // Comes after the entry loop, so the runs just added to vFila are already there in this
        // same tick.
        ProcessaFilaBackup(agora, processos, *conexao);
    } catch (const std::exception& E) {
        // While the service database stays away every tick fails the same
        // way: said when it starts, then once an hour, and when it clears.
        FalhasRepetidas().Ocorreu(this, TTipoLog::Erro, 0, CausaAgenda,
                                  std::string("Erro ao verificar agenda: ") + E.what());
    }
    // A check that could not run leaves its minutes to the next tick.
    if (verificada) {
        vMarcasAgenda.Concluida(agora);
        FalhasRepetidas().Cessou(this, 0, CausaAgenda, "A agenda voltou a ser verificada.");
    } else {
        vMarcasAgenda.Falhou(agora);
    }
    vDataHoraUltimaVerificacaoFila = vMarcasAgenda.Marca();
}

// Gives the day's entries, or an empty list when the holiday rule excludes the day, the DAO
// returns null or the read fails on a live connection. A day skipped by the holiday rule counts as
// read, so it also ends an open failure spell.
std::vector<std::unique_ptr<TAgendamento>> TBackupController::EntradasDoDia(const TDiaDaJanela& pDia,
                                                                            TTickAgenda& pTick) {
    const std::string dia = FormatDateTime("dd/mm/yyyy", pDia.Dia);
    // The date is part of the cause, so two days of a window that crosses midnight have separate
    // failure spells, and one being read again does not end the other's.
    const std::string causa = "agenda do dia " + dia;
    try {
        std::vector<std::unique_ptr<TAgendamento>> entradas;
        if (LeEntradasDoDia(pTick.Feriados.VerificaFeriado(pDia.Dia), pTick.Config.PermiteBkpFeriado)) {
            // The holiday test takes the calendar day, the read its own starting point. Entries
            // outside the window may still come back; ClassificaEntrada sorts them out later.
            auto lidas = pTick.Agenda.RetornaAgendaDia(pDia.LerAPartirDe);
            if (lidas) entradas = std::move(*lidas);
        }
        FalhasRepetidas().Cessou(this, 0, causa, "A agenda do dia " + dia + " voltou a ser lida.");
        return entradas;
    } catch (const std::exception& E) {
        FalhaDaAgenda(pTick.Conexao, 0, causa,
                      "Erro ao ler a agenda do dia " + dia +
                          ": os agendamentos desse dia não foram verificados; os demais seguem. Motivo: " + E.what());
        // Reached only if FalhaDaAgenda found the connection alive; otherwise it has rethrown. The
        // empty list lets the other days go on.
        return {};
    }
}

// Collects the plans with an active entry due in the hour after the tick, using the same reading
// and classification as the tick itself but with another window. Several entries of one plan give
// one id, and a day that cannot be read adds none.
std::set<int32_t> TBackupController::PlanosDaProximaHora(TTickAgenda& pTick) {
    const TJanelaAgenda hora = ProximaHora(pTick.Agora);
    std::set<int32_t> planos;
    for (const TDiaDaJanela& dia : DiasDaJanela(hora))
        for (const auto& entrada : EntradasDoDia(dia, pTick))
            if (entrada->Ativo && ClassificaEntrada(hora, dia, entrada->Horario) == TSituacaoEntrada::Devida)
                planos.insert(entrada->ID_Backup);
    return planos;
}

void TBackupController::TrataEntrada(const TAgendamento& pEntrada, const TDiaDaJanela& pDia,
                                     const std::set<int32_t>& pProximos, TTickAgenda& pTick) {
    const std::string ids = IdsBackup(pEntrada.ID_Backup, pEntrada.ID);
    TDateTime quando = 0;
    TAgendamento::LeHorario(pEntrada.Horario, quando);
    // The time is joined to the day being walked, not to the day of the tick: an entry of 23:50
    // handled at 00:10 keeps the previous date. Done outside the try because the failure text
    // needs it too.
    quando = ComposeDateTime(pDia.Dia, quando);
    try {
        switch (ClassificaEntrada(pTick.Janela, pDia, pEntrada.Horario)) {
            case TSituacaoEntrada::Nenhuma:
                // Returns rather than breaks: nothing was attempted, so this entry is no proof
                // that the plan's failure spell has ended.
                return;
            case TSituacaoEntrada::AvisoUmaHora:
                if (pEntrada.Ativo) TBackupBO(&pTick.Conexao).EnviaEmailAvisoBkp(pEntrada.ID_Backup, pTick.Agora);
                break;
            case TSituacaoEntrada::Devida:
                // Can refuse a due entry from a stretch that went unchecked, either because the
                // plan is due again within the hour or because it was already served in that
                // stretch. This keeps a catch-up from starting a plan once for every missed time.
                if (!vMarcasAgenda.Atende(pTick.Janela, pEntrada.ID_Backup, MinutoDe(quando), pProximos)) {
                    LogArquivo().Debug(this, ids + (pProximos.count(pEntrada.ID_Backup)
                                                        ? ". Horário do período em que a agenda não pôde ser "
                                                          "verificada: o próximo horário do backup é dentro de "
                                                          "uma hora."
                                                        : ". Horário do período em que a agenda não pôde ser "
                                                          "verificada: o backup já foi atendido nesse período."));
                    return;
                }
                EntradaDevida(pEntrada, quando, pTick);
                // Noted only after EntradaDevida has returned; if it throws, the plan is not
                // counted as served.
                vMarcasAgenda.Atendida(pEntrada.ID_Backup);
                break;
        }
        FalhasRepetidas().Cessou(this, pEntrada.ID_Backup, CausaEntrada,
                                 ids + ". Os agendamentos do backup voltaram a ser atendidos.");
    } catch (const std::exception& E) {
        FalhaDaAgenda(pTick.Conexao, pEntrada.ID_Backup, CausaEntrada,
                      ids + ". Erro ao atender o agendamento das " + FormatDateTime("hh:nn", quando) + " do dia " +
                          FormatDateTime("dd/mm/yyyy", quando) + "; os demais seguem. Motivo: " + E.what());
    }
}

// Must be called from within a catch block: the bare throw below passes on the exception the
// caller is handling, and with none in flight the program would terminate.
void TBackupController::FalhaDaAgenda(TSQLConnection& pConexao, int32_t pPlano, const std::string& pCausa,
                                      const std::string& pTexto) {
    bool ligada = false;
    try {
        // A throw from the test itself counts as a lost connection. That inner exception is
        // finished by the time of the rethrow, so the caller's original one goes up.
        ligada = pConexao.VerificaLigacao();
    } catch (const std::exception&) {
    }
    // With the connection gone, the remaining days and entries would fail too. Rethrowing ends the
    // pass with one tick failure and leaves the window to the next tick.
    if (!ligada) throw;
    FalhasRepetidas().Ocorreu(this, TTipoLog::Erro, pPlano, pCausa, pTexto);
}

// Opens or ends a warning spell for each active plan, by whether it has a valid time. It catches
// its own failures, so a problem here does not keep the tick from its cleanup and queue.
void TBackupController::AvisaPlanosSemHorario(TAgendamentoDAO& pAgendaDAO) {
    constexpr const char* Causa = "sem horário de agendamento";
    try {
        for (const auto& plano : pAgendaDAO.RetornaHorariosDosPlanosAtivos()) {
            const std::string nome = "O backup " + plano.Descricao + " (ID " + std::to_string(plano.Plano) + ")";
            if (plano.TemHorario)
                FalhasRepetidas().Cessou(this, plano.Plano, Causa,
                                         nome + " voltou a possuir agendamento com horário válido.");
            else
                FalhasRepetidas().Ocorreu(this, TTipoLog::Alerta, plano.Plano, Causa,
                                          nome + " não possui nenhum agendamento com horário válido e não será "
                                                 "executado.",
                                          TFalhasRepetidas::TRepeticao::Nunca);
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro ao verificar os horários dos planos: ") + E.what());
    }
}

}  // namespace tv
