// Program entry of the backup service.
#include "foundation/GlobalVAR.h"
#include "platform/Rede.h"
#include "platform/SqlConexao.h"
#include "service/host/ProgramaServico.h"
#include "service/host/SinaisParada.h"

#ifdef TIDEVAULT_PROGRAMA_TESTE
#include <cstdlib>
#include <string>
#endif

int main() {
    // Before any thread exists, so that every thread inherits the mask and
    // only the service's own waiting thread takes SIGTERM and SIGINT.
    tv::BloqueiaSinaisDeParada();
    tv::DefineGlobaisDoPrograma();
    // libcurl's process-wide start, before any thread can make a request.
    tv::IniciaCurl();
    // The Firebird client's process-wide set-up (it may choose the locale),
    // also before any thread exists.
    tv::InicializaClienteFirebird();

    tv::TOpcoesPrograma opcoes;
#ifdef TIDEVAULT_PROGRAMA_TESTE
    // Only the copy built for the end-to-end tests reads these: the status
    // and transfer periods in milliseconds, so a run goes from backup to
    // transfer in seconds. The backup timer keeps its minute, which the
    // schedule's window is counted in.
    if (const char* periodo = std::getenv("TIDEVAULT_TESTE_PERIODO_STATUS_MS"))
        opcoes.Intervalos.Status.Periodo = std::chrono::milliseconds(std::stoll(periodo));
    if (const char* periodo = std::getenv("TIDEVAULT_TESTE_PERIODO_TRANSFERENCIA_MS"))
        opcoes.Intervalos.Transferencia.Periodo = std::chrono::milliseconds(std::stoll(periodo));
#endif
    tv::ExecutaServico(opcoes);
}
