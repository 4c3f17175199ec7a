// The clean-ups of the work folders (see LimpezaTrabalho.h).
#include <map>

#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/LimpezaTrabalho.h"
#include "service/bo/ProcessosBO.h"

namespace tv {

namespace {

// The runs of BACKUPS_EXECUCAO not finished yet. Raises when they or the
// plans cannot be read.
TTrabalhosPendentes LeTrabalhosPendentes(TExecucaoBackupDAO& pExecucoes, TPlanoBackupDAO& pPlanos) {
    // Every status but the two final ones, and a row without one, counts as
    // a run still going: the backup and transfer queues save each run they
    // hold in such a status before they hold it, and a row left behind by
    // an ended process is taken up again by the next start's recovery.
    const TCondicao pendentes(" STATUS IS NULL OR STATUS NOT IN (" +
                              std::to_string(static_cast<int>(TStatusExecucao::seErro)) + ", " +
                              std::to_string(static_cast<int>(TStatusExecucao::seConcluido)) + ") ");
    TTrabalhosPendentes trabalhos;
    const auto execucoes = pExecucoes.RetornaLista(pendentes);
    if (!execucoes) return trabalhos;
    std::map<int32_t, std::string> planos;  // ID -> UniqueID
    if (const auto lista = pPlanos.RetornaLista(TCondicao()))
        for (const auto& plano : *lista) planos[plano->ID] = plano->UniqueID;
    for (const auto& execucao : *execucoes) {
        const auto plano = planos.find(execucao->ID_Backup);
        trabalhos.Adiciona(execucao->NomeArquivo, plano == planos.end() ? std::string() : plano->second,
                           execucao->Inicio);
    }
    return trabalhos;
}

}  // namespace

void TProcessosBO::LimpaArquivosAntigosPastaTMP() {
    LogArquivo().Info(this, "Limpando arquivos antigos da pasta temporária.");
    try {
        const TDateTime agora = Now();
        // Read before any file goes: when the runs cannot be read, nothing
        // is deleted this time.
        const TTrabalhosPendentes pendentes = LeTrabalhosPendentes(*vExecucaoBackupDAO, *vBackupDAO);
        const auto antigo = [&](const TArquivoTrabalho& pArquivo, const std::string& pCaminho) {
            return !pendentes.Pendente(pArquivo) && AlteradoAntesDoDia(pCaminho, agora);
        };
        ApagaArquivosTrabalho(PastaTMP(), false, antigo);
        // Databases restored on purpose stay in the restore folder.
        ApagaArquivosTrabalho(PastaRestore(), true, antigo);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Falha ao limpar arquivos antigos da pasta temporária: ") + E.what());
    }
}

void TProcessosBO::LimpaArquivosExecucaoBackupPastaTMP(TExecucaoBackup* pExecucaoBackup) {
    LogArquivo().Info(this, "Limpando arquivos execução do backup da pasta temporária.");
    if (!pExecucaoBackup) return;
    // The run's identifier: its archive's name up to the first ".".
    const std::string& nome = pExecucaoBackup->NomeArquivo;
    const std::string identificador = nome.substr(0, nome.find('.'));
    if (!IdentificadorTrabalhoValido(identificador)) return;
    try {
        ApagaArquivosTrabalho(PastaTMP(), false, [&](const TArquivoTrabalho& pArquivo, const std::string&) {
            return pArquivo.Identificador == identificador;
        });
    } catch (const std::exception& E) {
        LogArquivo().Erro(this,
                          std::string("Falha ao limpar arquivos execução backup da pasta temporária: ") + E.what());
    }
}

void TProcessosBO::LimpaArquivosExecucaoRestorePastaTMP(TExecucaoRestore* pExecucaoRestore, bool pRestoreTemporario) {
    LogArquivo().Info(this, "Limpando arquivos execução do restore da pasta temporária.");
    if (!pExecucaoRestore) return;
    const auto restore = ReconheceArquivoTrabalho(pExecucaoRestore->NomeArquivo);
    if (!restore) return;
    try {
        if (pRestoreTemporario) {
            // The test restore's own files; the run's backup and archive stay.
            ApagaArquivosTrabalho(PastaTMP(), false, [&](const TArquivoTrabalho& pArquivo, const std::string&) {
                return pArquivo.Identificador == restore->Identificador &&
                       (pArquivo.Prefixo == PrefixoRestoreTemporario || pArquivo.Prefixo == PrefixoSaidaGbakRestore);
            });
        } else {
            ApagaArquivosTrabalho(PastaRestore(), true, [&](const TArquivoTrabalho& pArquivo, const std::string&) {
                return pArquivo.Identificador == restore->Identificador;
            });
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this,
                          std::string("Falha ao limpar arquivos execução restore da pasta temporária: ") + E.what());
    }
}

}  // namespace tv
