#include "service/host/ServicoPrincipal.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"
#include "service/host/AvisoNuvemSemCriptografia.h"
#include "service/host/LogFalhaAtualizacao.h"
#include "service/host/RelatorioDiario.h"

namespace tv {

namespace {

// The cloud log's text is cut to this many characters.
constexpr size_t TamanhoMaximoLogNuvem = 5000;

// A timer event never lets a failure reach the timers, which would drop it
// without a word.
template <class F>
void ExecutaEvento(TObject* pOrigem, const char* pEvento, F pFuncao) {
    try {
        pFuncao();
    } catch (const std::exception& E) {
        LogArquivo().Erro(pOrigem, std::string("Falha no evento ") + pEvento + ": " + E.what());
    }
}

}  // namespace

TVandoroTidevaultService::TVandoroTidevaultService(TTarefasServico& pTarefas, std::string pPastaAplicacao,
                                                   TIntervalosServico pIntervalos,
                                                   std::shared_ptr<const Relogio> pRelogioTemporizadores)
    : vTarefas(pTarefas),
      vCaminhoAplicacao(std::move(pPastaAplicacao)),
      vIntervalos(pIntervalos),
      vRelogioTemporizadores(std::move(pRelogioTemporizadores)) {}

TVandoroTidevaultService::~TVandoroTidevaultService() {
    if (vTimers) vTimers->Para();
    if (vFinalizacao.joinable()) vFinalizacao.join();
}

TDesfechoInicio TVandoroTidevaultService::ServiceStart(const TSinalParada* pParada) {
    try {
        return ProcessaStartService(pParada);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Falha ao iniciar o serviço. Motivo: ") + E.what());
    } catch (...) {
        LogArquivo().Erro(this, "Falha ao iniciar o serviço.");
    }
    LogArquivo().AguardaEscritas();
    return {false, codigo_saida::Falha};
}

TDesfechoInicio TVandoroTidevaultService::ProcessaStartService(const TSinalParada* pParada) {
    if (!vTarefas.FirebirdRodando()) {
        LogArquivo().Erro(this, "O sistema do Firebird não está em execução.");
        LogArquivo().AguardaEscritas();
        return {false, codigo_saida::Falha};
    }
    LogArquivo().Debug(this, "O sistema do Firebird está em execução.");

    if (PrimeiraInicializacao()) {
        LogArquivo().Erro(this, "Foi identificado que esta é a primeira inicialização do sistema. O Serviço Vandoro "
                                "Tide Vault será finalizado.");
        LogArquivo().AguardaEscritas();
        return {false, codigo_saida::Configuracao};
    }

    if (const auto desfecho = AtualizaBaseDeDados(pParada); !desfecho.Prossegue) return desfecho;
    AvisaNuvemSemCriptografia(this, vTarefas);

    vTimers = std::make_unique<TTemporizadores>(vRelogioTemporizadores ? vRelogioTemporizadores : RelogioAtual());
    vTimers->Adiciona(vIntervalos.Status.Primeiro, vIntervalos.Status.Periodo, [this] {
        ExecutaEvento(this, "do status", [this] { _OnTimerAtualizaStatusBackupNoBancoDeOrigem(); });
    });
    vTimers->Adiciona(vIntervalos.Backup.Primeiro, vIntervalos.Backup.Periodo,
                      [this] { ExecutaEvento(this, "de backup", [this] { _OnTimerBackup(); }); });
    vTimers->Adiciona(vIntervalos.Transferencia.Primeiro, vIntervalos.Transferencia.Periodo,
                      [this] { ExecutaEvento(this, "de transferência", [this] { _OnTimerTransferencia(); }); });
    vTimers->Inicia();
    LogArquivo().Debug(this, "O serviço Vandoro Tide Vault foi inicializado.");
    return {};
}

bool TVandoroTidevaultService::PrimeiraInicializacao() {
    LogArquivo().Debug(this, std::string("Verificando arquivo INI '") + ArquivoIniServico + "'");
    struct stat info;
    if (::stat((vCaminhoAplicacao + ArquivoIniServico).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return false;
    LogArquivo().Debug(this, std::string("Arquivo INI '") + ArquivoIniServico +
                                 "' não localizado. O sistema entrará em modo de primeira inicialização.");
    return true;
}

TDesfechoInicio TVandoroTidevaultService::AtualizaBaseDeDados(const TSinalParada* pParada) {
    // Without a stop of the caller's, the host's own (never stopped while
    // the start runs) stands in.
    const TSinalParada& parada = pParada ? *pParada : vParada;
    // A failing update is tried again after a growing pause, in this
    // process: a restart at once by the service manager would only repeat
    // the failure, and its cloud record, every few seconds.
    for (std::chrono::minutes pausa = PrimeiraPausaAtualizacao;; pausa = std::min(pausa * 2, PausaMaximaAtualizacao)) {
        const auto falha = TentaAtualizarBase(parada);
        if (!falha) return {};
        if (falha->Interrompida || !RegistraFalhaAtualizacaoNaNuvem(*falha, parada)) {
            LogArquivo().Info(this, "A atualização da base de dados foi interrompida pela parada do serviço e será "
                                    "retomada no próximo início.");
            return EncerraPelaParada();
        }
        LogArquivo().Info(this, "Nova tentativa de atualização da base de dados em " +
                                    std::to_string(pausa.count()) + " minuto(s).");
        if (RelogioAtual()->Aguarda(pausa, &parada)) return EncerraPelaParada();
    }
}

TDesfechoInicio TVandoroTidevaultService::EncerraPelaParada() {
    // Each entry is written by a thread of its own: what the start logged
    // goes to the file first, so the stop's line is the last.
    LogArquivo().AguardaEscritas();
    LogArquivo().Debug(this, "O serviço Vandoro Tide Vault foi parado.");
    LogArquivo().AguardaEscritas();
    return {false, codigo_saida::Normal};
}

std::optional<TVandoroTidevaultService::TFalhaAtualizacao> TVandoroTidevaultService::TentaAtualizarBase(
    const TSinalParada& pParada) {
    LogArquivo().Debug(this, "Verificando versão do sistema no banco de dados.");
    // A try the stop cut short is no failure of the database: the next
    // start takes the update up where it was left.
    const TFalhaAtualizacao interrompida{"", "", true};
    try {
        if (!vTarefas.BancoDesatualizado(pParada)) return std::nullopt;
    } catch (const EParada&) {
        return interrompida;
    }
    try {
        if (const auto erros = vTarefas.AtualizaBanco(pParada)) {
            // The reason the cloud's log gets, which may be held back for
            // the hour, goes to the local log with every failure.
            LogArquivo().Erro(this, "Ocorreram falhas durante a atualização automática da base de dados. Em caso de "
                                    "dúvidas, entre em contato com o suporte técnico. Motivo: " +
                                        PrimeirosCaracteres(*erros, TamanhoMaximoLogNuvem));
            return TFalhaAtualizacao{"ERRO-ATUALIZACAO-AUTO-BD", *erros};
        }
    } catch (const EParada&) {
        return interrompida;
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro inesperado durante a atualização automática da base de dados. "
                                            "Motivo: ") +
                                    E.what());
        return TFalhaAtualizacao{"EXCEPTION-ATUALIZACAO-AUTO-BD", E.what()};
    }
    LogArquivo().Info(this, "Atualização da base de dados concluída com sucesso. \rO serviço será reiniciado.");
    return std::nullopt;
}

bool TVandoroTidevaultService::RegistraFalhaAtualizacaoNaNuvem(const TFalhaAtualizacao& pFalha,
                                                               const TSinalParada& pParada) {
    const std::string arquivoIni = vCaminhoAplicacao + ArquivoIniServico;
    const TDateTime agora = Now();
    if (!LogFalhaAtualizacaoPermitido(arquivoIni, agora)) {
        LogArquivo().Info(this, "A falha da atualização já foi enviada ao QVX Cloud na última hora; o registro de "
                                "log não será enviado novamente.");
        return true;
    }
    const std::string observacao =
        "O processo de atualização automática não foi finalizado corretamente, pois ocorreram falhas durante a "
        "atualização automática da base de dados. Motivo: " +
        pFalha.Motivo;
    try {
        vTarefas.RegistraLogNuvem(pFalha.IdUnico, PrimeirosCaracteres(observacao, TamanhoMaximoLogNuvem), pParada);
        AnotaLogFalhaAtualizacao(arquivoIni, agora);
    } catch (const EParada&) {
        // Not sent, and no failure of the record: without the hour's mark,
        // the next start sends it.
        return false;
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Não foi possível enviar o registro de log para o QVX Cloud. Motivo: ") +
                                    E.what());
    }
    return true;
}

void TVandoroTidevaultService::_OnTimerAtualizaStatusBackupNoBancoDeOrigem() {
    TTarefasServico* tarefas = &vTarefas;
    vThreads.Inicia("AtualizaStatusBackupEmTodosBancosDeOrigem", [tarefas] { tarefas->AtualizaStatusBackup(); });
}

void TVandoroTidevaultService::_OnTimerBackup() {
    AtualizaBackupsAtivos();
    TTarefasServico* tarefas = &vTarefas;
    vThreads.Inicia("VerificaFilaBackup", [tarefas] { tarefas->VerificaFilaBackup(); });
}

void TVandoroTidevaultService::_OnTimerTransferencia() {
    TTarefasServico* tarefas = &vTarefas;
    vThreads.Inicia("VerificaFilaTransferencia", [tarefas] { tarefas->VerificaFilaTransferencia(); });
}

void TVandoroTidevaultService::AtualizaBackupsAtivos() {
    ReportaPlanosUmaVezAoDia(
        vCaminhoAplicacao + ArquivoIniServico, Date(), [this] { vTarefas.AtualizaBackupsCadastrados(vParada); },
        &vParada);
}

void TVandoroTidevaultService::ServiceStop() {
    if (vParado) return;
    vParado = true;
    // Everything is told before anything is awaited, so no tick or event in
    // progress (the daily report waiting for the cloud) holds back the end
    // of the children or the workers' stop.
    vParada.Para();
    vThreads.Fecha();
    if (vTimers) vTimers->SolicitaParada();
    // The runner ends the children at once and then keeps new ones out for
    // a while: that wait runs beside the rest of the stop.
    TTarefasServico* tarefas = &vTarefas;
    vFinalizacao = std::thread([tarefas] {
        try {
            tarefas->FinalizaProcessosFilhos();
        } catch (const std::exception& E) {
            LogArquivo().Erro(OrigemLog::Classe("TVandoroTidevaultService"),
                              std::string("Falha ao finalizar os processos em execução. Motivo: ") + E.what());
        }
    });
    if (!vTarefas.ParaTrabalhadores(LimiteParadaTrabalhadores))
        LogArquivo().Alerta(this, "Há backups ou transferências que não terminaram no tempo de parada do serviço.");
    const auto relogio = RelogioAtual();
    const TInstante limiteTiques = relogio->Continuo() + LimiteParadaTiques;
    if (vTimers && !vTimers->AguardaFim(LimiteParadaTiques))
        LogArquivo().Alerta(this, "O relatório diário dos planos não terminou no tempo de parada do serviço.");
    else
        vTimers.reset();
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limiteTiques - relogio->Continuo());
    if (!vThreads.Aguarda(std::max(resta, std::chrono::milliseconds(0))))
        LogArquivo().Alerta(this, "Há verificações de fila que não terminaram no tempo de parada do serviço.");
    // Each entry is written by a thread of its own: what the stop's work
    // logged goes to the file first, so the stop's line is the last.
    LogArquivo().AguardaEscritas();
    LogArquivo().Debug(this, "O serviço Vandoro Tide Vault foi parado.");
    LogArquivo().AguardaEscritas();
}

}  // namespace tv
