/*
 * Holds one process-wide function, created empty on first use; replacing it and calling it take no
 * lock.
 */
#include "schema/PontosAtualizacao.h"

namespace tv {

namespace {

TGanchoAtualizacao& Gancho() {
    static TGanchoAtualizacao gancho;
    return gancho;
}

}  // namespace

void DefineGanchoAtualizacao(TGanchoAtualizacao pGancho) { Gancho() = std::move(pGancho); }

void PassaPeloPonto(const std::string& pPonto, const std::string& pObjeto) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (Gancho()) Gancho()(pPonto, pObjeto);
}

}  // namespace tv
