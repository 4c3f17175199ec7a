#include "platform/Objeto.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tv {

std::string NomeDoTipo(const std::type_info& pTipo) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> nome(
        abi::__cxa_demangle(pTipo.name(), nullptr, nullptr, &status), std::free);
    std::string texto = (status == 0 && nome) ? std::string(nome.get()) : std::string(pTipo.name());
    // Drop the namespaces of the outer name only ("tv::x::TFoo<tv::TBar>" ->
    // "TFoo<tv::TBar>"): scan up to the first template bracket.
    const auto fimNome = texto.find('<');
    const auto ultimo = texto.rfind("::", fimNome == std::string::npos ? std::string::npos : fimNome);
    if (ultimo != std::string::npos && (fimNome == std::string::npos || ultimo < fimNome)) {
        texto.erase(0, ultimo + 2);
    }
    return texto;
}

}  // namespace tv
