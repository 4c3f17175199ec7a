#pragma once
// The settings of the self-update client and of the maker's SOAP services,
// read in this one place, from one snapshot of the settings
// (foundation/Definicoes.h, key "Vandoro Tide Vault\Definicoes"):
//
//   EnderecoWSRegistro       registration service (its WSDL location or
//                            endpoint, ".../WebRegistro/services/IRegistroPort")
//   UsuarioWSRegistro,       its HTTP Basic login; sent only over https and
//   SenhaWSRegistro          never logged
//   EnderecoWSAtualizacao    update-check service (".../confluxoonline/
//                            services/WebServiceConfluxo")
//   EnderecoLocalWSConfluxo  the update-check service asked when a caller
//                            gives no address (the local machine, port 8080)
//   SiteVersoes              the maker's web site that serves new versions
//                            under "/documentos/"
//   ChavePublicaAtualizacao  Ed25519 public key (Base64 of its 32 bytes, or
//                            PEM) that must have signed any program before it
//                            is installed; empty: nothing is ever installed
//   ArquivoCAServicosWeb     optional PEM file of certificate authorities for
//                            these https addresses (empty: the system's store)
//
// An absent value reads as empty (EnderecoLocalWSConfluxo: the local
// machine's service, http://localhost:8080/confluxoweb/services/
// WebServiceConfluxo). Thread-safe.
#include <string>

namespace tv::ws {

struct TConfiguracaoServicosWeb {
    std::string EnderecoWSRegistro;
    std::string UsuarioWSRegistro;
    std::string SenhaWSRegistro;  // plain; never logged
    std::string EnderecoWSAtualizacao;
    std::string EnderecoLocalWSConfluxo;
    std::string SiteVersoes;
    std::string ChavePublicaAtualizacao;
    std::string ArquivoCA;
};

// Reads every value now; a store that cannot be read, or a value that is
// not a text, raises the settings' error.
TConfiguracaoServicosWeb LeConfiguracaoServicosWeb();

}  // namespace tv::ws
