#pragma once
// TTransferenciaBO: moves one finished backup archive from the work folder
// to the cloud backup service. The one place of the upload protocol: the
// single upload (one multipart POST of the whole archive) and the upload in
// parts (the archive cut into numbered parts, one POST per part, each part
// checked at the cloud by name and MD5, then a join request and a wait for
// the cloud to merge the parts). Both check the space at the cloud first and
// free space there when allowed, retry failed requests, remove a failed
// upload from the cloud, and send a notice when an upload took longer than
// the settings allow. Everything that speaks JSON to the cloud (space, plan
// look-up, file checks, deletion, join) goes through TQVXCloudBO; the
// uploads themselves are multipart requests made here on the HTTP seam, the
// file streamed from disk.
//
// Results. Both uploads return "" (their text result is unused) and leave
// their outcome in UltimoErro: empty means the upload ended without an error
// of its own (for the upload in parts: the parts were sent and the join was
// asked; a refused join or a merge still running when the wait ends leave it
// empty too, and the caller's MD5 confirmation of the whole archive decides;
// the activity rows and the log then tell what happened, never that the
// transfer concluded).
// Every failure ends in UltimoErro, an Erro log line and an activity row
// (seTransferencia, taErro) under pIdBackup; nothing raises to the caller.
//
// Old copies at the cloud. The uploads never prune the plan's old copies:
// an old copy may go only once the new archive is confirmed at the cloud by
// its MD5, so the caller runs TQVXCloudBO::ConfirmaBackup of the whole
// archive and, when it answers true, ControlaNumeroBkpsServidor on the same
// TQVXCloudBO, then registers the archive. Freeing space before an upload
// (TQVXCloudBO::LiberaEspacoBackup) is the one deletion of old copies done
// here, and only as the space rules allow.
//
// Safety. The archive is read from the work folder by the run's own file
// name (a bare name; anything else is refused); a name the cloud gives is
// never used as a local path. The work folder is shared with the Firebird
// server's group: the archive is opened once, without following a link at
// its name, and taken only as a regular file of this process's user with a
// single name (else the upload ends with a text that says why); its MD5,
// its parts and the bytes sent are all read through that one descriptor.
// Parts are written beside the archive (NAME.001, NAME.002, ...) one at a
// time, created anew so that nothing planted at the name redirects them
// (foundation/FilesUtil.h), just before the part is sent, and sent and
// checked through the descriptor they were written through; each is
// removed once the cloud holds it, or when the call ends: the upload in
// parts never needs more room than one part, and a later attempt writes
// again, from the archive, the parts it needs. No password (the proxy's,
// the cloud account's, the archive's) reaches a log line or UltimoErro.
//
// Existence checks. Whether the cloud holds a file (a part after its POST,
// the parts an interrupted upload sent, the whole archive after its join,
// or before another attempt sends it) is known only from an answer: a check
// that fails on the way or at the cloud, or gets no reply, is asked again
// after a pause (PausaConsultaPresenca, up to MaximoConsultasPresenca asks
// in all; the merge wait's own pauses for the joined archive) and never
// leads to sending again what the cloud may hold. Only the cloud's answer
// that it does not hold the file so does; a check that stays without an
// answer ends the upload, its reason in UltimoErro.
//
// Waits (between attempts, before each part, the removal tries, the plan
// look-ups, the existence checks and the merge wait) go through the clock
// seam, so a fake clock advances instead of sleeping; each wait, and each
// POST in flight, ends at once when the stop signal given to the
// constructor is stopped, and so does a call of the cloud rules that carry
// a stop (TQVXCloudBO::DefineParada: the worker gives its cloud rules the
// same one): the upload then ends with "Transferência interrompida pela
// parada do serviço.", said at Info with no error activity (the stop is no
// failure).
//
// Ownership and threads: made per transfer attempt on the transfer worker's
// thread and service-database connection (not owned). A TQVXCloudBO or
// TAtividadeBO handed in stays the caller's; when none is given, the object
// makes its own on the connection (with the stop) and frees it. Not shared
// between threads.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/bo/AtividadeBO.h"
#include "data/bo/EmpresaBO.h"
#include "data/model/BackupExecucao.h"
#include "platform/ClienteHttp.h"
#include "platform/DescritorArquivo.h"
#include "platform/Objeto.h"
#include "platform/Relogio.h"
#include "platform/SinalParada.h"

namespace tv {

class TSQLConnection;
class TQVXCloudBO;
namespace transferencia {
struct TRoteiroUpload;
}

// Direction of the bytes a socket progress report counts.
enum class TModoTrabalhoHttp { Leitura, Escrita };

// What the cloud answered when asked whether it holds a file as it is here.
enum class TPresencaNuvem {
    Presente,     // it holds it, with the same MD5
    Ausente,      // it answered that it does not (not found, another MD5, still joining it)
    Desconhecida  // no answer: a failure on the way or at the cloud (a status of 500 or more), no reply
};

// Bytes of the request body sent so far (pQuantidade), reported while a
// single upload's POST runs; pSender is the TTransferenciaBO.
using TCallbackProgressoSocketIndy =
    std::function<void(TObject* pSender, TModoTrabalhoHttp pModo, int64_t pQuantidade)>;
// Called once per part of an upload in parts, before its first request.
using TCallbackProgressoHTTPPartial = std::function<void(int32_t pParte, int32_t pTotal)>;
// Percentage of a download.
using TCallbackProgressoHTTP = std::function<void(int32_t pPercentual)>;

class TTransferenciaBO : public TObject {
public:
    // Raises "Não foi possível criar o TransferenciaBO.\rMotivo: É
    // necessário fornecer uma conexão com o banco de dados" for a null
    // connection. pQVXCloudBO and pAtividadeBO may be null (made here).
    // pParada, when given, ends the upload (see Waits); it must outlive the
    // object.
    TTransferenciaBO(TSQLConnection* pConexao, TQVXCloudBO* pQVXCloudBO, TAtividadeBO* pAtividadeBO,
                     const TSinalParada* pParada = nullptr);
    ~TTransferenciaBO() override;
    TTransferenciaBO(const TTransferenciaBO&) = delete;
    TTransferenciaBO& operator=(const TTransferenciaBO&) = delete;

    // Single upload of the run's archive (work folder + NomeArquivo): space
    // check, up to 4 POSTs to "/api/upload/<CNPJ>", the failed upload
    // removed from the cloud after each failed POST, the slow-upload notice.
    // pCallbackProgressoSocketIndy may be empty. Returns "".
    std::string TransfereArquivoHTTP(int32_t pIdBackup, TExecucaoBackup* pExecucao,
                                     const TCallbackProgressoSocketIndy& pCallbackProgressoSocketIndy);

    // Upload in parts of the run's archive: space check (up to 3 passes
    // freeing space); parts of a tenth of the archive, at least 1 MiB; a run
    // whose stored progress (Upload_Parcial_Part / Upload_Parcial_Total)
    // matches its archive goes on from the first earlier part the cloud does
    // not hold as it is here, else from part 1. Each part is POSTed to
    // "/api/upload/<CNPJ>/partial" and checked at the cloud by name and MD5
    // (a part the cloud accepted but does not hold is sent again), the run's
    // progress saved (TProcessosBO::RegistraExecucaoBackup) before each
    // part; after the last, the join and the merge wait (checks every 300 s
    // while the cloud answers "MERGE.", for at most one hour of steady
    // time). At most 4 counted failures in the whole call; when they are
    // used up the upload ends with the last one's text.
    // pCallbackProgressoSocketIndy is accepted and not used. Returns "".
    std::string TransfereArquivoHTTPPartial(int32_t pIdBackup, TExecucaoBackup* pExecucao,
                                            const TCallbackProgressoHTTPPartial& pCallbackProgressoHTTPPartial,
                                            const TCallbackProgressoSocketIndy& pCallbackProgressoSocketIndy);

    // The text of a failed transfer with the socket failures put in words:
    // a text holding "10053" (connection aborted), "10054" (reset by the
    // peer), "10060" (timed out) or "11004" (name not resolved) becomes the
    // fixed text of that failure, the last match in that order winning;
    // any other text is kept.
    static std::string TraduzErroSocket(const std::string& pErro);

    // Whether the cloud holds pArquivo (the run's NomeArquivo when empty)
    // with pMD5 (the local file's when empty; TQVXCloudBO::ConfirmaBackup).
    // A check without an answer is asked again after a pause, as every
    // check of the uploads is (see Existence checks): Desconhecida, with the
    // reason in UltimoErro, only after the last ask, or at once when the
    // stop came (UltimoErro then says so).
    TPresencaNuvem PresencaNaNuvem(TExecucaoBackup& pExecucao, const std::string& pArquivo,
                                   const std::string& pMD5 = "");

    // Outcome of the last upload ("" when it ended without an error of its own).
    const std::string& UltimoErro() const { return vUltimoErro; }
    // The MD5 text of the archive the last upload read and sent; "" when it
    // read none. The caller's confirmation of the whole archive asks the
    // cloud for this MD5 (TQVXCloudBO::ConfirmaBackup).
    const std::string& MD5Enviado() const { return vMD5Enviado; }

private:
    class TUploadEmPartes;
    // What a sending did: the start and the end of its last POST (steady
    // time; the merge wait of an upload in parts is not sending), and, when
    // the cloud did not confirm the join of the parts (a refused join, a
    // merge still running when the wait ended), what happened instead.
    struct TEnvioRealizado {
        TInstante Inicio{};
        TInstante Fim{};
        std::string Pendencia;
    };
    // Sends the archive; what it did when it was sent, nothing (UltimoErro
    // set) when not.
    using TEnvioUpload =
        std::function<std::optional<TEnvioRealizado>(TExecucaoBackup& pExecucao, const TEmpresa& pEmpresa)>;

    // What both uploads share around the sending: the company, the start
    // activity, the space check, then pEnvia; after an archive sent, the
    // slow-upload notice and the end activity ("Transferência para QVX Cloud
    // concluída.", or an Erro row with what happened when the join was not
    // confirmed). Every failure ends in UltimoErro, its log line and activity
    // row (Finaliza).
    void Transfere(int32_t pIdBackup, TExecucaoBackup* pExecucao, const transferencia::TRoteiroUpload& pRoteiro,
                   const TEnvioUpload& pEnvia);
    // The sending of the single upload.
    std::optional<TEnvioRealizado> EnviaInteiro(TExecucaoBackup& pExecucao, const TEmpresa& pEmpresa,
                                                const TCallbackProgressoSocketIndy& pProgresso);

    // The company of the run's plan; raises with the reason when the run
    // has no plan or the plan no company.
    std::unique_ptr<TEmpresa> CarregaEmpresa(TExecucaoBackup& pExecucao);
    // Space check before an upload (true: go on). pEmPartes selects the
    // freeing rule of the upload in parts (up to three passes for any plan)
    // over the single upload's (one pass, and only for a plan that keeps all
    // copies). pPrefixo names the upload in the log lines.
    bool VerificaEspaco(TExecucaoBackup& pExecucao, const TEmpresa& pEmpresa, bool pEmPartes,
                        const std::string& pPrefixo);
    // The proxy of the next request, from the settings as they stand now;
    // pLogs: the three log lines (checking, using, authenticating) of the
    // caller's upload.
    std::optional<TProxyHttp> Proxy(const TEmpresa& pEmpresa, const std::string (&pLogs)[3]);
    // One multipart POST of the open file pArquivo (pCaminho names it in
    // messages) to pUrl under the name pNomeArquivo. Raises the HTTP seam's
    // failures, EFalhaStatusUpload for a status other than 2xx, and the stop.
    void PostaArquivo(const std::string& pUrl, const TDescritorArquivo& pArquivo, const std::string& pCaminho,
                      const std::string& pNomeArquivo, std::optional<TProxyHttp> pProxy,
                      const TCallbackProgressoSocketIndy& pProgresso);
    // The run's archive in the work folder, opened as the Safety paragraph
    // says, with its MD5 in vMD5Enviado; not open, with UltimoErro set, when
    // it is missing (pSemArquivo: the text then) or refused.
    TDescritorArquivo AbreArquivo(const std::string& pCaminho, const std::string& pSemArquivo);
    // The text of a failed POST: "Falha ao realizar upload: " and the
    // failure (pComStatus: an error status written as code, line and the
    // server's text), put in words by TraduzErroSocket; both logged.
    std::string TextoFalhaUpload(const std::exception& pFalha, bool pComStatus);
    // Removes a failed upload from the cloud: up to 5 tries, 30000 ms
    // apart, of pArquivo and then, when given, of pArquivoFinal; a file the
    // cloud answers it does not hold is removed already. Then sets
    // UltimoErro to pTextoFalha, or to the removal's own failure.
    void ExcluiUploadFalho(int32_t pEmpresaID, const std::string& pArquivo, const std::string& pArquivoFinal,
                           const std::string& pTextoFalha);
    // The slow-upload notice when the sending from pInicio to pFim (steady
    // time) took more whole minutes than the settings allow. A notice that
    // cannot be sent is logged, never raised.
    void VerificaTempoUpload(const TEmpresa& pEmpresa, TInstante pInicio, TInstante pFim);
    // One existence check (see Existence checks); pMotivo: the reason of a
    // check without an answer.
    TPresencaNuvem ConsultaPresenca(TExecucaoBackup& pExecucao, const std::string& pArquivo, const std::string& pMD5,
                                    std::string& pMotivo);
    // The existence check asked until it is answered, pauses between. When
    // it stays without an answer (Desconhecida), pFalha says so with the last
    // ask's reason ("Não foi possível verificar se o QVX Cloud já tem o
    // arquivo ..."). Raises the stop.
    TPresencaNuvem AguardaPresenca(TExecucaoBackup& pExecucao, const std::string& pArquivo, const std::string& pMD5,
                                   std::string& pFalha);
    // Saves the run's row and mirrors its status to the cloud's log.
    void RegistraExecucao(TExecucaoBackup& pExecucao);
    // Pauses on the clock; raises the stop when it comes.
    void Pausa(std::chrono::milliseconds pDuracao);
    void AguardaAte(TInstante pAte);
    // Logs UltimoErro and records it as an activity row, when not empty.
    void Finaliza(int32_t pIdBackup);

    TSQLConnection* vConexao;  // the caller's
    std::unique_ptr<TEmpresaBO> vEmpresaBO;
    std::unique_ptr<TQVXCloudBO> vQVXCloudBOProprio;  // made here when none was given
    TQVXCloudBO* vQVXCloudBO;                          // given, or vQVXCloudBOProprio
    std::unique_ptr<TAtividadeBO> vAtividadeBOProprio;
    TAtividadeBO* vAtividadeBO;
    const TSinalParada* vParada;  // may be null; the caller's
    std::string vUltimoErro;
    std::string vMD5Enviado;
};

}  // namespace tv
