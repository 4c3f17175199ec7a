/*
 * Takes one snapshot of the settings store and copies both e-mail values out of it.
 */
#include "service/bo/DefinicoesEmail.h"

#include "foundation/Definicoes.h"

namespace tv {

TDefinicoesEmail LeDefinicoesEmail() {
    const TDefinicoes definicoes = TDefinicoes::Le();
    return {definicoes.Texto(definicao::EnderecoSiteFabricante), definicoes.Texto(definicao::ArquivoCAEmail)};
}

}  // namespace tv
