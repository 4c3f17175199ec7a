// The schedule tick of TBackupController: due entries become runs.
#include <exception>
#include <memory>

#include "data/SessaoBkp.h"
#include "data/bo/EmpresaBO.h"
#include "data/bo/FeriadoBO.h"
#include "data/dao/AgendamentoDAO.h"
#include "data/dao/ConexaoDados.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/FalhasRepetidas.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "service/bo/BackupBO.h"
#include "service/bo/EnvioEmailBO.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/JanelaAgenda.h"
#include "service/controller/TextosFila.h"

namespace tv {

namespace {

// The failure of a whole schedule tick, which belongs to no plan.
const char* const CausaAgenda = "verificação da agenda";

}  // namespace

void TBackupController::VerificaFilaBackup() {
    if (vParando) return;
    RetomaExecucoesOrfas();
    std::lock_guard<std::mutex> guarda(vTrava);
    if (vParando) return;
    vTrabalhadores.Recolhe();
    const TDateTime agora = Now();
    const bool primeiroTick = vMarcasAgenda.Marca() == 0;
    const TJanelaAgenda janela = vMarcasAgenda.Janela(agora);
    bool verificada = false;
    try {
        std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico(TRegistroFalha::PorSurto);
        TAgendamentoDAO agendaDAO(conexao.get());
        TProcessosBO processos(conexao.get());
        TFeriadoBO feriadoBO(conexao.get());
        TSessaoBkp::get().RecarregaDados();
        const TConfiguracoesRecord config = TSessaoBkp::get().getConfiguracoes(conexao.get());

        for (const TDiaDaJanela& dia : DiasDaJanela(janela)) {
            if (!LeEntradasDoDia(feriadoBO.VerificaFeriado(dia.Dia), config.PermiteBkpFeriado)) continue;
            const auto entradas = agendaDAO.RetornaAgendaDia(dia.LerAPartirDe);
            if (!entradas) continue;
            for (const auto& entrada : *entradas) {
                switch (ClassificaEntrada(janela, dia, entrada->Horario)) {
                    case TSituacaoEntrada::Nenhuma:
                        break;
                    case TSituacaoEntrada::AvisoUmaHora:
                        if (entrada->Ativo) TBackupBO(conexao.get()).EnviaEmailAvisoBkp(entrada->ID_Backup, agora);
                        break;
                    case TSituacaoEntrada::Devida: {
                        TDateTime hora = 0;
                        TAgendamento::LeHorario(entrada->Horario, hora);
                        const TDateTime quando = ComposeDateTime(dia.Dia, hora);
                        if (!vMarcasAgenda.Atende(janela, entrada->ID_Backup, MinutoDe(quando))) {
                            LogArquivo().Debug(this, IdsBackup(entrada->ID_Backup, entrada->ID) +
                                                         ". Horário do período em que a agenda não pôde ser "
                                                         "verificada: o backup já foi atendido nesse período.");
                            break;
                        }
                        EntradaDevida(*entrada, quando, agora, primeiroTick, config, processos, *conexao);
                        vMarcasAgenda.Atendida(entrada->ID_Backup);
                        break;
                    }
                }
            }
        }
        verificada = true;
        AvisaPlanosSemHorario(agendaDAO);
        processos.LimpaArquivosAntigosPastaTMP();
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

void TBackupController::EntradaDevida(const TAgendamento& pEntrada, TDateTime pQuando, TDateTime pAgora,
                                      bool pPrimeiroTick, const TConfiguracoesRecord& pConfig,
                                      TProcessosBO& pProcessos, TSQLConnection& pConexao) {
    if (!pEntrada.Ativo) {
        if (!pConfig.AlertaBkpParalisadoCiclo) return;
        TPlanoBackupDAO planoDAO(&pConexao);
        const std::unique_ptr<TPlanoBackup> plano = planoDAO.Retorna(" ID = " + std::to_string(pEntrada.ID_Backup));
        if (!plano) return;
        const std::unique_ptr<TEmpresa> empresa = TEmpresaBO(&pConexao).RetornaEmpresa(plano->EmpresaID);
        if (!empresa) return;
        TEnvioEmailBO(&pConexao).EnvioEmailNotificacao(
            plano->EmpresaID,
            "O backup " + plano->Descricao + " da empresa " + empresa->Nome + " agendado para execução às " +
                FormatDateTime("hh:nn", pQuando) + " não foi executado por estar DESATIVADO.",
            "");
        return;
    }
    if (pPrimeiroTick) {
        for (const TTentativa& tentativa : vFilaNaoConcluidos) {
            if (tentativa.Execucao->ID_Backup == pEntrada.ID_Backup && MesmoMinuto(tentativa.Execucao->Inicio, pAgora)) {
                LogArquivo().Info(this, IdsBackup(pEntrada.ID_Backup, pEntrada.ID) +
                                            ". Foi identificado que este backup já foi iniciado alguns segundos atrás "
                                            "(no mesmo intervalo de minuto)." +
                                            " Por esse motivo ele sera ignorado e não será adicionado novamente a "
                                            "fila de backup.");
                return;
            }
        }
    }
    LogArquivo().Info(this, IdsBackup(pEntrada.ID_Backup, pEntrada.ID) + ". Adicionado a fila de backup.");
    auto execucao = std::make_shared<TExecucaoBackup>();
    execucao->ID_Backup = pEntrada.ID_Backup;
    execucao->ID_Agendamento = pEntrada.ID;
    execucao->Observacao = "Aguardando backup...";
    execucao->Status = TStatusExecucao::seAdicionado;
    execucao->Inicio = pAgora;
    pProcessos.RegistraExecucaoBackup(execucao.get());
    vFila.Add(std::move(execucao));
}

}  // namespace tv
