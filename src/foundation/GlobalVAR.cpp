/*
 * Defines two globals and the one function that gives them this program's values.
 */
#include "foundation/GlobalVAR.h"

#include "foundation/Enum.h"

namespace tv {

std::string VersaoSistema;
uint8_t ModuloSistema = 0;

void DefineGlobaisDoPrograma() {
    VersaoSistema = "v.29.07ze0";
    ModuloSistema = static_cast<uint8_t>(TModuloSistema::msBackup);
}

}  // namespace tv
