#pragma once
// A small SOAP 1.1 client for the maker's web services: envelopes written and
// read with pugixml, sent as one HTTP POST through the HTTP seam
// (platform/ClienteHttp.h).
//
// Two styles, as the services need them:
//   rpc/encoded      the operation element in the interface's namespace, its
//                    parameters unqualified and typed (xsi:type), structures
//                    typed in their registration namespaces, lists as
//                    SOAP-ENC arrays of "item" elements; replies may hold
//                    their values apart as multiRef elements reached through
//                    href="#id", which TValorSoap follows.
//   document/literal the operation element and its parameters in the
//                    service's namespace, without types.
// Reply members are found by their local name, whatever their prefix.
//
// Failures: a Fault in the reply raises ESoapFault with the fault string
// (whatever the HTTP status); another status than 200 raises Exception
// "Falha na chamada SOAP <operation>: <status line>"; a reply that is no SOAP
// envelope raises Exception "Resposta SOAP inválida: ..."; a transport failure
// raises EFalhaTransporteHttp. HTTP Basic credentials are sent only over
// https (with the certificate checked): a call with credentials to any other
// address raises before anything is sent. Nothing here writes the log.
//
// Thread-safety: a request and a reply belong to one thread; calls share
// nothing. A TValorSoap keeps its reply alive.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/CodificacaoUrl.h"
#include "platform/DateTime.h"
#include "platform/Excecao.h"

namespace tv::ws {

// A SOAP Fault; what() is its fault string.
class ESoapFault : public Exception {
public:
    ESoapFault(std::string pCodigo, const std::string& pMensagem) : Exception(pMensagem), vCodigo(std::move(pCodigo)) {}
    const std::string& CodigoFault() const { return vCodigo; }

private:
    std::string vCodigo;
};

enum class TEstiloSoap { RpcEncoded, DocumentLiteral };

// Where a call goes and as whom.
struct TDestinoSoap {
    // The endpoint; a WSDL location ("...?wsdl") stands for the endpoint it
    // describes, the same address without the query.
    std::string Endereco;
    std::string Usuario;  // HTTP Basic when not empty; https only
    std::string Senha;    // plain; never logged
    std::string ArquivoCA;  // empty: the system's certificate store
    std::chrono::milliseconds TempoLimite{60000};
};

// A request being written. Values go under Operacao() (parameters) or under
// a node that Estrutura or Lista gave (members, items).
class TRequisicaoSoap {
public:
    TRequisicaoSoap(TEstiloSoap pEstilo, std::string pNamespace, std::string pOperacao, std::string pSoapAction);

    const std::string& NomeOperacao() const { return vOperacao; }
    const std::string& SoapAction() const { return vSoapAction; }
    pugi::xml_node Operacao() const { return vNoOperacao; }

    void Texto(pugi::xml_node pPai, const char* pNome, const std::string& pValor);
    void Inteiro(pugi::xml_node pPai, const char* pNome, int32_t pValor);
    void Booleano(pugi::xml_node pPai, const char* pNome, bool pValor);
    // xsd:dateTime in local time with its UTC offset.
    void DataHora(pugi::xml_node pPai, const char* pNome, TDateTime pValor);
    // A structure of the type pTipo registered in pNamespaceTipo; its members
    // go under the node returned.
    pugi::xml_node Estrutura(pugi::xml_node pPai, const char* pNome, const std::string& pNamespaceTipo,
                             const char* pTipo);
    // A list of pQuantidade items of type pTipoItem; each item is written
    // with Item under the node returned.
    pugi::xml_node Lista(pugi::xml_node pPai, const char* pNome, const std::string& pNamespaceTipo,
                         const char* pTipoItem, size_t pQuantidade);
    pugi::xml_node Item(pugi::xml_node pLista, const std::string& pNamespaceTipo, const char* pTipoItem);

    // The envelope as UTF-8 text.
    std::string Xml() const;

private:
    pugi::xml_node Elemento(pugi::xml_node pPai, const char* pNome, const char* pTipoXsd);
    // Declares the namespace on pNo under a new prefix and returns the
    // qualified type name.
    std::string TipoQualificado(pugi::xml_node pNo, const std::string& pNamespaceTipo, const char* pTipo);

    TEstiloSoap vEstilo;
    std::string vOperacao;
    std::string vSoapAction;
    std::unique_ptr<pugi::xml_document> vDocumento;
    pugi::xml_node vNoOperacao;
    int vPrefixos = 1;
};

// A value of a reply: an element, with href references followed; an absent
// member is a value that does not Existe() and reads as empty, 0 or false.
class TValorSoap {
public:
    struct TResposta;

    TValorSoap() = default;
    TValorSoap(std::shared_ptr<const TResposta> pResposta, pugi::xml_node pNo);

    bool Existe() const { return static_cast<bool>(vNo); }
    // xsi:nil="true".
    bool Nulo() const;
    // The first child element of that local name.
    TValorSoap Membro(std::string_view pNome) const;
    // The child elements, in order (the items of an array).
    std::vector<TValorSoap> Itens() const;
    // Its text; "" when absent or nil.
    std::string Texto() const;
    // Raise EConvertError for a text that is not of the type; absent, nil
    // or empty reads as 0 / false / 0.
    int32_t Inteiro() const;
    bool Booleano() const;
    // An xsd:dateTime (or xsd:date) as a local date-time; a time with a zone
    // is converted to local time.
    TDateTime DataHora() const;

private:
    std::shared_ptr<const TResposta> vResposta;
    pugi::xml_node vNo;
};

// A parsed reply. Raises ESoapFault when it holds a Fault and Exception when
// it is no SOAP envelope.
class TRespostaSoap {
public:
    explicit TRespostaSoap(const std::string& pXml);
    // The return value: the first child of the response element; absent when
    // the operation returns nothing.
    TValorSoap Retorno() const;

private:
    std::shared_ptr<TValorSoap::TResposta> vResposta;
};

// Sends the request and answers the parsed reply (see the header comment).
TRespostaSoap ChamaSoap(const TDestinoSoap& pDestino, const TRequisicaoSoap& pRequisicao);

// The endpoint of an address: without a final "?wsdl" query.
std::string EnderecoDoServico(std::string_view pEndereco);
// EnderecoSemCredenciais and EnderecoHttps: platform/CodificacaoUrl.h.

}  // namespace tv::ws
