#pragma once
// Sets an environment variable for the length of a scope (null: unsets it),
// and puts back what was there. Set it before the test starts other threads.
#include <cstdlib>
#include <optional>
#include <string>

namespace tv::teste {

class VariavelAmbiente {
public:
    VariavelAmbiente(const char* pNome, const char* pValor) : vNome(pNome) {
        if (const char* atual = std::getenv(pNome)) vAnterior = atual;
        if (pValor)
            ::setenv(pNome, pValor, 1);
        else
            ::unsetenv(pNome);
    }
    VariavelAmbiente(const char* pNome, const std::string& pValor) : VariavelAmbiente(pNome, pValor.c_str()) {}
    ~VariavelAmbiente() {
        if (vAnterior)
            ::setenv(vNome.c_str(), vAnterior->c_str(), 1);
        else
            ::unsetenv(vNome.c_str());
    }
    VariavelAmbiente(const VariavelAmbiente&) = delete;
    VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

private:
    std::string vNome;
    std::optional<std::string> vAnterior;
};

}  // namespace tv::teste
