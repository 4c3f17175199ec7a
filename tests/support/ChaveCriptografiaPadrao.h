#pragma once
// The scrambler's default key, as shipped in packaging/registry-defaults.json
// (the values the setup step writes into the settings store).
#include "foundation/Criptografia.h"

namespace tv::teste {

// Reads ChaveCriptografia and CriptografiaM1/M2/M3 of the default settings;
// raises as TCriptografia::ChaveDe when a value is missing or invalid.
TChaveCriptografia ChaveCriptografiaPadrao();
// Installs it as the key of TCriptografia::get().
void InstalaChaveCriptografiaPadrao();

}  // namespace tv::teste
