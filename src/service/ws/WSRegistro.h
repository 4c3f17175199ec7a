#pragma once
// TWSRegistro: the client of the maker's registration service (interface
// IRegistro, namespace "urn:URegistroIntf-IRegistro", rpc/encoded, SOAP
// action "urn:URegistroIntf-IRegistro#<operation>"): the customer's record
// with its modules, versions and download links, and the confirmation of
// updates.
//
// The service's address and HTTP Basic login are settings
// (ConfiguracaoWS.h: EnderecoWSRegistro, UsuarioWSRegistro,
// SenhaWSRegistro); the client is made once, from them, when the object is
// made. Without an address there is no client: the calls raise Exception
// "Serviço de registro não configurado." and CancelarAgendamentoCliente
// answers false. The login goes only to an https address, whose certificate
// is checked (ArquivoCAServicosWeb may name the authorities); the password is
// never logged or shown.
//
// Errors: InfoCliente, NovasAtualizacoes, ConfirmaAtualizacao,
// ParametrosAtualizacao, AtualizaDadosCliente and GravaClienteVersoesSrvCab
// raise a plain Exception with the failure's message (a Fault's string, a
// transport or HTTP failure); TestaComunicacao and CancelarAgendamentoCliente
// let the failure through as it is.
//
// Thread-safe: the object holds only the client's fixed destination.
#include <memory>
#include <optional>
#include <string>

#include "platform/Objeto.h"
#include "service/ws/ConfiguracaoWS.h"
#include "service/ws/ModeloRegistro.h"
#include "service/ws/SoapCliente.h"

namespace tv::ws {

class TWSRegistro : public TObject {
public:
    // The program's client, made from the settings on first use and never
    // released.
    static TWSRegistro& get();
    explicit TWSRegistro(const TConfiguracaoServicosWeb& pConfiguracao);

    // The destination's address and user ("" without a client).
    std::string URLWS() const;
    std::string Usuario() const;

    bool TestaComunicacao();
    TInfoCliente InfoCliente(const std::string& VCGCCPF);
    TInfoCliente NovasAtualizacoes(const std::string& VCGCCPF);
    bool ConfirmaAtualizacao(const TListModulos& VModulosAtualizados);
    TParamAtualizador ParametrosAtualizacao();
    bool AtualizaDadosCliente(const TInfoCliente& VInfoCliente);
    bool GravaClienteVersoesSrvCab(const std::string& pCodCliente, const std::string& pCGCCPF);
    bool CancelarAgendamentoCliente(const TInfoCliente& VInfoCliente);

private:
    TRequisicaoSoap Requisicao(const char* pOperacao) const;
    TValorSoap Chama(const TRequisicaoSoap& pRequisicao) const;
    // Chama and pLeitura of its return value, with any failure raised again
    // as a plain Exception.
    template <class TLeitura>
    auto ChamaELe(const TRequisicaoSoap& pRequisicao, TLeitura pLeitura) const;

    std::optional<TDestinoSoap> vSrvRegistro;  // none without an address
};

}  // namespace tv::ws
