// The clean-ups of the work folders (see LimpezaTrabalho.h).
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/LimpezaTrabalho.h"
#include "service/bo/ProcessosBO.h"

namespace tv {

void TProcessosBO::LimpaArquivosAntigosPastaTMP() {
    LogArquivo().Info(this, "Limpando arquivos antigos da pasta temporária.");
    try {
        const TDateTime agora = Now();
        const auto antigo = [agora](const TArquivoTrabalho&, const std::string& pCaminho) {
            return AlteradoAntesDoDia(pCaminho, agora);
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
