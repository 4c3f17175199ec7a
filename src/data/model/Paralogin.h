#pragma once
// TParalogin: the single row of PARALOGIN (login, proxy and web-service
// parameters). Utilizaproxy / Autenticacaoproxy are "S" for yes; Senhaproxy
// is the scrambled text the table holds, Senhawebserviceqvx the text as
// stored; neither is ever logged.
//
// A plain value; not thread-safe.
#include <cstdint>
#include <string>

#include "platform/Propriedades.h"

namespace tv {

class TParalogin : public TObjetoPublicado {
public:
    std::string Ip;
    std::string Hostname;
    int32_t Porta = 0;
    int32_t Tempomaxidle = 0;
    int32_t Diasvencimento = 0;
    std::string Webserviceqvx;
    std::string Utilizaproxy;
    std::string Proxy;
    int32_t Portaproxy = 0;
    std::string Autenticacaoproxy;
    std::string Usuarioproxy;
    std::string Senhaproxy;
    std::string Wsqvxversaocliente;
    std::string Linkwebserviceqvx;
    std::string Usuariowebserviceqvx;
    std::string Senhawebserviceqvx;

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

}  // namespace tv
