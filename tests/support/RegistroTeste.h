#pragma once
// A registry store of a test's own: points TIDEVAULT_REGISTRY_FILE at a file
// in a fresh temporary folder, filled with the installation defaults
// (packaging/registry-defaults.json) as the setup step would write them, and
// restores the variable and removes the folder at the end of its scope.
// Set it up before the test starts other threads.
#include <optional>
#include <string>

#include "support/PastaTemporaria.h"

namespace tv::teste {

// packaging/registry-defaults.json of the repository being tested.
std::string CaminhoPadroesRegistro();

class RegistroTeste {
public:
    // pComPadroes false: the store starts empty (no file at all).
    explicit RegistroTeste(bool pComPadroes = true);
    ~RegistroTeste();
    RegistroTeste(const RegistroTeste&) = delete;
    RegistroTeste& operator=(const RegistroTeste&) = delete;

    // The store file (it may not exist yet).
    const std::string& Caminho() const { return vCaminho; }
    const PastaTemporaria& Pasta() const { return vPasta; }

private:
    PastaTemporaria vPasta;
    std::string vCaminho;
    std::optional<std::string> vAnterior;
};

}  // namespace tv::teste
