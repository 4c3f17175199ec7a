// Program entry of the backup service.
#include "foundation/GlobalVAR.h"
#include "platform/Rede.h"
#include "platform/SqlConexao.h"
#include "service/host/ProgramaServico.h"
#include "service/host/SinaisParada.h"

#ifdef TIDEVAULT_PROGRAMA_TESTE
// The copy built for the end-to-end tests only (tests/e2e/AjustesProgramaTeste.cpp).
namespace tv {
void AjustaProgramaDeTeste(TOpcoesPrograma& pOpcoes);
}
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
    tv::AjustaProgramaDeTeste(opcoes);
#endif
    tv::ExecutaServico(opcoes);
}
