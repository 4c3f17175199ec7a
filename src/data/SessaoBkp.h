#pragma once
// TSessaoBkp: the process-wide session of the service. It holds
//   - the settings snapshot (TConfiguracoesRecord), built from the rows of
//     CONFIGURACOES and the PARALOGIN row, loaded on demand, reloaded after
//     RecarregaDados, and handed out by copy;
//   - the work folders of the backup pipeline;
//   - the unfinished backup runs as the service database shows them
//     (InfoExecucoesBackup), rebuilt on request. Its count of runs in the
//     backup stages is the gate that lets one backup run at a time on the
//     machine (the companion program's runs included);
//   - a logged-in user with permissions (no path of the service sets one).
//
// Loading: a key has exactly one field; "1" is true for Boolean keys (any
// other text false); integer keys take their default when the text is not
// a whole number; a key without a row keeps the value the field had. The
// snapshot is applied as a whole: Loaded turns true only when every row
// and the PARALOGIN row were read; a failed read leaves the snapshot as it
// was and reaches the caller.
//
// Concurrency: one lock (a plain mutex) guards the snapshot, the user and the
// content of the unfinished-run list; it is never held while the database is
// read, and no other lock is taken while it is held. Every list operation
// returns counts, indices or copies, never references into the shared list.
// A second lock orders the changes of the snapshot: a load holds it while it
// reads the database, and setConfiguracoes and RecarregaDados wait for it,
// so a change made while a load reads is applied after that load, never
// overwritten by it. It is taken before the first lock, never inside it;
// the unfinished-run list and its gate never wait for it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/model/Configuracoes.h"
#include "data/model/Empresa.h"
#include "data/model/Usuario.h"
#include "foundation/EnumBackup.h"
#include "platform/DateTime.h"
#include "platform/Objeto.h"

namespace tv {

class TSQLConnection;

// One unfinished run as the database shows it.
struct TInfoExecucaoBackup {
    TTipoExecucaoBackup TipoExecucaoBackup = TTipoExecucaoBackup::ebAgendado;
    int32_t ID_Backup = 0;
    int32_t ID_Agendamento = 0;
    TDateTime Inicio = 0;
    TStatusExecucao Status = TStatusExecucao::seNull;
    TStatusTransferencia Status_Transf = TStatusTransferencia::stNull;
    std::string Origem_Backup;  // the plan's ORIGEM; "" when the plan could not be read
};

// A list of unfinished runs. The session's list shares the session lock;
// a list made by the caller (or returned by ItemsBy*) has a lock of its own.
class TInfoExecucaoBackupList {
public:
    TInfoExecucaoBackupList();
    explicit TInfoExecucaoBackupList(std::vector<TInfoExecucaoBackup> pItens);
    TInfoExecucaoBackupList(const TInfoExecucaoBackupList&) = delete;
    TInfoExecucaoBackupList& operator=(const TInfoExecucaoBackupList&) = delete;

    // A copy of the entries.
    std::vector<TInfoExecucaoBackup> Itens() const;
    int Count() const;

    // Entries in backup, compression or encryption: the one-backup gate.
    int CountOfBackupsEmExecucao() const;
    int CountOfBackupsEmTransferencia() const;
    std::unique_ptr<TInfoExecucaoBackupList> ItemsByStatusExecucao(
        const std::vector<TStatusExecucao>& pStatus_Array) const;
    std::unique_ptr<TInfoExecucaoBackupList> ItemsByStatusTransferencia(
        const std::vector<TStatusTransferencia>& pStatus_Transf_Array) const;
    // Both conditions; empty when either array is empty.
    std::unique_ptr<TInfoExecucaoBackupList> ItemsByStatus(
        const std::vector<TStatusExecucao>& pStatus_Array,
        const std::vector<TStatusTransferencia>& pStatus_Transf_Array) const;
    // The first entry of the same plan or, failing that, of the same origin
    // (compared without surrounding blanks; an empty origin matches
    // nothing); -1 when none.
    int CustomIndexOf(const TInfoExecucaoBackup& pInfoExecucaoBackup) const;
    int CustomIndexOf(TTipoExecucaoBackup pTipoExecucaoBackup) const;
    int CustomIndexOf(int32_t pID_Backup, const std::string& pOrigem_Backup) const;
    // The first entry with both ids; -1 when none.
    int CustomIndexOf(int32_t pID_Backup, int32_t pID_Agendamento) const;

private:
    friend class TSessaoBkp;
    explicit TInfoExecucaoBackupList(std::mutex& pTrava) : vTrava(&pTrava) {}
    // Replaces the content with the entries of read number pLeitura, unless
    // a later read already replaced it.
    void SubstituiPorLeitura(std::vector<TInfoExecucaoBackup> pItens, std::uint64_t pLeitura);
    // A new list of the entries that pass; the index of the first that does
    // (-1 when none). Both under the lock.
    template <class F>
    std::unique_ptr<TInfoExecucaoBackupList> Filtra(F pPassa) const;
    template <class F>
    int Indice(F pPassa) const;

    std::unique_ptr<std::mutex> vTravaPropria;
    std::mutex* vTrava;
    std::vector<TInfoExecucaoBackup> vItens;  // guarded by *vTrava
    std::uint64_t vLeituraInstalada = 0;      // guarded by *vTrava
};

class TSessaoBkp : public TObject {
public:
    // The one session of the process, made on first use (thread-safe).
    static TSessaoBkp& get();

    TSessaoBkp();
    ~TSessaoBkp() override;
    TSessaoBkp(const TSessaoBkp&) = delete;
    TSessaoBkp& operator=(const TSessaoBkp&) = delete;

    // A copy of the snapshot, loading it first (on pConexao, or the shared
    // connection when null) when it is not loaded. A failed load raises.
    TConfiguracoesRecord getConfiguracoes(TSQLConnection* pConexao);
    // Reads the settings and the proxy row and applies them; false (nothing
    // changed) when CONFIGURACOES has no row. Database errors raise.
    bool CarregaConfiguracoes(TSQLConnection* pConexao);
    // The next getConfiguracoes reads the database again; releases the
    // cached company.
    void RecarregaDados();
    // Changes one field of the snapshot by its key (the proxy keys
    // included), in memory only; an unknown key changes nothing.
    void setConfiguracoes(const std::string& pNome, const std::string& pValor);

    // The work folder: the DIRETORIOTMP setting with a trailing "/" (as
    // stored otherwise), or the application folder + "TMP/" when the setting
    // is blank. Not created here.
    std::string DiretorioTMP(TSQLConnection* pConexao);
    // DiretorioTMP + "Restore/".
    std::string DiretorioRestore(TSQLConnection* pConexao);

    // Rebuilds the unfinished runs (status 1, 2, 3, 4, 5 or 8, oldest first)
    // on a connection of its own (a clone of pConexao, or a new one from the
    // factory), read in one read-only snapshot transaction so the list shows
    // one state of the table. When the runs cannot be read, the previous list stays, the
    // failure is logged at Erro and false is returned: a caller deciding
    // whether a backup may start treats false as "no" (the previous list
    // may well show none running). A run whose plan cannot be read keeps its
    // entry with an empty origin (logged). Of two rebuilds at once, the one
    // that started reading last decides the list: one that started earlier
    // and ends later is dropped, so the list never goes back to an older
    // picture of the table.
    bool SincronizaDadosSessaoCompartilhada(TSQLConnection* pConexao);
    TInfoExecucaoBackupList& InfoExecucoesBackup() { return vInfoExecucoesBackup; }

    // The user's copy; null when none.
    std::unique_ptr<TUsuario> Usuario() const;
    // Sets the user (a copy) and loads its permissions.
    void setUsuario(const TUsuario* Value, TSQLConnection* pConexao);
    // False without a user; loads the permissions on first need.
    bool UsuarioPossuiPermissao(TPermissoesUsuario pFuncao, TSQLConnection* pConexao);

private:
    TConfiguracoesRecord LeConfiguracoes(TSQLConnection* pConexao, TConfiguracoesRecord pBase, bool& pAchou);
    // CarregaConfiguracoes with vTravaCarga held.
    bool Carrega(TSQLConnection* pConexao);
    std::unique_ptr<TPermissaoList> CarregaPermissoes(int32_t pIDUsuario, TSQLConnection* pConexao);

    // Held by a load while it reads, and by the snapshot's other changers.
    std::mutex vTravaCarga;
    mutable std::mutex vTrava;
    // Numbers the rebuilds of the unfinished-run list in the order they start.
    std::atomic<std::uint64_t> vLeituras{0};
    std::unique_ptr<TEmpresa> vEmpresa;           // guarded by vTrava
    std::unique_ptr<TUsuario> vUsuario;           // guarded by vTrava
    std::unique_ptr<TPermissaoList> vPermissoes;  // guarded by vTrava
    TConfiguracoesRecord vConfiguracoes;          // guarded by vTrava
    TInfoExecucaoBackupList vInfoExecucoesBackup;
};

}  // namespace tv
