/*
 * Prepares a registry file in a folder of its own and points the environment variable at it until
 * destruction.
 */
#include "support/RegistroTeste.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/RegistroArquivo.h"

namespace tv::teste {

std::string CaminhoPadroesRegistro() { return std::string(TIDEVAULT_SOURCE_DIR) + "/packaging/registry-defaults.json"; }

// vPasta is declared before vCaminho, so the folder exists when the path is formed.
RegistroTeste::RegistroTeste(bool pComPadroes) : vCaminho(vPasta / "registry.json") {
    if (pComPadroes) {
        const TConteudoRegistro padroes = TRegistroArquivo(CaminhoPadroesRegistro()).Le();
        if (padroes.Vazio()) throw std::runtime_error("padrões do registro ausentes: " + CaminhoPadroesRegistro());
        TRegistroArquivo(vCaminho).MesclaAusentes(padroes);
    }
    // An unset variable leaves vAnterior without a value, which the destructor tells apart from
    // one set to an empty text.
    if (const char* anterior = std::getenv(TRegistroArquivo::VariavelCaminho)) vAnterior = anterior;
    ::setenv(TRegistroArquivo::VariavelCaminho, vCaminho.c_str(), 1);
}

RegistroTeste::~RegistroTeste() {
    // This body runs before vPasta is destroyed, so the variable is put back before the folder
    // goes.
    if (vAnterior)
        ::setenv(TRegistroArquivo::VariavelCaminho, vAnterior->c_str(), 1);
    else
        ::unsetenv(TRegistroArquivo::VariavelCaminho);
}

}  // namespace tv::teste
