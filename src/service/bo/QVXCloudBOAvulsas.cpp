// TQVXCloudBO: operations that the service itself does not call (a
// connection test, the API's status, a token, one plan's report, restores,
// the unsent-mail log).
#include <exception>

#include "data/SessaoBkp.h"
#include "foundation/Funcoes.h"
#include "foundation/InfoMaquina.h"
#include "foundation/LogArquivo.h"
#include "foundation/MensagensFMX.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/QVXCloudBOApoio.h"

namespace tv {

namespace {

// Probes the connection for the user or for a status, fetches a token, and reports restores and
// unsent mail to the cloud. Both probes check the local network and internet first, so that an
// outage on this machine is told apart from an API that does not answer. A restore is registered
// before it is confirmed: the id from the first reply is kept in the execution, and the
// confirmation sends it back. Unsent mail is only counted until the count reaches a limit, and
// then goes out as a log entry.
bool RedeEInternet() {
    return TFuncoes::VerificaRedeConfigurada() && TFuncoes::get()->VerificaConexaoInternet();
}

// An exception counts as no answer, so a failing address ends up in the message of TestaConexao
// instead of aborting the test.
bool Responde(const std::string& pUrl) {
    try {
        return TFuncoes::VerificaConectividade(pUrl);
    } catch (const std::exception&) {
        return false;
    }
}

// The cloud's id of the restore, from an accepted reply.
void GuardaIdRestauracao(const cloud::TBaseResponseRestore& pResposta, TExecucaoRestore& pExecucaoRestore) {
    // A reply without a restore object leaves the id as it was, so a confirmation that returns
    // none does not erase the id from the registration.
    if (const cloud::TRestauracao* restauracao = pResposta.retornoObjeto())
        pExecucaoRestore.ID_Restore_Cloud = nuvem::IdInteiro(restauracao->id());
}

}  // namespace

// Returns true silently when both addresses answer; otherwise it shows an alert, logs the same
// text and returns false. Both are probed even when the first fails, so that one message can list
// every blocked link.
bool TQVXCloudBO::TestaConexao() {
    std::string mensagem;
    if (!RedeEInternet()) {
        mensagem =
            "Não foi detectada conexão com a internet.\rVerifique sua conexão com a internet antes de continuar.";
    } else {
        const std::string urlApi = getURL();
        const std::string urlHistorico = TSessaoBkp::get().getConfiguracoes(vConexao).UrlHistoricoVersao;
        const bool api = cloud::TQVXCloudAPI::get().VerificaConexao(urlApi);
        const bool historico = Responde(urlHistorico);
        if (api && historico) return true;
        // At least one probe has failed by this point, so false means exactly one did. With the
        // API up and the history down, the singular wording is used and only the history link is
        // listed.
        const bool ambos = !api && !historico;
        mensagem = ambos ? "Não foi possível continuar devido às falhas de conectividade: "
                         : "Não foi possível continuar devido à falha de conectividade: ";
        mensagem += "\r";
        if (!api) mensagem += "  - API Tide Vault (QVX Cloud Backup) \r     Link: " + urlApi + "\r\r";
        if (!historico) mensagem += "  - Histórico de Versões \r     Link: " + urlHistorico + "\r\r";
        mensagem += ambos ? "Verifique se os links não estão bloqueados pelo seu proxy/firewall e, caso estejam, "
                            "solicite a liberação dos mesmos."
                          : "Verifique se o link não está bloqueados pelo seu proxy/firewall e, caso esteja, "
                            "solicite a liberação do mesmo.";
    }
    TMensagemUtilFMX::Alerta(mensagem);
    LogArquivo().Debug(this, mensagem);
    return false;
}

TStatusQVXCloudAPI TQVXCloudBO::RetornaStatusAPI() {
    if (!RedeEInternet()) return TStatusQVXCloudAPI::saSemConexao;
    return cloud::TQVXCloudAPI::get().VerificaConexao(getURL()) ? TStatusQVXCloudAPI::saOnline
                                                                 : TStatusQVXCloudAPI::saOffline;
}

// An empty result is the sign of failure, both when the company cannot be loaded and when the
// cloud gives no token.
std::string TQVXCloudBO::getToken(int32_t pEmpresaID) {
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaEmpresa(pEmpresaID, empresa)) return {};
    const std::string token = cloud::TQVXCloudAPI::get().Get_Token(ConfiguraAPI(*empresa));
    if (token.empty()) vUltimoErro = "Sem resposta do servidor ao tentar obter token de acesso.";
    return token;
}

// Announces a restore as requested. A null execution or one without a plan returns false before
// anything is sent. pExecucaoRestore must already hold the cloud's id of the backup and the start
// time.
bool TQVXCloudBO::RegistraRestore(TExecucaoRestore* pExecucaoRestore) {
    TPlanoBackup* plano = pExecucaoRestore ? pExecucaoRestore->Backup() : nullptr;
    std::unique_ptr<TEmpresa> empresa;
    if (!plano || !CarregaEmpresa(plano->EmpresaID, empresa)) return false;
    cloud::TRegistroRestoreRequest pedido;
    pedido.cnpj(empresa->CNPJ);
    pedido.backupId(pExecucaoRestore->ID_Backup_Cloud);
    pedido.status("SOLICITADO");
    pedido.maquina(TInfoMaquina::get().NomeMaquina());
    pedido.dataInicio(pExecucaoRestore->Inicio);
    const auto usuario = TSessaoBkp::get().Usuario();
    // Without a user in the session the name is sent empty, and the restore is still registered.
    pedido.usuario(usuario ? usuario->Nome : std::string());
    const auto resposta = cloud::TQVXCloudAPI::get().RegistrarRestore(ConfiguraAPI(*empresa), pedido);
    if (!Desfecho(resposta.get(), "Sem resposta do servidor ao tentar registrar a restauração.",
                  "Registro de restauração não realizado. Motivo desconhecido."))
        return false;
    GuardaIdRestauracao(*resposta, *pExecucaoRestore);
    return true;
}

// Closes the restore that RegistraRestore opened: ID_Restore_Cloud must hold the id from that
// reply, and Conclusao the end time, before this is called.
bool TQVXCloudBO::ConfirmaRestore(TExecucaoRestore* pExecucaoRestore) {
    TPlanoBackup* plano = pExecucaoRestore ? pExecucaoRestore->Backup() : nullptr;
    std::unique_ptr<TEmpresa> empresa;
    if (!plano || !CarregaEmpresa(plano->EmpresaID, empresa)) return false;
    cloud::TConfirmaRestoreRequest pedido;
    pedido.cnpj(empresa->CNPJ);
    pedido.restauracaoID(pExecucaoRestore->ID_Restore_Cloud);
    pedido.dataFim(pExecucaoRestore->Conclusao);
    const auto resposta = cloud::TQVXCloudAPI::get().ConfirmaRestore(ConfiguraAPI(*empresa), pedido);
    if (!Desfecho(resposta.get(), "Sem resposta do servidor ao tentar confirmar a restauração.",
                  "Confirmação de restauração não realizada. Motivo desconhecido."))
        return false;
    GuardaIdRestauracao(*resposta, *pExecucaoRestore);
    return true;
}

bool TQVXCloudBO::RegistraLogEmail(const std::string& pIdUnico, const std::string& pObservacao) {
    // Starting from a count of 0, the first three calls only raise it to 3; the fourth finds 3,
    // sends the log entry and sets the count back to 0.
    if (vConfiguracaoDAO->RetornaEmailsNaoEnviados() < 3) {
        vConfiguracaoDAO->IncrementaEmailsNaoEnviados();
    } else {
        RegistraLog(pIdUnico, pObservacao + " Envio paralizado.", TStatusExecucao::seErro);
        // The result of RegistraLog is not looked at, so the count restarts even when the cloud
        // refused the entry. If RegistraLog raises, this line is not reached and the next call
        // tries to log again.
        vConfiguracaoDAO->ZeraEmailsNaoEnviados();
    }
    return false;
}

}  // namespace tv
