#include "service/bo/EmailUtil.h"

#include "platform/Excecao.h"

namespace tv {

bool TEmailUtil::Enviar(const TDadosEnvio&, const TEmailList&) {
    throw Exception("Envio de e-mail indisponível.");
}

}  // namespace tv
