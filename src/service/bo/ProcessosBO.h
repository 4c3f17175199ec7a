#pragma once
// TProcessosBO: the steps of one backup run on this machine: the check and
// mend of the ERP database with gfix (when the plan asks for it), the backup
// with gbak, the test restore of that backup into a scratch database, the
// zip archive, the encryption of the archive, and the housekeeping around
// them: saving each status change of the run (mirrored to the cloud through
// TQVXCloudBO::RegistraLog), the failure-acknowledgement setting, the
// clean-ups of the work folder, the check for other programs attached to
// the ERP database and a plain connection test. The restore side (decrypt,
// unzip, restore record) has no caller in the service yet.
//
// Work folder (TSessaoBkp::DiretorioTMP, here TMP; shared with the local
// Firebird server, see PastaTrabalho.h) and the run's work files, ID being
// the run's work identifier (ArquivosTrabalho.h):
//   TMP/BACKUP_<ID>.FBK        gbak's backup (the run's NomeBackup)
//   TMP/RESTORE_TMP_<ID>.FB    the test restore's scratch database
//   TMP/<ID>.zip               the archive (the run's NomeArquivo)
//   TMP/<ID>.qvx               the encrypted archive
//   output_gfix_<ID>.tmp, output_gbak_backup_<ID>.tmp,
//   output_gbak_restore_<ID>.tmp   what each tool wrote
// The clean-ups delete only files of these name patterns.
//
// The work folder is shared with the server's group, whose members may
// rename and remove its entries. The backup the server wrote (through its
// service manager) is opened once, when gbak is done, without following a
// link at its name, and taken only as a regular file of the expected
// owner with a single name. Through the remote protocol gbak runs here, as this
// process's user, and opens no name in the folder: the step creates the
// .FBK itself and hands it to gbak as its standard output, and keeps that
// very file. From there the backup is held open: the test restore runs
// only while its name still names that file (checked before and after gbak
// reads it), and the zip reads that very file through its
// descriptor, as the encryption reads the zip it was handed. A backup or
// zip found swapped ends the step at once with a text that says so; it is
// never archived.
//
// Results. Each step answers true, or false with the reason in UltimoErro,
// and records its start, end or failure as an activity row of the plan.
// RegistraExecucaoBackup and the clean-ups never fail towards the caller:
// failures are logged. ArquivoBancoCorrompido, ArquivoBancoIndisponivel and
// ArquivoBackupIndisponivel hold the verdict on the last tool output read
// after a failed run, until the next verdict; a new object starts with all
// three false. The backup and the zip try up to 4 times; a corrupt database,
// the stop or an abort ends them at once.
//
// Tools. gbak and gfix run only when they are trusted programs (root's or
// the service user's, in folders nobody else may change: see
// platform/ProgramaConfiavel.h), from an argument vector with the plan's
// login in the child's environment (ISC_USER / ISC_PASSWORD), never on the
// command line; the logged command line shows no password. A database of the local
// server is backed up by the server's service manager when the server may
// write the work folder, any other through the remote protocol
// (ComandosFirebird.h). The test restore always goes through the service
// manager: a run that test-restores its backup, and the restore, need the
// server to enter and write the work folder, and fail before any tool runs
// when it cannot (PastaTrabalho.h). A tool that ends by a signal, by the
// cancellation, by the service stop or by its time limit has failed.
//
// Cancellation. DefineCancelamento hands the steps a stop (the worker's or
// the service's): once stopped, a running gfix or gbak is ended, no tool is
// started, and a zip or an encryption in progress is abandoned; the step
// fails. The cloud rules this object made for itself get the same stop
// (TQVXCloudBO::DefineParada). A status mirror the stop ended is skipped
// (said at Debug): the row is saved. The stop must outlive the object or be
// replaced first.
//
// Ownership and threads: made per run on the caller's service-database
// connection, which stays the caller's; the cloud and activity business
// objects given are the caller's too (when none is given, this object makes
// its own on the same connection). Used by one thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/model/BackupExecucao.h"
#include "data/model/PlanoBackup.h"
#include "data/model/RestoreExecucao.h"
#include "foundation/EnumBackup.h"
#include "foundation/Funcoes.h"
#include "platform/Objeto.h"
#include "platform/SinalParada.h"
#include "service/bo/CifraArquivoBackup.h"
#include "service/bo/ProgressoZip.h"
#include "service/bo/VeredictoSaida.h"

namespace tv {

class TSQLConnection;
class TQVXCloudBO;
class TAtividadeBO;
class TExecucaoBackupDAO;
class TExecucaoRestoreDAO;
class TConfiguracoesDAO;
class TPlanoBackupDAO;

class TProcessosBO : public TObject {
public:
    // Raises "Não foi possível criar o ProcessosBO.\rMotivo: É necessário
    // fornecer uma conexão com o banco de dados!" for a null connection.
    // A null pQVXCloudBO or pAtividadeBO: this object makes its own on the
    // connection and releases it with itself.
    explicit TProcessosBO(TSQLConnection* pConexao, TQVXCloudBO* pQVXCloudBO = nullptr,
                          TAtividadeBO* pAtividadeBO = nullptr);
    ~TProcessosBO() override;
    TProcessosBO(const TProcessosBO&) = delete;
    TProcessosBO& operator=(const TProcessosBO&) = delete;

    // ---- Limits of the tool runs -------------------------------------------

    // The stop that ends a running tool or zip, and the calls of the cloud
    // rules this object made for itself (null: none). Not owned.
    void DefineCancelamento(const TSinalParada* pCancelamento);
    // Longest a single gfix or gbak run may take (none: no limit, the
    // default).
    void DefineTempoLimiteFerramentas(std::optional<std::chrono::milliseconds> pTempoLimite);

    // ---- Steps of a run ------------------------------------------------------

    // gfix check and mend of the plan's origin; one attempt.
    bool RealizaVerificacao(TExecucaoBackup* pExecucaoBackup,
                            const TCallBackSaida_ExecComando& pCallbackSaida_ExecComando = {});
    // gbak backup of the origin to TMP + NomeBackup; up to 4 attempts, ended
    // at once by a corrupt database (or a file that is no database, or pages
    // that read as encrypted: VeredictoSaida.h). A failed attempt removes
    // the .FBK.
    bool RealizaBackup(TExecucaoBackup* pExecucaoBackup,
                       const TCallBackSaida_ExecComando& pCallbackSaida_ExecComando = {});
    // gbak restore of the restore run's NomeBackup into its NomeBanco, in
    // TMP when pRestoreTemporario, else in the restore folder; one attempt.
    // A test restore (pRestoreTemporario) that fails removes its backup file
    // and its scratch database at once.
    bool RealizaRestore(TExecucaoRestore* pExecucaoRestore,
                        const TCallBackSaida_ExecComando& pCallbackSaida_ExecComando, bool pRestoreTemporario);
    // Zip of TMP + NomeBackup into TMP + NomeArquivo (".zip"), one entry
    // under the .FBK's own name; up to 4 attempts. Sets the run's sizes and
    // deletes the .FBK after a good archive.
    bool CompactaArquivo(TExecucaoBackup* pExecucaoBackup, const TCallbackProgressoZip& pCallbackProgressoZip = {});
    // Encryption of the zip into TMP + ID + ".qvx" under the installation's
    // archive key; the run's NomeArquivo becomes that name. One attempt.
    bool CriptografaArquivo(TExecucaoBackup* pExecucaoBackup,
                            const TCallbackProgressoCripto& pCallbackProgressoCripto = {});

    // ---- Records -------------------------------------------------------------

    // Saves the run (update by ID when above 0, else insert, which sets ID)
    // and mirrors it to the cloud. Nothing for a null run or status seNull.
    // Failures are logged only; true when the row was written (a failed
    // mirror does not count), so a caller that must not act on a row that
    // still shows the run's earlier status can tell.
    bool RegistraExecucaoBackup(TExecucaoBackup* pExecucaoBackup);
    // The same save, raising what the database raised instead of logging
    // it, for a caller that reports the failure in its own words; a failed
    // mirror is logged as above.
    void GravaExecucaoBackup(TExecucaoBackup& pExecucaoBackup);
    // After the first failure following a concluded run of the same plan,
    // sets the setting CIENCIAFALHA to "0" (database and session). Database
    // failures reach the caller.
    void AtualizaParametroCienciaFalha(TExecucaoBackup* pExecucaoBackup);

    // ---- Clean-ups -----------------------------------------------------------

    // Deletes this service's work files in TMP and in the restore folder
    // last written before today (scratch databases of the restore folder
    // are kept), except those of a run not finished yet (a row of
    // BACKUPS_EXECUCAO neither concluded nor failed). When the runs cannot
    // be read, deletes nothing and logs the failure at Erro.
    void LimpaArquivosAntigosPastaTMP();
    // Deletes the work files of one run in TMP.
    void LimpaArquivosExecucaoBackupPastaTMP(TExecucaoBackup* pExecucaoBackup);
    // Deletes the files of one restore (TMP when pRestoreTemporario, else
    // the restore folder, where restored databases are kept).
    void LimpaArquivosExecucaoRestorePastaTMP(TExecucaoRestore* pExecucaoRestore, bool pRestoreTemporario);

    // ---- Checks --------------------------------------------------------------

    // True when a program other than this service and its companion program
    // is attached to the plan's origin, and also when that cannot be told
    // (the check failed: logged at Erro), so that gfix never runs on a
    // database nobody proved free. False for no plan or an empty origin, and
    // when nobody else is attached. Checks through its own connection
    // (pConexaoBancoOrigem cloned, or a new one with the plan's login), which
    // it closes.
    bool VerificaUsuariosConectadosBancoOrigem(TPlanoBackup* pBackup, TSQLConnection* pConexaoBancoOrigem);
    bool VerificaUsuariosConectadosBancoOrigem(int32_t pID_Backup, TSQLConnection* pConexaoBancoOrigem);
    // True when the plan's origin accepts a connection with its login.
    bool VerificaConexaoBanco(TPlanoBackup* pBackup);
    // Sets the three output flags (and the reason why the database could
    // not be opened) from a tool's output, by the tool now running
    // (TipoProcesso): VeredictoSaida.h.
    void VerificaSaidaComando(const std::string& pTexto);
    // The work identifier inside a work-file name: BACKUP_12_abc_14122026103000.FBK
    // gives 12_abc_14122026103000; "" for a blank name or fewer than three
    // "_" pieces.
    static std::string RetornaIdentificadorUnicoNome(const std::string& pNome);

    // ---- Restore side (no caller in the service) -----------------------------

    bool DescompactaArquivo(TExecucaoRestore* pExecucaoRestore,
                            const TCallbackProgressoZip& pCallbackProgressoZip = {});
    bool DescriptografaArquivo(TExecucaoRestore* pExecucaoRestore,
                               const TCallbackProgressoCripto& pCallbackProgressoCripto = {});
    void RegistraExecucaoRestore(TExecucaoRestore* pExecucaoRestore);

    // ---- State ---------------------------------------------------------------

    const std::string& UltimoErro() const { return vUltimoErro; }
    bool ArquivoBancoCorrompido() const { return vArquivoBancoCorrompido; }
    bool ArquivoBancoIndisponivel() const { return vArquivoBancoIndisponivel; }
    bool ArquivoBackupIndisponivel() const { return vArquivoBackupIndisponivel; }
    // The tool now running, or last run (foundation/EnumBackup.h).
    TTipoProcesso TipoProcesso() const { return vTipoProcesso; }
    // Whether the cancellation came, or the service stop ended (or refused)
    // the last tool. A step cut short so is no failure: it logs at Info that
    // the stop interrupted it (its text in UltimoErro), not the failure.
    bool Interrompido() const;

private:
    // The run's row written (update by ID when above 0, else insert), raising
    // what the database raised; then its mirror to the cloud, whose failure
    // is logged only.
    void GravaLinhaExecucao(TExecucaoBackup& pExecucao);
    void EspelhaExecucao(TExecucaoBackup& pExecucao);
    // The work folder (TSessaoBkp::DiretorioTMP) and its restore folder.
    std::string PastaTMP();
    std::string PastaRestore();
    // The folder made ready for the steps (PastaTrabalho.h); false when it
    // does not exist afterwards or is refused (the reason then in
    // vMotivoPasta). pServidorPrecisa: the local server must write in it
    // (it creates a restored database there): a folder it cannot reach is
    // refused. pServidorEscreve: the local server may write in it.
    bool PreparaPasta(const std::string& pPasta, bool pTodosNiveis, bool pServidorPrecisa,
                      bool* pServidorEscreve = nullptr);
    // The tools' paths: VALOR of the settings row "CAMINHOGBAK", read once;
    // gfix beside it.
    std::string CaminhoGbak();
    std::string CaminhoGfix();
    // Runs a tool within the limits given to this object, its output into
    // pSaida (an older file removed first); pCaptura receives that file open
    // for reading. On failure pMotivo says how the run ended when that was
    // not a plain exit code (a signal, the stop, the time limit), else it is
    // empty.
    bool ExecutaFerramenta(const TComando& pComando, const std::string& pSaida,
                           const TCallBackSaida_ExecComando& pCallbackSaida, std::string& pMotivo,
                           TDescritorArquivo& pCaptura);
    // Runs a tool; when it fails, applies the verdict to its whole output
    // (read as a stream from the capture file the run created, never by its
    // name; the file stays in the work folder) and raises pFalha + CR +
    // what pPeloVeredicto says about the flags (or, when it says nothing,
    // pSemVeredicto + CR + the last five lines of the output), followed by
    // how the run ended when it was killed or stopped.
    void ExecutaOuFalha(const TComando& pComando, const std::string& pSaida,
                        const TCallBackSaida_ExecComando& pCallbackSaida, const std::string& pFalha,
                        const std::function<std::string()>& pPeloVeredicto, const std::string& pSemVeredicto);
    // The tool pFerramenta ("GFIX", "GBAK") configured at pCaminho, checked
    // as a trusted program (platform/ProgramaConfiavel.h): true with the
    // resolved path to run in pExecutavel; false, with UltimoErro set and
    // logged, when no gbak path is set, pCaminho is not absolute or nothing
    // is at it (the text says not found), or what is there may be changed
    // by an account other than root and the service's user (the text says
    // not safe; nothing is run then, so no login is handed to it).
    bool ProgramaDaFerramenta(const std::string& pFerramenta, const std::string& pCaminho, std::string& pExecutavel);
    // The restore folder made ready and the restore's archive name checked
    // (a bare name with the extension pExtensao, in any case); false with
    // UltimoErro set otherwise. A settings store that cannot be read raises.
    bool PreparaRestauracao(TExecucaoRestore* pExecucaoRestore, const std::string& pExtensao, std::string& pPasta);
    // RealizaRestore without the clean-up of a failed test restore.
    bool RestauraBanco(TExecucaoRestore* pExecucaoRestore, const TCallBackSaida_ExecComando& pCallbackSaida_ExecComando,
                       bool pRestoreTemporario);
    // Removes the backup file and the scratch database of a failed test
    // restore from TMP (the run's copies of the ERP data; another attempt
    // makes them again). Failures are logged only.
    void DescartaRestoreTemporario(const TExecucaoRestore* pExecucaoRestore);
    // Takes a verdict on a tool's output as this object's flags.
    void AplicaVeredicto(const TVeredictoSaida& pVeredicto);
    // The backup at pFbk, just written by gbak, retained for the next steps
    // (see the header's opening): pGravado, the file this process created
    // there for gbak's output, when open; else the file at the name, opened
    // then. Raises with the reason when it is missing, empty, a link,
    // another's file, a file of several names, or no longer at its name.
    // pPeloServidor: the server wrote it.
    void RetemBackup(const std::string& pFbk, bool pPeloServidor, TDescritorArquivo pGravado);
    // Raises when pArquivo is the retained backup and its name no longer
    // names it.
    void ConfereBackupRetido(const std::string& pArquivo) const;
    // The input of the zip (pOrigem) or of the encryption (pZip): the file
    // retained by the step before, or, when none was (the step runs alone),
    // the file at that name read back with the same checks. Nothing when no
    // file stands at the name. Raises when the file was swapped or is
    // refused.
    TArquivoRetido* EntradaRetida(TArquivoRetido& pRetido, const std::string& pCaminho, bool pDoServidor);
    // The owners a work file may have: this process's user and, when
    // pDoServidor, the server's.
    std::vector<uid_t> DonosTrabalho(bool pDoServidor) const;
    // An activity row; the second form is for a failure path and only logs
    // a row that cannot be written, so that the step's own reason stays.
    void Atividade(int32_t pID_Backup, TStatusExecucao pStatus, const std::string& pTexto, TTipoAcao pAcao);
    void AtividadeFalha(int32_t pID_Backup, TStatusExecucao pStatus, const std::string& pTexto);
    // UltimoErro = pTexto, logged at Erro; false.
    bool Falha(const std::string& pTexto);
    // A step the stop cut short: UltimoErro = pEtapa + " interrompido pela
    // parada do serviço.", logged at Info; false.
    bool Interrompe(const std::string& pEtapa);
    // Falha for a folder PreparaPasta did not make ready: its refusal's text
    // when it refused the folder, else pTexto followed by what is known of
    // why it could not be made.
    bool FalhaPasta(const std::string& pTexto);

    TSQLConnection* vConexao;  // the caller's
    std::string vAppDir;
    std::string vUltimoErro;
    std::unique_ptr<TQVXCloudBO> vQVXCloudBOProprio;
    TQVXCloudBO* vQVXCloudBO;
    std::unique_ptr<TAtividadeBO> vAtividadeBOProprio;
    TAtividadeBO* vAtividadeBO;
    std::unique_ptr<TExecucaoBackupDAO> vExecucaoBackupDAO;
    std::unique_ptr<TExecucaoRestoreDAO> vExecucaoRestoreDAO;
    std::unique_ptr<TConfiguracoesDAO> vConfiguracoesDAO;
    bool vArquivoBancoCorrompido = false;
    bool vArquivoBancoIndisponivel = false;
    bool vArquivoBackupIndisponivel = false;
    std::string vMotivoAberturaBanco;  // the system's reason the last tool gave for a database it could not open
    bool vArquivoBancoInvalido = false;  // the last tool found no database it can read in the file
    // The last tool's message quoted for that, for encrypted pages or for a page of the wrong type.
    std::string vMensagemBanco;
    std::unique_ptr<TPlanoBackupDAO> vBackupDAO;
    std::optional<std::string> vCaminhoGbak;  // the "CAMINHOGBAK" row, read on first need
    TTipoProcesso vTipoProcesso = TTipoProcesso::tpNull;
    const TSinalParada* vCancelamento = nullptr;
    std::optional<std::chrono::milliseconds> vTempoLimite;
    bool vParadoPeloServico = false;  // the last tool was ended or refused by the service stop
    TArquivoRetido vBackupRetido;      // the last good backup, until the zip of it is done
    TArquivoRetido vZipRetido;         // the last zip written, until it is encrypted
    std::string vMotivoPasta;          // why PreparaPasta did not make the folder ready; "" when unknown
    bool vPastaRecusada = false;       // PreparaPasta refused it (vMotivoPasta is the whole text)
};

}  // namespace tv
