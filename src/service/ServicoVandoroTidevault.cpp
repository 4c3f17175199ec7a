// Program entry of the backup service.
#include <unistd.h>

#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/Rede.h"
#include "platform/SqlConexao.h"

int main() {
    tv::DefineGlobaisDoPrograma();
    // libcurl's process-wide start, before any thread can make a request.
    tv::IniciaCurl();
    // The Firebird client's process-wide set-up (it may choose the locale),
    // also before any thread exists.
    tv::InicializaClienteFirebird();
    tv::LogArquivo().Info(nullptr, "Serviço iniciado: " + tv::VersaoSistema);
    tv::LogArquivo().Destroy();
    // Log writers may still be ending their threads: leave without running
    // static destructors under them.
    _exit(0);
}
