// TQVXCloudBO: the join of uploaded parts, the MD5 confirmation, the
// registration of an archive and the cloud log.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "data/SessaoBkp.h"
#include "foundation/FilesUtil.h"
#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "platform/Texto.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/BackupBO.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/QVXCloudBOApoio.h"

namespace tv {

// Takes an uploaded archive through its last steps at the cloud: joining the parts, checking the
// MD5, registering the backup and sending log entries. Joining, confirming, registering and
// logging a run each clear vUltimoErro and load the plan and company before building a request;
// Desfecho then turns the reply into the result. Confirming leaves the MD5 in pExecucao, which the
// registration sends and uses to recognise its own entry in the cloud's list. It also fills
// vConfirmados, which the keep-count retention checks before it deletes older copies.
bool TQVXCloudBO::UnificaBackupServidor(TExecucaoBackup* pExecucao, const std::string& pArquivo,
                                        const std::string& pMD5) {
    vUltimoErro.clear();
    TPlanoBackup* plano = nullptr;
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaPlanoEEmpresa(pExecucao, plano, empresa)) return false;
    cloud::TVerificaArquivoRequest pedido;
    // An empty pArquivo means the run's own archive, pExecucao->NomeArquivo.
    pedido.nomearquivo(pArquivo.empty() ? pExecucao->NomeArquivo : pArquivo);
    pedido.cnpj(empresa->CNPJ);
    pedido.md5(pMD5);
    pedido.thread(true);
    const auto conta = ConfiguraAPI(*empresa);
    LogArquivo().Debug(this, pedido.ToJsonString());
    const auto resposta = cloud::TQVXCloudAPI::get().JuntaArquivoBackup(conta, pedido);
    return Desfecho(resposta.get(), "Sem resposta do servidor ao tentar unificar o arquivo de backup.",
                    "Unificação de arquivo não realizada. Motivo desconhecido.");
}

// Settles which MD5 stands for the archive, from the caller or from the file in the work folder,
// and asks the server to compare it. pExecucao->MD5 is set before the request and keeps its value
// when the server refuses, so it is no proof of confirmation; the entry in vConfirmados is.
bool TQVXCloudBO::ConfirmaBackup(TExecucaoBackup* pExecucao, const std::string& pArquivo, const std::string& pMD5) {
    // Step 1 logs the bare tag and later steps add their number, as in
    // "[ConfirmaBackupServidor]7", so the last one logged tells how far a call got. A confirmed
    // run ends with 15 and 17, a refused one with 16 and 18.
    auto rastro = [this](int pPasso) {
        LogArquivo().Debug(this, "[ConfirmaBackupServidor]" + (pPasso > 1 ? std::to_string(pPasso) : std::string()));
    };
    vUltimoErro.clear();
    rastro(1);
    TPlanoBackup* plano = nullptr;
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaPlanoEEmpresa(pExecucao, plano, empresa)) return false;
    rastro(2);
    const std::string nome = pArquivo.empty() ? pExecucao->NomeArquivo : pArquivo;
    rastro(3);
    // Must come before nome is appended to the work folder's path below, so that a name
    // NomeSimples rejects is never opened as a file.
    if (!NomeSimples(nome)) {
        vUltimoErro = "Nome de arquivo inválido para validação no servidor: " + nome;
        return false;
    }
    rastro(4);
    cloud::TVerificaArquivoRequest pedido;
    pedido.nomearquivo(nome);
    rastro(5);
    pedido.cnpj(empresa->CNPJ);
    rastro(6);
    const std::string caminho = TSessaoBkp::get().DiretorioTMP(vConexao) + nome;
    rastro(7);
    // With an MD5 from the caller the local file is not opened at all, so it need not exist any
    // more.
    if (!pMD5.empty()) {
        pExecucao->MD5 = pMD5;
    } else {
        // Read as the upload reads it: the service's own file of one name,
        // never through a link planted in the shared work folder.
        TArquivoRegular arquivo = AbreArquivoTrabalho(caminho, O_RDONLY, {::geteuid()});
        // A file that is simply missing (ENOENT, ENOTDIR) passes through here with an empty MD5
        // and is reported below as not found. Any other failure to open it gets its own message
        // with the reason.
        if (!arquivo.Aberto() && arquivo.Erro != ENOENT && arquivo.Erro != ENOTDIR) {
            vUltimoErro = "Arquivo de backup " + caminho + " recusado na pasta temporária: " + arquivo.Motivo();
            return false;
        }
        pExecucao->MD5 = arquivo.Aberto() ? TFilesUtil::get().CalculaMD5(arquivo.Arquivo, caminho) : "";
    }
    rastro(8);
    // Without the local file there is nothing to compare: an empty MD5 would
    // let the server confirm any file of that name.
    if (pExecucao->MD5.empty()) {
        vUltimoErro = "Arquivo " + nome + " não localizado na pasta temporária para validação no servidor.";
        return false;
    }
    rastro(9);
    pedido.md5(pExecucao->MD5);
    rastro(10);
    pedido.thread(false);
    rastro(11);
    const auto conta = ConfiguraAPI(*empresa);
    rastro(12);
    LogArquivo().Debug(this, pedido.ToJsonString());
    rastro(13);
    const auto resposta = cloud::TQVXCloudAPI::get().ValidaArquivoBackup(conta, pedido);
    rastro(14);
    const bool confirmado = Desfecho(resposta.get(), "Sem resposta do servidor ao tentar validar o arquivo de backup.",
                                     "Validação de arquivo não realizada. Motivo desconhecido.");
    rastro(confirmado ? 15 : 16);
    // The key is the name together with the MD5. ControlaNumeroBkpsServidor looks up pExecucao's
    // NomeArquivo and MD5, so confirming some other pArquivo, or changing the MD5 afterwards, does
    // not allow old copies to be deleted.
    if (confirmado) vConfirmados.insert({nome, pExecucao->MD5});
    rastro(confirmado ? 17 : 18);
    return confirmado;
}

// Tells a missing reply from a refusal by the text alone, so the "Sem resposta" messages must keep
// this exact beginning. "Sem resposta do servidor ao tentar unificar..." gives true; "Unificação
// de arquivo não realizada..." gives false.
bool TQVXCloudBO::SemResposta(const std::string& pMotivo) {
    return pMotivo.starts_with("Sem resposta do servidor ao tentar ");
}

// Builds the request once and sends that same request in up to five tries, so the date in it is
// the moment it was built, not that of the try that succeeds. On success ID_Backup_Cloud holds the
// cloud's id, or 0 when the reply carries no backup.
bool TQVXCloudBO::RegistraBackup(TExecucaoBackup* pExecucao) {
    LogArquivo().Debug(this, "Iniciando registro de backup");
    vUltimoErro.clear();
    TPlanoBackup* plano = nullptr;
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaPlanoEEmpresa(pExecucao, plano, empresa)) return false;

    const TConfiguracoesRecord configuracoes = TSessaoBkp::get().getConfiguracoes(vConexao);
    cloud::TRegistroBackupRequest pedido;
    {
        // This connection lives only while the request is filled. It is closed before the tries
        // below, which can take several seconds and do not use it.
        auto conexao = nuvem::NovaConexao();
        TBackupBO backupBO(conexao.get());
        pedido.cnpj(empresa->CNPJ);
        cloud::TBackup& backup = *pedido.backup();
        backup.data(Now());
        backup.descricao(plano->Descricao);
        backup.uniqueID(plano->UniqueID);
        backup.senhaCripto(plano->SenhaCriptografia);
        backup.nomeArquivo(pExecucao->NomeArquivo);
        backup.tamanhoArquivo(pExecucao->Tamanho_Arquivo);
        backup.status(RetornaCodigoStatusTransferencia(TStatusTransferencia::stConcluido));
        backup.md5(pExecucao->MD5);
        backup.dataAgendado(pExecucao->Inicio);
        backup.tipoBackup(RetornaCodigoTipoExecucaoBackup(pExecucao->Backup_Manual ? TTipoExecucaoBackup::ebManual
                                                                                   : TTipoExecucaoBackup::ebAgendado));
        // The flag is the setting negated: when backups on holidays are allowed, false is passed.
        pedido.dataProximoBackup(backupBO.RetornaDataProximoBackupID(plano->ID, !configuracoes.PermiteBkpFeriado));
        conexao->Close();
    }

    const auto conta = ConfiguraAPI(*empresa);
    // A registration that failed at the cloud or on the way there (a status
    // of 500 or more, a connection refused or dropped) is tried again like
    // one without a reply: the archive is confirmed, and a failed
    // registration would cost the whole transfer again. A registration is
    // not sent twice blindly, though: when an earlier try, or an earlier
    // attempt of the run, may have registered the archive after all, the
    // cloud's list is looked at first; and a try that got no answer in its
    // time is not sent again here (the server may still be registering it):
    // the run's next attempt looks first. The last failure's text is the
    // reason.
    std::string falha;
    bool talvezRegistrado = pExecucao->Tentativa > 0 || pExecucao->RetomadaAposParada;
    for (int tentativa = 1; tentativa <= 5; ++tentativa) {
        // Only a certain find ends the registration here. When the list could not be read
        // (Desconhecido), the request is sent just as when the archive is absent.
        if (talvezRegistrado && ProcuraRegistro(*pExecucao, *plano) == TRegistroNaNuvem::Registrado) {
            LogArquivo().Info(this, "Backup " + pExecucao->NomeArquivo + " já registrado no QVX Cloud.");
            vUltimoErro.clear();
            return true;
        }
        LogArquivo().Debug(this, "Registrando backup");
        std::unique_ptr<cloud::TBaseResponseBackup> resposta;
        bool tempoEsgotado = false;
        try {
            resposta = cloud::TQVXCloudAPI::get().RegistrarBackup(conta, pedido);
            // Forgets the failure of an earlier try. If try 2 raises and tries 3 to 5 return
            // nothing, the reason given is the missing reply and not the old failure.
            falha.clear();
        } catch (const cloud::EFalhaQVXCloud& e) {
            falha = e.what();
            talvezRegistrado = true;
            tempoEsgotado = e.TempoEsgotado();
        }
        Pausa(std::chrono::milliseconds(1000));
        if (tempoEsgotado) break;
        if (!resposta) continue;
        // A reply that refuses the registration is final and is not tried again; only failures and
        // missing replies are. The first text is empty because resposta cannot be null here.
        if (!Desfecho(resposta.get(), "", "Registro de backup não realizado. Motivo desconhecido.")) return false;
        const cloud::TBackup* registrado = resposta->retornoObjeto();
        pExecucao->ID_Backup_Cloud = registrado ? nuvem::IdInteiro(registrado->id()) : 0;
        return true;
    }
    vUltimoErro = falha.empty() ? "Sem resposta do servidor ao tentar registrar o backup." : falha;
    return false;
}

// Looks in the cloud's list for an entry with this archive's name and MD5. The MD5 is compared
// without regard to case, so "AB12" matches "ab12", and an entry listed without one matches by
// name alone. A match also stores the cloud's id in pExecucao, as a fresh registration would.
TQVXCloudBO::TRegistroNaNuvem TQVXCloudBO::ProcuraRegistro(TExecucaoBackup& pExecucao, const TPlanoBackup& pPlano) {
    // Kept and put back after the query, so that a failed lookup does not replace the reason the
    // caller already holds.
    const std::string erro = vUltimoErro;
    std::unique_ptr<cloud::TListaBackup> lista;
    try {
        lista = RetornaListaBackup(pPlano.EmpresaID, pPlano.UniqueID);
    } catch (const cloud::EFalhaQVXCloud& e) {
        LogArquivo().Debug(this, std::string("Não foi possível consultar os backups registrados: ") + e.what());
    }
    vUltimoErro = erro;
    if (!lista) return TRegistroNaNuvem::Desconhecido;
    for (const auto& backup : lista->backups())
        if (backup && backup->nomeArquivo() == pExecucao.NomeArquivo &&
            (backup->md5().empty() || IguaisSemCaixaAscii(backup->md5(), pExecucao.MD5))) {
            pExecucao.ID_Backup_Cloud = nuvem::IdInteiro(backup->id());
            return TRegistroNaNuvem::Registrado;
        }
    return TRegistroNaNuvem::Ausente;
}

// Takes ownership of pLog and hands it to the request. It does not clear vUltimoErro; both
// RegistraLog methods do so before calling it.
bool TQVXCloudBO::EnviaLog(const TEmpresa& pEmpresa, std::unique_ptr<cloud::TLog> pLog) {
    cloud::TRegistroLogRequest pedido;
    pedido.cnpj(pEmpresa.CNPJ);
    pedido.log(std::move(pLog));
    const auto resposta = cloud::TQVXCloudAPI::get().RegistrarLog(ConfiguraAPI(pEmpresa), pedido);
    return Desfecho(resposta.get(), "Sem resposta do servidor ao tentar registrar o backup.",
                    "Registro de log não realizado. Motivo desconhecido.");
}

bool TQVXCloudBO::RegistraLog(TExecucaoBackup* pExecucao) {
    vUltimoErro.clear();
    TPlanoBackup* plano = nullptr;
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaPlanoEEmpresa(pExecucao, plano, empresa)) return false;
    auto log = std::make_unique<cloud::TLog>();
    log->data(Now());
    log->uniqueID(plano->UniqueID);
    log->observacao(pExecucao->Observacao);
    // A failed transfer is logged as an error whatever pExecucao->Status says; otherwise the run's
    // own status is sent.
    log->tipo(RetornaCodigoStatusExecucao(pExecucao->Status_Transf == TStatusTransferencia::stErro
                                              ? TStatusExecucao::seErro
                                              : pExecucao->Status));
    log->versao(VersaoSistema);
    return EnviaLog(*empresa, std::move(log));
}

// Logs without a run, so there is no plan to name the company: the first one in the database's
// list is used. With no company registered it raises instead of returning false, so callers must
// be ready for the exception.
bool TQVXCloudBO::RegistraLog(const std::string& pIdUnico, const std::string& pObservacao, TStatusExecucao pStatus) {
    vUltimoErro.clear();
    std::unique_ptr<TEmpresa> empresa;
    {
        auto conexao = nuvem::NovaConexao();
        auto empresas = TEmpresaBO(conexao.get()).RetornaLista();
        conexao->Close();
        if (!empresas || empresas->empty())
            throw Exception("Não foi possível registrar o log no QVX Cloud: nenhuma empresa cadastrada.");
        // Moves the company out of the list, since the list ends with this block and the company
        // is still needed for sending.
        empresa = std::move(empresas->front());
    }
    auto log = std::make_unique<cloud::TLog>();
    log->data(Now());
    log->uniqueID(pIdUnico);
    log->observacao(pObservacao);
    log->tipo(RetornaCodigoStatusExecucao(pStatus));
    log->versao(VersaoSistema);
    return EnviaLog(*empresa, std::move(log));
}

}  // namespace tv
