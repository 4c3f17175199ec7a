/*
 * Takes the calling thread from the entry checks through start, wait and stop to process exit; a
 * check or start that answers without Prossegue ends the process with its own code.
 */
#include "service/host/ProgramaServico.h"

#include <unistd.h>

#include <chrono>

#include "foundation/LogArquivo.h"
#include "platform/PastaAplicacao.h"
#include "platform/Relogio.h"
#include "service/host/AmbienteEntradaSistema.h"
#include "service/host/SinaisParada.h"
#include "service/host/TarefasSistema.h"
#include "service/host/VerificacoesEntrada.h"

namespace tv {

namespace {

[[noreturn]] void Encerra(int pCodigo) {
    // The log is closed first because _exit runs no destructors.
    LogArquivo().Destroy();
    _exit(pCodigo);
}

}  // namespace

void ExecutaServico(const TOpcoesPrograma& pOpcoes) {
    TEsperaSinaisParada sinais;
    TAmbienteEntradaSistema ambiente(sinais.Parada());
    if (const auto entrada = VerificaEntrada(ambiente, PastaAplicacao()); !entrada.Prossegue) Encerra(entrada.Codigo);

    // The tasks and the service live until _exit: threads left running past
    // the stop's bounds may still use them.
    static TTarefasSistema tarefas;
    TVandoroTidevaultService servico(tarefas, PastaAplicacao(), pOpcoes.Intervalos, pOpcoes.RelogioTemporizadores);
    if (const auto inicio = servico.ServiceStart(&sinais.Parada()); !inicio.Prossegue) Encerra(inicio.Codigo);

    // Aguarda gives true once the stop is signalled; false means the hour ran out, so the loop
    // waits again.
    while (!RelogioAtual()->Aguarda(std::chrono::hours(1), &sinais.Parada())) {
    }
    servico.ServiceStop();
    Encerra(codigo_saida::Normal);
}

}  // namespace tv
