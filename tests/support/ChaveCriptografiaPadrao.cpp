/*
 * Builds the key from the default settings file again on each call, keeping no copy, and can make
 * it TCriptografia's key.
 */
#include "support/ChaveCriptografiaPadrao.h"

#include "foundation/Definicoes.h"
#include "platform/RegistroArquivo.h"
#include "support/RegistroTeste.h"

namespace tv::teste {

TChaveCriptografia ChaveCriptografiaPadrao() {
    return TCriptografia::ChaveDe(TDefinicoes(TRegistroArquivo(CaminhoPadroesRegistro()).Le()));
}

void InstalaChaveCriptografiaPadrao() { TCriptografia::DefineChave(ChaveCriptografiaPadrao()); }

}  // namespace tv::teste
