// Program entry of the backup service.
#include <unistd.h>

#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/Rede.h"

int main() {
    tv::DefineGlobaisDoPrograma();
    // libcurl's process-wide start, before any thread can make a request.
    tv::IniciaCurl();
    tv::LogArquivo().Info(nullptr, "Serviço iniciado: " + tv::VersaoSistema);
    tv::LogArquivo().Destroy();
    // Log writers may still be ending their threads: leave without running
    // static destructors under them.
    _exit(0);
}
