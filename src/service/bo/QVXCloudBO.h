#pragma once
// TQVXCloudBO: the service's rules for the cloud backup service, over the
// cloud client (service/cloud/QVXCloudAPI.h). It knows which local company
// a run belongs to and that company's cloud account, fills the requests of
// the cloud model from the service's own records, calls one endpoint and
// turns the reply into a Boolean (or an object) with the reason of a failure
// in UltimoErro.
//
// Results. True, or an object, on success; false, or null, otherwise, with
// the reason in UltimoErro: the server's messages when it answered
// "sucesso" false (each preceded by "\r", so a joined reason begins with a
// carriage return), a text beginning "Sem resposta do servidor ao tentar "
// when the client had no reply, or the rule's own text. SincronizarQVXCloud,
// VerificaEspacoDisponivel, ExcluiAquivoServidor, UnificaBackupServidor,
// ConfirmaBackup, RegistraBackup and both RegistraLog clear UltimoErro at
// their start; the others leave it as they find it unless they set it.
// Callers read it right after a false or a null.
//
// Exceptions. Failures raised by the cloud client (cloud::EFalhaQVXCloud:
// transport, time-out, a status of 500 or more: "Falha ao consultar API:
// ..." or "Falha ao unificar arquivo: ...") and by the service database pass
// through every operation, except the status sync, which counts the cloud's
// as failed attempts, the registration, which tries the cloud's again, and
// RetornaPlanoPorCnpj, which raises them again as "Não foi possível
// consultar o plano.\rMotivo: ...". A failure of the service database is
// never counted as the cloud's.
//
// Accounts. Each call goes out under the cloud account of the company it
// serves (ConfiguraAPI, through cloud/ContaQVXCloud.h): the company's user
// and password, the cloud address of the URLQVXCLOUD setting and the proxy
// settings of the session's snapshot, the stored passwords decoded there so
// that nothing below sees a scrambled text. No password of the
// account, of uploads or of an archive reaches a log line, a raised text or
// a notice.
//
// Names at the cloud. A file name that the server lists is only ever sent
// back to the server (deletion) or shown in a notice, never used as a local
// path; ConfirmaBackup reads only the work folder and takes a bare file
// name. Texts from the server that reach a notice are plain data: the notice
// builder escapes them.
//
// Waits (availability, registration, plan look-ups, the daily report) go
// through the clock seam (platform/Relogio.h), so a fake clock advances
// instead of sleeping.
//
// The stop. An object given a stop (a worker's) hands it to every call
// it makes (ConfiguraAPI), and its pauses end at it: once the stop came, a
// call in flight ends within about a second, none is sent, and the rule
// raises cloud::EParadaQVXCloud (an EParada) where it stood. No rule counts
// that as the cloud's failure, retries it or logs it as an error; it
// reaches the caller as the stop.
//
// Ownership and threads: made per operation or per worker run on the
// caller's service-database connection, which stays the caller's; used by
// one thread. Objects returned are the caller's. The registration, the
// daily report, the event log and the notices open connections of their own
// (TConexao) and close them before returning. What instances share is the
// cloud client, which is thread-safe.
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/bo/EmpresaBO.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "data/model/BackupExecucao.h"
#include "data/model/Configuracoes.h"
#include "data/model/Empresa.h"
#include "data/model/RestoreExecucao.h"
#include "foundation/EnumBackup.h"
#include "platform/DateTime.h"
#include "platform/Objeto.h"
#include "service/cloud/ModelQVXCloudAPI.h"
#include "service/cloud/QVXCloudAPI.h"

namespace tv {

class TSQLConnection;
class TSinalParada;

class TQVXCloudBO : public TObject {
public:
    // Raises "Não foi possível criar QVXCloudBO.\rMotivo: É necessário
    // fornecer uma conexão com o banco de dados!" for a null connection.
    explicit TQVXCloudBO(TSQLConnection* pConexao);
    ~TQVXCloudBO() override;
    TQVXCloudBO(const TQVXCloudBO&) = delete;
    TQVXCloudBO& operator=(const TQVXCloudBO&) = delete;

    // ---- Configuration -----------------------------------------------------

    // The stop of the worker this object serves (see The stop; null: none).
    // Not owned; it must outlive the object or be replaced first.
    void DefineParada(const TSinalParada* pParada) { vParada = pParada; }

    // The cloud address: VALOR of the settings row "URLQVXCLOUD", read once
    // and kept; "" while the row is missing (read again next time). Leaves
    // UltimoErro alone.
    std::string getURL();

    // ---- Status and space --------------------------------------------------

    // True when the cloud answers the company's status: up to 4 status syncs,
    // 500 ms after each that gives none (the fourth too). Failures of the
    // company check inside a sync (VerificaCadastraEmpresa) raise.
    bool VerificaDispQVXCloud(int32_t pEmpresaID);
    // The company's account status, or null. Up to 5 status queries; a query
    // without a usable reply counts as a failed attempt ("Sem resposta do
    // servidor ao tentar consultar status."); a raised one ends the attempts
    // when none failed before it, else counts as failed. A refused status
    // ("sucesso" false) gives null with the server's reasons when the cloud
    // knows the company (VerificaCadastraEmpresa), else with the reason that
    // check gave. On success keeps the status's storage plan and copies the
    // contact and upload data into the local company when they changed, each
    // text fit to its column (its length as the data dictionary declares it,
    // the characters WIN1252 lacks replaced; an Alerta names the field, never
    // the value); a company row that cannot be written is logged and changes
    // nothing of the answer.
    // UltimoErro may still hold the text of an earlier failed attempt.
    std::unique_ptr<cloud::TStatusResponse> SincronizarQVXCloud(int32_t pEmpresaID);
    // True when the storage plan has room for pEspacoNecessario bytes. Up to
    // 5 passes of the status sync; a pass fails when the sync raised or left
    // a reason. After 5 failed passes pErroAoConsultar is true. No plan in
    // the status (or plan id 0): pPlanoVazio true (the caller sets it false
    // first). On success EspacoDisponivel is the free space in whole MB, and
    // when the space-alert setting is on and the free share is at or below
    // its percentage, the low-space notice goes out (a notice that cannot be
    // sent is logged and does not change the answer).
    bool VerificaEspacoDisponivel(int32_t pEmpresaID, int64_t pEspacoNecessario, bool& pErroAoConsultar,
                                  bool& pPlanoVazio);
    // Makes room for the run's archive (TamanhoArquivoEmBytes) by deleting
    // the company's oldest copies at the cloud, one per pass, each with its
    // notice, until the space check finds room. Nothing is deleted unless
    // deleting can make room: the archive must fit the storage plan, and fit
    // the free space plus what the copies that may go hold (all but the one
    // that would be left; sizes as registered). The last copy is never
    // deleted; a name listed twice is one stored file (the cloud deletes by
    // name). False with the reason in UltimoErro otherwise (a status that
    // stays unreadable: "Tempo de espera esgotado, não foi possível consultar
    // a API. Motivo:" + reason; no plan after 3 look-ups 1000 ms apart:
    // "Cliente sem plano vinculado." + reason). Null run or plan: false.
    bool LiberaEspacoBackup(TExecucaoBackup* pExecucao);
    // Deletes pArquivo at the cloud for the company; with pEnviaEmail a
    // notice follows: pMotivo + "\rBackup: " + pArquivo + "\rData do Backup:
    // " + pDataBackup. False with an empty UltimoErro for an empty name or
    // an unknown company.
    bool ExcluiAquivoServidor(int32_t pEmpresaID, const std::string& pArquivo, const std::string& pDataBackup,
                              const std::string& pMotivo, bool pEnviaEmail);
    // True when the reason of a refused deletion (UltimoErro after
    // ExcluiAquivoServidor answered false) says the cloud does not hold the
    // file ("... não encontrado ..."): for whoever wants it gone, it is.
    static bool ArquivoAusente(const std::string& pMotivo);
    // True when the reason of a false answer says the cloud gave no reply
    // (a text beginning "Sem resposta do servidor ao tentar "): the question
    // it was asked stays unanswered.
    static bool SemResposta(const std::string& pMotivo);

    // ---- Retention ---------------------------------------------------------

    // Keeps the run's plan within its keep-count N (QtdBackupsAntigos) at
    // the cloud: while the plan's listed copies number N or more, deletes
    // the oldest (earliest "data"; of equal dates the one listed first),
    // with a notice when the plan's AlertaExclusaoAntigos is set. It leaves
    // N - 1 copies listed: the run's own archive is registered afterwards
    // (RegistraBackup) and brings the plan back to N. Only the plan's stored
    // files are counted and deleted: a name listed twice is one file (as old
    // as its latest listing); the run's own archive, and copies the list
    // marks as another plan's, are never counted nor deleted. True when the
    // plan is within its count (always for a plan that keeps all copies, and
    // when the cloud gives no list); false when a deletion fails.
    //
    // REQUIRES: the run's archive is confirmed at the cloud by MD5 through
    // this same object: ConfirmaBackup(pExecucao, "" or its NomeArquivo)
    // answered true and the run's MD5 is still that archive's. Until then
    // nothing is deleted and the answer is false, so an upload that did not
    // arrive whole never costs an older copy. Call it after the whole
    // archive's confirmation and before the registration.
    bool ControlaNumeroBkpsServidor(TExecucaoBackup* pExecucao);

    // ---- Join, confirmation, registration ----------------------------------

    // Asks the cloud to join the uploaded parts of pArquivo (the run's
    // NomeArquivo when empty) whose whole MD5 is pMD5. Null run, no plan,
    // no company: false with an empty UltimoErro.
    bool UnificaBackupServidor(TExecucaoBackup* pExecucao, const std::string& pArquivo, const std::string& pMD5);
    // True when the cloud holds pArquivo (the run's NomeArquivo when empty)
    // with the MD5 of the local file of that name in the work folder (the
    // service's own file of one name, opened without following a link; any
    // other file there is refused with its reason); the run's MD5 is set to
    // that local MD5 first. The server's messages are in
    // UltimoErro ("MERGE." while it still joins parts). A name that is not a
    // bare file name is refused (false, nothing read or sent). pMD5, when
    // given, is the MD5 of the bytes that were sent (read through the
    // descriptor they were sent from) and stands for the local file's: the
    // file is then not read again by its name, which others may have
    // changed in the shared work folder since.
    bool ConfirmaBackup(TExecucaoBackup* pExecucao, const std::string& pArquivo, const std::string& pMD5 = "");
    // Registers the run's archive at the cloud: up to 5 attempts while there
    // is no reply or the call fails at the cloud (a status of 500 or more, a
    // connection refused or dropped), 1000 ms after each (the last too);
    // after the fifth, UltimoErro is "Sem resposta do servidor ao tentar
    // registrar o backup." or the last failure's text. Never registers an
    // archive twice blindly: after a failed try, and on a run's later attempt
    // (Tentativa above 0, or RetomadaAposParada: taken up after the service
    // stop cut its transfer short), an archive the cloud already lists for
    // the plan (same name, same MD5) counts as registered; a try that got no
    // answer in its time ends the attempts (the server may still be
    // registering it).
    // Sets the run's ID_Backup_Cloud on success.
    bool RegistraBackup(TExecucaoBackup* pExecucao);

    // ---- Cloud log ---------------------------------------------------------

    // Mirrors the run's status (ERRO when its transfer failed) and
    // Observacao to the cloud log; one attempt.
    bool RegistraLog(TExecucaoBackup* pExecucao);
    // An event of the service (pIdUnico its name) under the first local
    // company; raises when the service database holds no company (nothing is
    // sent).
    bool RegistraLog(const std::string& pIdUnico, const std::string& pObservacao, TStatusExecucao pStatus);

    // ---- Daily plan report -------------------------------------------------

    // Reports each local company's plans (active flag, next run, last
    // backup) to the cloud in one request per company holding only its own
    // plans, 1000 ms after each; a company without plans sends nothing. True
    // when every report sent was accepted. Raises at the first report that
    // fails in transport. Once pParada (may be null) is stopped, the report
    // ends before its next company and the pause after a company ends at
    // once.
    bool AtualizaBackupsCadastrados(const TSinalParada* pParada = nullptr);

    // ---- Look-ups ----------------------------------------------------------

    // The backups stored for the company (every plan when pIdBackup is
    // empty, else that plan's); null with "Sem resposta do servidor ao tentar
    // obter lista de backups." when the cloud gives no list; null with
    // UltimoErro untouched for an unknown company.
    std::unique_ptr<cloud::TListaBackup> RetornaListaBackup(int32_t pEmpresaID, const std::string& pIdBackup);
    // The company's storage plan at the cloud; null when it has none (or
    // plan id 0). Raises "Não foi possível consultar o plano.\rMotivo: " +
    // the failure's text.
    std::unique_ptr<cloud::TPlano> RetornaPlanoPorCnpj(const TEmpresa& pEmpresa);
    // True when the cloud knows the company: found by its CNPJ, or
    // registered now. Otherwise false with the reason in UltimoErro (no reply
    // to the registration, or a refusal without messages); a refusal with
    // messages raises "Ao cadastrar a filial logada na API houve ocorreu a
    // seguinte falha: \r" + the messages, each after "\r". False, UltimoErro
    // untouched, for an unknown local company.
    bool VerificaCadastraEmpresa(int32_t pEmpresaID);

    // ---- Operations without a caller in the service ------------------------

    // Network, internet, the cloud's probe and the version-history address
    // all answer; otherwise the reason is shown (nobody sees it in a
    // service) and logged at Debug.
    bool TestaConexao();
    TStatusQVXCloudAPI RetornaStatusAPI();
    // An access token for the company's account; "" (with a reason when the
    // company exists) when none was obtained.
    std::string getToken(int32_t pEmpresaID);
    bool AtualizaBackupCadastrado(const std::string& pUniqueId, bool pAtivo, const TEmpresa& pEmpresa,
                                  TDateTime pDataProximoBackup, TDateTime pDataUltimoBackup);
    // Sets the restore's ID_Restore_Cloud on success.
    bool RegistraRestore(TExecucaoRestore* pExecucaoRestore);
    bool ConfirmaRestore(TExecucaoRestore* pExecucaoRestore);
    // Counts an unsent mail; at the third, logs the event at the cloud
    // (pObservacao + " Envio paralizado.", ERRO) and resets the count.
    // Always false.
    bool RegistraLogEmail(const std::string& pIdUnico, const std::string& pObservacao);

    // ---- State -------------------------------------------------------------

    const std::string& UltimoErro() const { return vUltimoErro; }
    // Free space in whole MB found by the last successful space check.
    int64_t EspacoDisponivel() const { return vEspacoDisponivel; }

private:
    struct TConsultaEspaco;

    // The local company pEmpresaID in pEmpresa, loaded unless it is held
    // already; false when there is none.
    bool CarregaEmpresa(int32_t pEmpresaID, std::unique_ptr<TEmpresa>& pEmpresa);
    // The run's plan and its company, loaded; false (UltimoErro untouched)
    // for a null run, no plan, EmpresaID <= 0 or no company.
    bool CarregaPlanoEEmpresa(TExecucaoBackup* pExecucao, TPlanoBackup*& pPlano, std::unique_ptr<TEmpresa>& pEmpresa);
    // The account and settings of a call for the company (see Accounts),
    // with this object's stop.
    cloud::TConfiguracaoQVXCloud ConfiguraAPI(const TEmpresa& pEmpresa);
    // A pause of the rules; raises cloud::EParadaQVXCloud when the stop comes.
    void Pausa(std::chrono::milliseconds pDuracao) const;
    // Copies the contact and upload data of a status into the company;
    // saves it when anything changed.
    void AtualizaDadosEmpresa(TEmpresa& pEmpresa, const cloud::TStatusResponse& pStatus);
    // Appends "\r" + each message of the reply to UltimoErro; pPadrao when
    // it is still empty after that.
    void JuntaMensagens(const cloud::TBaseResponse& pResposta, const std::string& pPadrao);
    // The outcome of one reply: true when it accepted the call; false with
    // UltimoErro := pSemResposta without a reply, or with the server's
    // messages joined (pRecusa when it gave none) when it refused.
    bool Desfecho(const cloud::TBaseResponse* pResposta, const std::string& pSemResposta,
                  const std::string& pRecusa);
    // Status passes of the space rules (see VerificaEspacoDisponivel).
    TConsultaEspaco ConsultaEspaco(int32_t pEmpresaID);
    // Room for pNecessarioMB in a plan of pTamanhoMB with pUtilizadoMB used;
    // sets EspacoDisponivel and sends the low-space notice when due.
    bool AvaliaEspaco(int32_t pEmpresaID, double pTamanhoMB, double pUtilizadoMB, double pNecessarioMB);
    // The company's storage plan by look-up, up to 3 times 1000 ms apart.
    std::unique_ptr<cloud::TPlano> BuscaPlanoComTentativas(int32_t pEmpresaID, const std::string& pUniqueID);
    // Deletes the oldest of the listed copies (see ControlaNumeroBkpsServidor).
    bool ExcluiMaisAntigo(int32_t pEmpresaID, const std::vector<const cloud::TBackup*>& pCopias,
                          const std::string& pMotivo, bool pEnviaEmail);
    // A notice for the company on a connection of its own; a failure is
    // logged, never raised.
    void EnviaNotificacao(int32_t pEmpresaID, const std::string& pTexto);
    enum class TRegistroNaNuvem { Registrado, Ausente, Desconhecido };
    // Whether the cloud lists the run's archive among the plan's backups
    // (its name, and its MD5 where the list has one); sets the run's
    // ID_Backup_Cloud when it does. Desconhecido when the list cannot be
    // had. Leaves UltimoErro as it was.
    TRegistroNaNuvem ProcuraRegistro(TExecucaoBackup& pExecucao, const TPlanoBackup& pPlano);
    // Sends one log entry under the company's account.
    bool EnviaLog(const TEmpresa& pEmpresa, std::unique_ptr<cloud::TLog> pLog);

    TSQLConnection* vConexao;  // the caller's
    const TSinalParada* vParada = nullptr;  // the caller's
    std::unique_ptr<cloud::TPlano> vPlanoAtual;  // the storage plan of the last successful sync
    std::unique_ptr<TConfiguracoesDAO> vConfiguracaoDAO;
    std::unique_ptr<TConfiguracoes> vConfigURL;  // the "URLQVXCLOUD" row, once read
    std::string vUltimoErro;
    int64_t vEspacoDisponivel = 0;
    std::unique_ptr<TEmpresaBO> vEmpresaBO;
    // Archives this object confirmed at the cloud: (file name, MD5).
    std::set<std::pair<std::string, std::string>> vConfirmados;
};

}  // namespace tv
