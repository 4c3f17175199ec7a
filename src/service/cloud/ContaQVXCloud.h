#pragma once
// The account and settings of a cloud call, assembled from what the service
// database holds: the cloud address (the URLQVXCLOUD setting), the company's
// cloud account (EMPRESA.QVXCLOUD_USUARIO, and QVXCLOUD_SENHA scrambled) and
// the proxy settings of the settings snapshot (SenhaProxy scrambled).
//
// This is where the stored passwords of a cloud call are decoded: the
// account that comes out holds them in clear, and the cloud client and the
// HTTP layer below it never see a scrambled text. The account is never
// logged.
//
// State-free; any thread may call it. Raises as TCriptografia::get() when the
// scrambler's key is not set.
#include <optional>
#include <string>

#include "data/model/Configuracoes.h"
#include "data/model/Empresa.h"
#include "service/cloud/QVXCloudAPI.h"

namespace tv::cloud {

TConfiguracaoQVXCloud ContaQVXCloud(const std::string& pUrlBase, const ::tv::TEmpresa& pEmpresa,
                                    const TConfiguracoesRecord& pConfiguracoes);

// The proxy a request under the account goes through (the API calls and the
// uploads alike); none when the account uses no proxy. The proxy login only
// when the account asks for it.
std::optional<TProxyHttp> ProxyQVXCloud(const TConfiguracaoQVXCloud& pConta);

}  // namespace tv::cloud
