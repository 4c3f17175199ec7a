/*
 * Fills the settings structure from a single snapshot, so an address and its login come from the
 * same read; no value is checked here.
 */
#include "service/ws/ConfiguracaoWS.h"

#include "foundation/Definicoes.h"

namespace tv::ws {

TConfiguracaoServicosWeb LeConfiguracaoServicosWeb() {
    const TDefinicoes definicoes = TDefinicoes::Le();
    TConfiguracaoServicosWeb configuracao;
    configuracao.EnderecoWSRegistro = definicoes.Texto(definicao::EnderecoWSRegistro);
    configuracao.UsuarioWSRegistro = definicoes.Texto(definicao::UsuarioWSRegistro);
    configuracao.SenhaWSRegistro = definicoes.Texto(definicao::SenhaWSRegistro);
    configuracao.EnderecoWSAtualizacao = definicoes.Texto(definicao::EnderecoWSAtualizacao);
    configuracao.EnderecoLocalWSConfluxo = definicoes.Texto(definicao::EnderecoLocalWSConfluxo);
    configuracao.SiteVersoes = definicoes.Texto(definicao::SiteVersoes);
    configuracao.ChavePublicaAtualizacao = definicoes.Texto(definicao::ChavePublicaAtualizacao);
    configuracao.ArquivoCA = definicoes.Texto(definicao::ArquivoCAServicosWeb);
    // The caller owns this copy: a setting changed later is seen only by calling again, not by a
    // service already built with the old values.
    return configuracao;
}

}  // namespace tv::ws
