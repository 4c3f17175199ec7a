#include "service/controller/EncerramentoFalha.h"

#include <exception>
#include <filesystem>
#include <string>

#include "data/SessaoBkp.h"
#include "data/model/BackupExecucao.h"
#include "foundation/LogArquivo.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/EnvioEmailBO.h"
#include "service/bo/LimpezaTrabalho.h"
#include "service/bo/ProcessosBO.h"

namespace tv {

namespace {

// What the daily clean-up removes, not the failed end: the finished
// encrypted archive (<ID>.qvx, the one whole copy of that day's backup,
// which an operator may still take by hand) and the tools' capture files
// (the whole output of a failed gbak or gfix, for diagnosis).
bool FicaParaLimpezaDiaria(const TArquivoTrabalho& pArquivo, const std::string& pCaminho) {
    if (pArquivo.Prefixo == PrefixoSaidaGfix || pArquivo.Prefixo == PrefixoSaidaGbakBackup ||
        pArquivo.Prefixo == PrefixoSaidaGbakRestore)
        return true;
    return pArquivo.Prefixo.empty() &&
           std::filesystem::path(pCaminho).filename().string() == pArquivo.Identificador + ".qvx";
}

// The run's work files but those the daily clean-up removes: by its archive
// name, and by its plan's UniqueID and its start (a run ended before its
// archive was named has only these).
void ApagaArquivosDaExecucao(const TObject* pAutor, TExecucaoBackup& pExecucao, TSQLConnection& pConexao) {
    try {
        const TPlanoBackup* plano = pExecucao.Backup();
        TTrabalhosPendentes execucao;
        execucao.Adiciona(pExecucao.NomeArquivo, plano ? plano->UniqueID : std::string(), pExecucao.Inicio);
        const int apagados = ApagaArquivosTrabalho(
            TSessaoBkp::get().DiretorioTMP(&pConexao), false,
            [&](const TArquivoTrabalho& pArquivo, const std::string& pCaminho) {
                return execucao.Pendente(pArquivo) && !FicaParaLimpezaDiaria(pArquivo, pCaminho);
            });
        if (apagados > 0)
            LogArquivo().Info(pAutor, "Arquivos de trabalho da execução com falha removidos: " +
                                          std::to_string(apagados) + ".");
    } catch (const std::exception& E) {
        LogArquivo().Erro(pAutor, std::string("Falha ao limpar arquivos execução backup da pasta temporária: ") +
                                      E.what());
    }
}

}  // namespace

bool EncerraExecucaoComFalha(const TObject* pAutor, TExecucaoBackup& pExecucao, TProcessosBO& pProcessos,
                             TSQLConnection& pConexao) {
    if (!pProcessos.RegistraExecucaoBackup(&pExecucao)) {
        // Not over yet: its row still shows it unfinished, and the caller
        // (or the recovery, going by the row) ends it again.
        LogArquivo().Erro(pAutor, "Backup ID: " + std::to_string(pExecucao.ID_Backup) +
                                      ". Não foi possível registrar a falha da execução ID " +
                                      std::to_string(pExecucao.ID) + ".");
        return false;
    }
    // The acknowledgement reset is the companion program's business; the
    // notice must go whatever it does.
    try {
        pProcessos.AtualizaParametroCienciaFalha(&pExecucao);
    } catch (const std::exception& E) {
        LogArquivo().Erro(pAutor, std::string("Não foi possível atualizar o parâmetro de ciência de falha. Motivo: ") +
                                      E.what());
    }
    try {
        TEnvioEmailBO(&pConexao).EnvioEmailFalhaBackup(pExecucao);
    } catch (const std::exception& E) {
        LogArquivo().Erro(pAutor, std::string("Falha no envio do email de falha. ") + E.what());
    }
    ApagaArquivosDaExecucao(pAutor, pExecucao, pConexao);
    return true;
}

}  // namespace tv
