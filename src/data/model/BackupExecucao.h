#pragma once
// TExecucaoBackup: one backup run (a row of BACKUPS_EXECUCAO), and
// TExecucaoBackupList, the list the backup and transfer queues keep runs in.
//
// Status and Status_Transf are stored as ordinals. Senha_Criptografia is the
// plan's archive password in force for the run, in the form the plan stores
// it; it is never logged. Retornado_Fila_Backup, TamanhoArquivoEmBytes,
// NomeBackup and RetomadaAposParada live in memory only.
//
// Backup() is the run's plan, read on first use and whenever ID_Backup
// changed (see PlanoDaExecucao.h); the run owns the plan it caches.
//
// One run is used by one thread at a time (the queue hands it to its worker).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/model/PlanoDaExecucao.h"
#include "foundation/EnumBackup.h"
#include "platform/DateTime.h"
#include "platform/Propriedades.h"

namespace tv {

class TExecucaoBackup : public TObjetoPublicado {
public:
    int32_t ID = -1;  // 0 or less: not stored yet
    int32_t ID_Backup = 0;
    int32_t ID_Destino = 0;
    TStatusExecucao Status = TStatusExecucao::seNull;
    int32_t ID_Agendamento = 0;
    TDateTime Inicio = 0;
    TDateTime Conclusao = 0;
    std::string Observacao;
    std::string NomeArquivo;
    double Tamanho_Arquivo = 0;  // kilobytes
    std::string Link_Direto;
    std::string Senha_Criptografia;
    bool Backup_Manual = false;
    TStatusTransferencia Status_Transf = TStatusTransferencia::stNull;
    int32_t ID_Backup_Cloud = 0;
    int32_t Upload_Parcial_Part = 0;
    int32_t Upload_Parcial_Total = 0;
    std::string MD5;
    int32_t Tentativa = 0;
    std::string HoraTentativa;  // "HH:NN"
    bool Retornado_Fila_Backup = false;
    int64_t TamanhoArquivoEmBytes = 0;
    std::string NomeBackup;
    // Taken up after the service stop cut its transfer short: what that
    // attempt sent or registered may be at the cloud, so the next attempt
    // looks there first, as another attempt after a failure does.
    bool RetomadaAposParada = false;

    // The plan of ID_Backup, or null. Raises when it cannot be read.
    TPlanoBackup* Backup() { return vBackup.Plano(ID_Backup); }
    // The plan read anew; null when it no longer exists (Backup() then
    // still answers what it was). Raises when it cannot be read.
    TPlanoBackup* RecarregaBackup() { return vBackup.Relido(ID_Backup); }

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }

private:
    TPlanoDaExecucao vBackup;
};

// Runs waiting in a queue, in arrival order. The list holds the runs; a run
// passes from the list to a worker with Extrai.
//
// Not thread-safe: its owner (a controller) guards it with its own lock.
class TExecucaoBackupList {
public:
    int Count() const { return static_cast<int>(vItens.size()); }
    bool Empty() const { return vItens.empty(); }
    const std::shared_ptr<TExecucaoBackup>& operator[](int pIndice) const {
        return vItens.at(static_cast<std::size_t>(pIndice));
    }
    void Add(std::shared_ptr<TExecucaoBackup> pExecucao) { vItens.push_back(std::move(pExecucao)); }
    // Takes the run at pIndice out of the list and hands it over.
    std::shared_ptr<TExecucaoBackup> Extrai(int pIndice);
    // Takes this very run out of the list; false when the list does not hold it.
    bool Remove(const TExecucaoBackup* pExecucao);

    // The index of this very run when the list holds it; otherwise of the
    // first run of the same plan (ID_Backup); -1 when none. So "is a run of
    // this plan waiting?" is answered for any run, and an index taken for a
    // run the list holds always points at that run, never at another run of
    // its plan.
    int CustomIndexOf(const TExecucaoBackup* pExecucaoBackup) const;
    // The index of the first run of the plan; -1 when none.
    int CustomIndexOf(int32_t pID_Backup) const;
    // The index of this very run; -1 when the list does not hold it.
    int IndexOf(const TExecucaoBackup* pExecucao) const;

private:
    std::vector<std::shared_ptr<TExecucaoBackup>> vItens;
};

}  // namespace tv
