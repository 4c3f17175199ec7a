/*
 * Holds what the backup and restore steps share: saving the rows of their runs, checking the
 * origin database, preparing folders, finding the Firebird tools and reporting failures. A backup
 * run's row is saved first and then mirrored to the cloud, and a failed mirror never undoes the
 * row. Steps learn of trouble through a false result with the text left in vUltimoErro. Some
 * methods work in pairs through member state: PreparaPasta leaves the reason that FalhaPasta
 * reads, and VerificaSaidaComando judges a tool's output by the vTipoProcesso set before it.
 */
#include "service/bo/ProcessosBO.h"

#include <filesystem>

#include "data/SessaoBkp.h"
#include "data/bo/AtividadeBO.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/Conexao.h"
#include "foundation/Definicoes.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "schema/FuncoesBD.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/PastaTrabalho.h"
#include "service/bo/QVXCloudBO.h"

namespace tv {

// pConexao and any object passed in are borrowed and must outlive this one. The other two may be
// null, and private ones are then made on the same connection.
TProcessosBO::TProcessosBO(TSQLConnection* pConexao, TQVXCloudBO* pQVXCloudBO, TAtividadeBO* pAtividadeBO)
    : vConexao(pConexao), vQVXCloudBO(pQVXCloudBO), vAtividadeBO(pAtividadeBO) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar o ProcessosBO.\rMotivo: É necessário fornecer uma conexão com o banco de dados!");
    // vQVXCloudBO points to the object in use whether borrowed or owned, so other methods need not
    // care; vQVXCloudBOProprio is filled only when this object owns it.
    if (!vQVXCloudBO) {
        vQVXCloudBOProprio = std::make_unique<TQVXCloudBO>(pConexao);
        vQVXCloudBO = vQVXCloudBOProprio.get();
    }
    if (!vAtividadeBO) {
        vAtividadeBOProprio = std::make_unique<TAtividadeBO>(pConexao);
        vAtividadeBO = vAtividadeBOProprio.get();
    }
    vAppDir = PastaAplicacao();
    // Paths are built as vAppDir + "/" + name, so "/opt/x/" becomes "/opt/x"; a lone "/" is kept.
    if (vAppDir.size() > 1 && vAppDir.back() == '/') vAppDir.pop_back();
    vExecucaoBackupDAO = std::make_unique<TExecucaoBackupDAO>(pConexao);
    vExecucaoRestoreDAO = std::make_unique<TExecucaoRestoreDAO>(pConexao);
    vConfiguracoesDAO = std::make_unique<TConfiguracoesDAO>(pConexao);
    vBackupDAO = std::make_unique<TPlanoBackupDAO>(pConexao);
}

// Defined here, where the full types are included, because unique_ptr needs them complete to
// delete what it holds.
TProcessosBO::~TProcessosBO() = default;

// The signal is kept by pointer and must outlive its use here; null means that no signal is
// watched. Only an owned cloud object receives it, as a borrowed one is left as its owner set it.
void TProcessosBO::DefineCancelamento(const TSinalParada* pCancelamento) {
    vCancelamento = pCancelamento;
    if (vQVXCloudBOProprio) vQVXCloudBOProprio->DefineParada(pCancelamento);
}

void TProcessosBO::DefineTempoLimiteFerramentas(std::optional<std::chrono::milliseconds> pTempoLimite) {
    vTempoLimite = pTempoLimite;
}

// ---- Records ---------------------------------------------------------------------

bool TProcessosBO::RegistraExecucaoBackup(TExecucaoBackup* pExecucaoBackup) {
    // A null record or one without a status is not saved and answers false.
    if (!pExecucaoBackup || pExecucaoBackup->Status == TStatusExecucao::seNull) return false;
    try {
        // A failure to save ends here as a log line and a false result, and the mirror is skipped.
        GravaLinhaExecucao(*pExecucaoBackup);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro ao gravar status de execuções: ") + E.what());
        return false;
    }
    EspelhaExecucao(*pExecucaoBackup);
    // True says only that the local row was saved; EspelhaExecucao reports its own failures to the
    // log and not to the caller.
    return true;
}

// Unlike RegistraExecucaoBackup, lets a failure to save reach the caller as an exception, and
// leaves without a sign when there is no status.
void TProcessosBO::GravaExecucaoBackup(TExecucaoBackup& pExecucaoBackup) {
    if (pExecucaoBackup.Status == TStatusExecucao::seNull) return;
    // The row goes first: if it cannot be saved, the exception leaves before the mirror, so the
    // cloud is not sent a status the local table lacks.
    GravaLinhaExecucao(pExecucaoBackup);
    EspelhaExecucao(pExecucaoBackup);
}

void TProcessosBO::GravaLinhaExecucao(TExecucaoBackup& pExecucao) {
    const std::string tipo = pExecucao.Retornado_Fila_Backup ? "retorno estado inicial" : "execução/transferência";
    const std::string ids = "Backup ID: " + std::to_string(pExecucao.ID_Backup) +
                            ". Agendamento ID: " + std::to_string(pExecucao.ID_Agendamento);
    // A positive ID marks a row that already exists and is updated in place; zero or less inserts
    // a new one.
    if (pExecucao.ID > 0) {
        LogArquivo().Debug(this, "Atualizando registro de " + tipo + " do backup. " + ids);
        vExecucaoBackupDAO->Atualiza(pExecucao, TCondicao(" ID = " + std::to_string(pExecucao.ID)));
        LogArquivo().Debug(this, "Registro de " + tipo + " do backup atualizado. " + "ID: " +
                                     std::to_string(pExecucao.ID) + ". " + ids +
                                     ". Status: " + RetornaDescricaoStatusExecucao(pExecucao.Status) +
                                     ". Status_Transf: " +
                                     RetornaDescricaoStatusTransferencia(pExecucao.Status_Transf) +
                                     ". Observação: " + pExecucao.Observacao);
    } else {
        LogArquivo().Debug(this, "Inserindo registro de execução do backup. " + ids);
        vExecucaoBackupDAO->Insere(pExecucao, "ID");
        LogArquivo().Debug(this, "Registro de execução do backup incluído. ID: " + std::to_string(pExecucao.ID) +
                                     ". " + ids);
    }
}

void TProcessosBO::EspelhaExecucao(TExecucaoBackup& pExecucao) {
    // Nothing derived from std::exception gets out, since the row is already saved and the run
    // must go on. A stop of the service has a handler of its own, so that it is logged at Debug
    // and not as an error.
    try {
        // A failed mirror leaves its reason in the cloud object's UltimoErro.
        vQVXCloudBO->RegistraLog(&pExecucao);
    } catch (const EParada&) {
        // The row is saved; the cloud's copy of its status waits for the
        // next save, after the next start.
        LogArquivo().Debug(this, "Status da execução não enviado ao QVX Cloud: parada do serviço.");
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro ao gravar status de execuções: ") + E.what());
    }
}

void TProcessosBO::RegistraExecucaoRestore(TExecucaoRestore* pExecucaoRestore) {
    if (!pExecucaoRestore) return;
    // A failure to save is only logged: the caller gets no result and cannot tell.
    try {
        if (pExecucaoRestore->ID > 0)
            vExecucaoRestoreDAO->Atualiza(*pExecucaoRestore, TCondicao(" ID = " + std::to_string(pExecucaoRestore->ID)));
        else
            vExecucaoRestoreDAO->Insere(*pExecucaoRestore, "ID");
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro ao gravar status de restauração: ") + E.what());
    }
}

void TProcessosBO::AtualizaParametroCienciaFalha(TExecucaoBackup* pExecucaoBackup) {
    if (!pExecucaoBackup) return;
    // The latest earlier run of the same plan: highest ID below this one. The status of
    // pExecucaoBackup itself is not looked at, so the caller decides when the call is due.
    const auto anterior = vExecucaoBackupDAO->Retorna(
        TCondicao(" BACKUPS_EXECUCAO.ID < :PID AND BACKUPS_EXECUCAO.ID_BACKUP = :PID_BACKUP ORDER BY ID DESC")
            .Parametro("PID", pExecucaoBackup->ID)
            .Parametro("PID_BACKUP", pExecucaoBackup->ID_Backup));
    // Resets the setting only right after a concluded run. With run 7 concluded and run 8 not, a
    // call for 8 writes "0" and a call for 9 does nothing; neither does a plan's first run.
    if (!anterior || anterior->Status != TStatusExecucao::seConcluido) return;
    TConfiguracoes ciencia;
    ciencia.Nome = "CIENCIAFALHA";
    ciencia.Valor = "0";
    // On a connection of its own, as the setting is shared with the
    // companion program; the run's connection when none is registered.
    std::unique_ptr<TSQLConnection> conexao = TConexao::get().CreateConnection();
    TConfiguracoesDAO(conexao ? conexao.get() : vConexao).Atualiza(ciencia);
    // The session's copy changes only after the row was written; an exception from the update
    // leaves it as it was.
    TSessaoBkp::get().setConfiguracoes("CIENCIAFALHA", "0");
}

// ---- Checks ----------------------------------------------------------------------

bool TProcessosBO::VerificaUsuariosConectadosBancoOrigem(TPlanoBackup* pBackup, TSQLConnection* pConexaoBancoOrigem) {
    // No origin to ask about answers "nobody attached", unlike a check that fails, which answers
    // true below.
    if (!pBackup || pBackup->Origem.find_first_not_of(" \t") == std::string::npos) return false;
    try {
        // A connection passed in is cloned, so the query runs on an attachment of its own and
        // leaves the caller's alone.
        std::unique_ptr<TSQLConnection> conexao = pConexaoBancoOrigem
                                                      ? pConexaoBancoOrigem->CloneConnection()
                                                      : TConexao::get().CreateConnection(pBackup->LoginOrigem());
        if (!conexao) throw Exception("Não foi possível conectar ao banco de origem.");
        if (!conexao->Connected()) conexao->Open();
        // The service itself (this check's own attachment among them) and its
        // companion desktop program do not count.
        const std::string pasta = vAppDir + "/";
        // The programs are told by full path, so these strings must match the installed ones
        // exactly; this is why vAppDir carries no trailing "/".
        const auto conectados = TFuncoesBD::getUsuariosConectados(
            conexao.get(),
            std::vector<std::string>{CaminhoExecutavel(), pasta + "ServicoVandoroTidevault", pasta + "VandoroTidevault"});
        return !conectados.empty();
    } catch (const std::exception& E) {
        // Nobody was proved absent: answering "attached" keeps gfix from
        // mending a database another program may be writing.
        LogArquivo().Erro(this, std::string("Ocorreu um erro ao tentar verificar usuários conectados no banco de "
                                            "origem. Motivo: ") +
                                    E.what());
        return true;
    }
}

bool TProcessosBO::VerificaUsuariosConectadosBancoOrigem(int32_t pID_Backup, TSQLConnection* pConexaoBancoOrigem) {
    // ID 0 and a plan that is not found answer false, as there is nothing to check.
    if (pID_Backup == 0) return false;
    std::unique_ptr<TPlanoBackup> plano;
    try {
        plano = vBackupDAO->Retorna(TCondicao(" ID = " + std::to_string(pID_Backup)));
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Ocorreu um erro ao tentar verificar usuários conectados no banco de "
                                            "origem. Motivo: ") +
                                    E.what());
        // The plan could not be read, so nobody was proved absent: the same cautious answer as in
        // the other overload.
        return true;
    }
    if (!plano) return false;
    return VerificaUsuariosConectadosBancoOrigem(plano.get(), pConexaoBancoOrigem);
}

bool TProcessosBO::VerificaConexaoBanco(TPlanoBackup* pBackup) {
    LogArquivo().Debug(this, "VerificaConexaoBanco");
    if (!pBackup || pBackup->Origem.find_first_not_of(" \t") == std::string::npos) return false;
    LogArquivo().Debug(this, "VerificaConexaoBanco Origem: " + pBackup->Origem);
    try {
        // The connection serves only this test and is released on return.
        const std::unique_ptr<TSQLConnection> conexao = TConexao::get().CreateConnection(pBackup->LoginOrigem());
        return conexao && conexao->Connected();
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Ocorreu um erro ao tentar verificar se banco de origem. existe e está "
                                            "funcional. Motivo: ") +
                                    E.what());
        // Here doubt answers false, the opposite of the check for attached users: a database that
        // could not be reached is not reported as working.
        return false;
    }
}

void TProcessosBO::VerificaSaidaComando(const std::string& pTexto) {
    // The same text can be judged differently by kind of process, so vTipoProcesso must already be
    // that of the command whose output this is.
    AplicaVeredicto(VeredictoSaida(pTexto, vTipoProcesso));
}

void TProcessosBO::AplicaVeredicto(const TVeredictoSaida& pVeredicto) {
    // Each field is overwritten, also with false or an empty text, so nothing of the previous
    // command's verdict remains.
    vArquivoBancoCorrompido = pVeredicto.BancoCorrompido;
    vArquivoBancoIndisponivel = pVeredicto.BancoIndisponivel;
    vArquivoBackupIndisponivel = pVeredicto.BackupIndisponivel;
    vMotivoAberturaBanco = pVeredicto.MotivoAberturaBanco;
    vArquivoBancoInvalido = pVeredicto.BancoInvalido;
    vMensagemBanco = pVeredicto.MensagemBanco;
}

std::string TProcessosBO::RetornaIdentificadorUnicoNome(const std::string& pNome) { return IdentificadorDoNome(pNome); }

// ---- Shared by the steps -----------------------------------------------------------

std::string TProcessosBO::PastaTMP() { return TSessaoBkp::get().DiretorioTMP(vConexao); }

std::string TProcessosBO::PastaRestore() { return TSessaoBkp::get().DiretorioRestore(vConexao); }

bool TProcessosBO::PreparaPasta(const std::string& pPasta, bool pTodosNiveis, bool pServidorPrecisa,
                                bool* pServidorEscreve) {
    const std::string servidor = TDefinicoes::Le().Texto(definicao::UsuarioServidorFirebird);
    const TPastaPreparada preparada = PreparaPastaTrabalho(pPasta, pTodosNiveis, pServidorPrecisa, servidor, vAppDir);
    // Reason and refusal are replaced on each call, so FalhaPasta must be called before the next
    // folder is prepared.
    vMotivoPasta = preparada.Motivo;
    vPastaRecusada = preparada.Recusada;
    // Optional for the caller. It is true only for a folder that is ready, since
    // PreparaPastaTrabalho leaves it false on its other ways out.
    if (pServidorEscreve) *pServidorEscreve = preparada.ServidorGrava;
    return preparada.Pronta;
}

std::string TProcessosBO::CaminhoGbak() {
    // The path is read once and then kept, so later calls do not ask the database. A missing
    // setting is not kept: it gives "" and is looked up again next time.
    if (!vCaminhoGbak) {
        const auto configuracao = vConfiguracoesDAO->Retorna(TCondicao(" NOMECONFIG = 'CAMINHOGBAK'"));
        if (!configuracao) return "";
        vCaminhoGbak = configuracao->Valor;
    }
    return *vCaminhoGbak;
}

std::string TProcessosBO::CaminhoGfix() {
    const std::filesystem::path gbak = CaminhoGbak();
    // gfix is taken from the folder of gbak: "/opt/fb/bin/gbak" gives "/opt/fb/bin/gfix". With no
    // path configured the result is the bare name "gfix".
    return (gbak.parent_path() / "gfix").string();
}

bool TProcessosBO::Interrompido() const {
    // Either source is enough, and with no signal defined only the flag counts.
    return vParadoPeloServico || (vCancelamento && vCancelamento->Parado());
}

void TProcessosBO::Atividade(int32_t pID_Backup, TStatusExecucao pStatus, const std::string& pTexto,
                             TTipoAcao pAcao) {
    vAtividadeBO->RegistraAtividade(pID_Backup, pStatus, pAcao, pTexto);
}

void TProcessosBO::AtividadeFalha(int32_t pID_Backup, TStatusExecucao pStatus, const std::string& pTexto) {
    // Called when a step has already failed, so an error in recording the activity is logged and
    // must not replace the first failure.
    try {
        Atividade(pID_Backup, pStatus, pTexto, TTipoAcao::taErro);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Não foi possível registrar a atividade de erro: ") + E.what());
    }
}

bool TProcessosBO::FalhaPasta(const std::string& pTexto) {
    // A refusal is a whole sentence naming the folder and the remedy, so it stands alone. Any
    // other reason follows the step's text after ". ", so pTexto should come without a full stop.
    if (vPastaRecusada) return Falha(vMotivoPasta);
    return Falha(vMotivoPasta.empty() ? pTexto : pTexto + ". " + vMotivoPasta);
}

bool TProcessosBO::Falha(const std::string& pTexto) {
    // Keeps the text for the caller and returns false, so that a step can fail in one statement
    // with "return Falha(...)".
    vUltimoErro = pTexto;
    LogArquivo().Erro(this, pTexto);
    return false;
}

bool TProcessosBO::Interrompe(const std::string& pEtapa) {
    // pEtapa opens the sentence and must agree with "interrompido", as "Backup" does. A stop is
    // logged as Info, not as an error, yet the step still ends with false.
    vUltimoErro = pEtapa + " interrompido pela parada do serviço.";
    LogArquivo().Info(this, vUltimoErro);
    return false;
}

}  // namespace tv
