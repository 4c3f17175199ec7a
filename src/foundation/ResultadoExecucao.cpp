/*
 * Turns the way a child process ended into a result with a sentence in Portuguese. The sentence is
 * chosen by the ending; the one for the time limit takes its figure from the run's limits, written
 * by the duration formatter in the largest unit that divides it exactly.
 */
#include "foundation/ResultadoExecucao.h"

#include <string.h>

namespace tv {

std::string TextoDuracao(std::chrono::milliseconds pDuracao) {
    const int64_t ms = pDuracao.count();
    // Only exact division picks a unit: 5400000 ms is not a whole number of hours, so it gives "90
    // min". Zero divides by everything and is kept out of the first two tests, so it reads "0 s".
    if (ms != 0 && ms % 3600000 == 0) return std::to_string(ms / 3600000) + " h";
    if (ms != 0 && ms % 60000 == 0) return std::to_string(ms / 60000) + " min";
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

TResultadoExecucao ResultadoExecucao(TFimExecucao pFim, int pCodigo, const TControleExecucao& pControle,
                                     const std::string& pDetalhe) {
    TResultadoExecucao resultado;
    resultado.Fim = pFim;
    resultado.Codigo = pCodigo;
    switch (pFim) {
        case TFimExecucao::Sucesso: break;
        case TFimExecucao::CodigoSaida:
            resultado.Motivo = "O processo terminou com o código de saída " + std::to_string(pCodigo) + ".";
            break;
        case TFimExecucao::Sinal: {
            // The name comes without its prefix ("KILL" for 9, shown as "SIGKILL"), or null for an
            // unknown number, which is then shown alone.
            const char* nome = ::sigabbrev_np(pCodigo);
            resultado.Motivo = "O processo foi terminado pelo sinal " + std::to_string(pCodigo) +
                               (nome ? std::string(" (SIG") + nome + ")" : std::string()) + ".";
            break;
        }
        case TFimExecucao::EncerradoPelaParada:
            resultado.Motivo = "O processo foi encerrado pela parada do serviço.";
            break;
        case TFimExecucao::TempoEsgotado:
            // Without a limit the text says "0 s" instead of raising.
            resultado.Motivo = "O processo excedeu o tempo limite de " +
                               TextoDuracao(pControle.TempoLimite.value_or(std::chrono::milliseconds(0))) +
                               " e foi encerrado.";
            break;
        case TFimExecucao::Cancelado:
            resultado.Motivo = "A execução foi cancelada.";
            break;
        case TFimExecucao::Bloqueado:
            resultado.Motivo = "Novos processos estão bloqueados pela parada do serviço.";
            break;
        case TFimExecucao::FalhaInicio:
            resultado.Motivo =
                "Não foi possível iniciar o processo" + (pDetalhe.empty() ? "" : ": " + pDetalhe) + ".";
            break;
    }
    return resultado;
}

}  // namespace tv
