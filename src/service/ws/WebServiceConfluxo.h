#pragma once
// WebServiceConfluxo: the maker's update-check service, one operation
// retornaVersao(grupo, complemento) that answers the latest file of a group
// of files (its version, name and the folder it is published under).
// Document/literal, no SOAP action, the operation and its parameters in
// NamespaceServicoConfluxo; the reply's members are read by their names.
//
// ArquivoItem, ArquivoCabecalho and Usuario are plain values; an item owns
// its header and user. Usuario.password comes with the reply: never log it.
//
// Thread-safety: a client holds only its fixed destination; any thread may
// call it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "service/ws/SoapCliente.h"

namespace tv::ws {

// Namespaces of the integration service and of its model classes.
extern const char* const NamespaceServicoConfluxo;
extern const char* const NamespaceModeloConfluxo;

struct ArquivoCabecalho {
    std::string descricao;
    int32_t id_arquivo_cabecalho = 0;
    std::string observacao;
};

struct Usuario {
    std::string funcionario;
    int32_t id = 0;
    std::string login;
    int32_t nivelPermissao = 0;
    std::string password;  // never logged
    std::string setor;
};

struct ArquivoItem {
    ArquivoCabecalho arquivoCabecalho;
    std::string complemento;
    TDateTime data_alteracao = 0;
    std::string extensao;
    int32_t id_arquivo_item = 0;
    std::string local_arquivo;
    std::string nome;
    Usuario usuario;
    std::string versao;
};

ArquivoItem LeArquivoItem(const TValorSoap& pValor);

class WebServiceConfluxo {
public:
    virtual ~WebServiceConfluxo() = default;
    // Raises as ChamaSoap does.
    virtual ArquivoItem retornaVersao(int32_t grupo, const std::string& complemento) = 0;
};

// A client of the service at Addr: with UseWSDL a WSDL location, whose
// endpoint is the same address without "?wsdl"; else the endpoint itself.
// An empty Addr means the local service, pEnderecoLocal (the setting
// EnderecoLocalWSConfluxo). pArquivoCA: authorities for an https address.
std::unique_ptr<WebServiceConfluxo> CriaClienteWebServiceConfluxo(bool UseWSDL, const std::string& Addr,
                                                                  const std::string& pEnderecoLocal,
                                                                  const std::string& pArquivoCA = "");

}  // namespace tv::ws
