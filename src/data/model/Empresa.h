#pragma once
// TEmpresa: the local company (a row of EMPRESA) with its cloud-service
// account; not the cloud model's company of the same name.
// QVXCLOUD_Senha and SenhaUpload are the scrambled texts the table holds
// (the upload password as the cloud service sent it, scrambled before it is
// stored). Neither is ever logged.
//
// A plain value; not thread-safe.
#include <cstdint>
#include <string>

#include "platform/Propriedades.h"

namespace tv {

class TEmpresa : public TObjetoPublicado {
public:
    std::string QVXCLOUD_Senha;
    std::string CNPJ;
    std::string QVXCLOUD_Usuario;
    int32_t CodigoQVX = 0;
    int32_t ID = 0;
    std::string Nome;
    std::string RazaoSocial;
    std::string EmailSuporte;
    std::string EmailRespCliente;
    std::string UsuarioUpload;
    std::string SenhaUpload;

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

}  // namespace tv
