/*
 * Builds the account of a cloud call from the company record and the settings snapshot, then
 * derives from that account the proxy a request uses. The second step copies the proxy password as
 * it stands, so it relies on the first having decoded it.
 */
#include "service/cloud/ContaQVXCloud.h"

#include "foundation/Criptografia.h"

namespace tv::cloud {

namespace {

std::string Decodifica(const std::string& pCifrado) {
    // An empty password skips TCriptografia::get(), so a company or proxy without one does not
    // need the scrambler's key.
    return pCifrado.empty() ? std::string() : TCriptografia::get().decriptaString(pCifrado);
}

}  // namespace

TConfiguracaoQVXCloud ContaQVXCloud(const std::string& pUrlBase, const ::tv::TEmpresa& pEmpresa,
                                    const TConfiguracoesRecord& pConfiguracoes) {
    TConfiguracaoQVXCloud conta;
    conta.UrlBase = pUrlBase;
    conta.Usuario = pEmpresa.QVXCLOUD_Usuario;
    conta.Senha = Decodifica(pEmpresa.QVXCLOUD_Senha);
    conta.UtilizaProxy = pConfiguracoes.UsaProxy;
    conta.EnderecoProxy = pConfiguracoes.EnderecoProxy;
    conta.PortaProxy = pConfiguracoes.PortaProxy;
    conta.AutenticacaoProxy = pConfiguracoes.AutenticacaoProxy;
    conta.UsuarioProxy = pConfiguracoes.UsuarioProxy;
    conta.SenhaProxy = Decodifica(pConfiguracoes.SenhaProxy);
    return conta;
}

std::optional<TProxyHttp> ProxyQVXCloud(const TConfiguracaoQVXCloud& pConta) {
    if (!pConta.UtilizaProxy) return std::nullopt;
    TProxyHttp proxy;
    proxy.Endereco = pConta.EnderecoProxy;
    proxy.Porta = pConta.PortaProxy;
    if (pConta.AutenticacaoProxy) {
        proxy.Autentica = true;
        proxy.Usuario = pConta.UsuarioProxy;
        proxy.Senha = pConta.SenhaProxy;
    }
    return proxy;
}

}  // namespace tv::cloud
