#pragma once
// Reporting frames shared by the sources of TUtilsAtualizaBD and its
// subclass. Not part of the updater's interface.
#include <exception>
#include <string>

#include "schema/AtualizacaoBDUtil.h"

namespace tv {

// Runs pAcao; a failure is reported under pTitulo as "Exceção: " and the
// error text, and raised again unchanged.
template <class F>
decltype(auto) ComRelato(TUtilsAtualizaBD& pUtil, const std::string& pTitulo, F&& pAcao) {
    try {
        return pAcao();
    } catch (const std::exception& e) {
        pUtil.RegistraErro(pTitulo, std::string("Exceção: ") + e.what());
        throw;
    }
}

// For clean-up on a failure path: a further failure (already reported by
// the clean-up itself) must not replace the error on its way to the caller.
template <class F>
void SemFalhaAdicional(F&& pLimpeza) noexcept {
    try {
        pLimpeza();
    } catch (...) {
    }
}

}  // namespace tv
