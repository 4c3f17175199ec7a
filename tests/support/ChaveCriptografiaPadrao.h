#pragma once
// The scrambler's default key, as shipped in packaging/criptografia-padrao.txt
// (the values the settings store is seeded with).
#include "foundation/Criptografia.h"

namespace tv::teste {

// Reads the "name = value" lines of the packaging file; raises
// std::runtime_error when the file or a value is missing.
TChaveCriptografia ChaveCriptografiaPadrao();
// Installs it as the key of TCriptografia::get().
void InstalaChaveCriptografiaPadrao();

}  // namespace tv::teste
