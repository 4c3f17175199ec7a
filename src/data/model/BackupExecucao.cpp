/*
 * Holds the property tables of the backup run, the restore run and the activity row, and the
 * searching and removal in the list of waiting runs. The tables tie names to members, which lets
 * generic code such as GravaRetornoInsercao reach a member by name. The list searches by object
 * address or by plan id and answers with positions. Any removal shifts the later positions, so the
 * owner must keep its lock from the search until the index has been used.
 */
#include "data/model/BackupExecucao.h"

#include <algorithm>

#include "data/model/Atividade.h"
#include "data/model/RestoreExecucao.h"

namespace tv {

// Being listed here does not make a member a stored column: Retornado_Fila_Backup,
// TamanhoArquivoEmBytes and NomeBackup are listed yet live in memory only. RetomadaAposParada and
// the cached plan have no entry. Date-times use CampoDataHora, while the plain number
// Tamanho_Arquivo uses Campo.
const TTabelaPropriedades& TExecucaoBackup::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TExecucaoBackup>({
        Campo("ID", &TExecucaoBackup::ID),
        Campo("ID_Backup", &TExecucaoBackup::ID_Backup),
        Campo("ID_Destino", &TExecucaoBackup::ID_Destino),
        Campo("Status", &TExecucaoBackup::Status),
        Campo("ID_Agendamento", &TExecucaoBackup::ID_Agendamento),
        CampoDataHora("Inicio", &TExecucaoBackup::Inicio),
        CampoDataHora("Conclusao", &TExecucaoBackup::Conclusao),
        Campo("Observacao", &TExecucaoBackup::Observacao),
        Campo("NomeArquivo", &TExecucaoBackup::NomeArquivo),
        Campo("Tamanho_Arquivo", &TExecucaoBackup::Tamanho_Arquivo),
        Campo("Link_Direto", &TExecucaoBackup::Link_Direto),
        Campo("Senha_Criptografia", &TExecucaoBackup::Senha_Criptografia),
        Campo("Backup_Manual", &TExecucaoBackup::Backup_Manual),
        Campo("Status_Transf", &TExecucaoBackup::Status_Transf),
        Campo("ID_Backup_Cloud", &TExecucaoBackup::ID_Backup_Cloud),
        Campo("Upload_Parcial_Part", &TExecucaoBackup::Upload_Parcial_Part),
        Campo("Upload_Parcial_Total", &TExecucaoBackup::Upload_Parcial_Total),
        Campo("MD5", &TExecucaoBackup::MD5),
        Campo("Tentativa", &TExecucaoBackup::Tentativa),
        Campo("HoraTentativa", &TExecucaoBackup::HoraTentativa),
        Campo("Retornado_Fila_Backup", &TExecucaoBackup::Retornado_Fila_Backup),
        Campo("TamanhoArquivoEmBytes", &TExecucaoBackup::TamanhoArquivoEmBytes),
        Campo("NomeBackup", &TExecucaoBackup::NomeBackup),
    });
    return tabela;
}

const TTabelaPropriedades& TExecucaoRestore::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TExecucaoRestore>({
        Campo("ID", &TExecucaoRestore::ID),
        Campo("ID_Backup", &TExecucaoRestore::ID_Backup),
        Campo("ID_Restore_Cloud", &TExecucaoRestore::ID_Restore_Cloud),
        Campo("Status", &TExecucaoRestore::Status),
        Campo("Status_Transf", &TExecucaoRestore::Status_Transf),
        CampoDataHora("Inicio", &TExecucaoRestore::Inicio),
        CampoDataHora("Conclusao", &TExecucaoRestore::Conclusao),
        Campo("NomeArquivo", &TExecucaoRestore::NomeArquivo),
        Campo("NomeBanco", &TExecucaoRestore::NomeBanco),
        Campo("Observacao", &TExecucaoRestore::Observacao),
        Campo("TamanhoArquivoEmBytes", &TExecucaoRestore::TamanhoArquivoEmBytes),
        Campo("Senha_Criptografia", &TExecucaoRestore::Senha_Criptografia),
        Campo("ID_Backup_Cloud", &TExecucaoRestore::ID_Backup_Cloud),
        Campo("NomeBackup", &TExecucaoRestore::NomeBackup),
    });
    return tabela;
}

// An Insere asked to return a column writes the value through the entry of that name; with no such
// entry the value is skipped and the object keeps its old one.
const TTabelaPropriedades& TAtividadeModel::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TAtividadeModel>({
        Campo("Acao", &TAtividadeModel::Acao),
        Campo("Observacao", &TAtividadeModel::Observacao),
        Campo("Id", &TAtividadeModel::Id),
        Campo("Id_Backup", &TAtividadeModel::Id_Backup),
        CampoDataHora("Data_Hora", &TAtividadeModel::Data_Hora),
        Campo("Tipo", &TAtividadeModel::Tipo),
    });
    return tabela;
}

// The pointer is copied before the erase, so the run stays alive even when the list was its last
// holder. An index outside the list, including a -1 from a failed search, makes at() throw before
// anything is removed.
std::shared_ptr<TExecucaoBackup> TExecucaoBackupList::Extrai(int pIndice) {
    std::shared_ptr<TExecucaoBackup> execucao = vItens.at(static_cast<std::size_t>(pIndice));
    vItens.erase(vItens.begin() + pIndice);
    return execucao;
}

// Takes out one entry only: a run added twice stays in the list once. If the list was the last
// holder, the run is destroyed here and pExecucao must not be used afterwards.
bool TExecucaoBackupList::Remove(const TExecucaoBackup* pExecucao) {
    const int indice = IndexOf(pExecucao);
    if (indice < 0) return false;
    vItens.erase(vItens.begin() + indice);
    return true;
}

// Compares addresses and never reads through pExecucao, so two objects loaded from the same row
// count as different runs.
int TExecucaoBackupList::IndexOf(const TExecucaoBackup* pExecucao) const {
    const auto item = std::find_if(vItens.begin(), vItens.end(),
                                   [&](const std::shared_ptr<TExecucaoBackup>& e) { return e.get() == pExecucao; });
    return item == vItens.end() ? -1 : static_cast<int>(item - vItens.begin());
}

int TExecucaoBackupList::CustomIndexOf(const TExecucaoBackup* pExecucaoBackup) const {
    if (!pExecucaoBackup) return -1;
    // The run itself is looked for first. With two runs of plan 7 at positions 0 and 1, asking for
    // the second gives 1, where a search by plan alone would give 0.
    const int propria = IndexOf(pExecucaoBackup);
    return propria >= 0 ? propria : CustomIndexOf(pExecucaoBackup->ID_Backup);
}

int TExecucaoBackupList::CustomIndexOf(int32_t pID_Backup) const {
    const auto item = std::find_if(vItens.begin(), vItens.end(), [&](const std::shared_ptr<TExecucaoBackup>& e) {
        // The list accepts empty pointers, so each entry is tested before its ID_Backup is read.
        return e && e->ID_Backup == pID_Backup;
    });
    return item == vItens.end() ? -1 : static_cast<int>(item - vItens.begin());
}

}  // namespace tv
