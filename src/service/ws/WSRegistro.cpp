/*
 * Turns calls on the registration service into SOAP requests and their replies into plain values.
 * An operation gets a request from Requisicao, writes its parameters under the request's operation
 * element, and passes it to Chama, directly or through ChamaELe, which sends it and yields the
 * return value to read. They share vSrvRegistro, which the constructor fills and nothing here
 * changes later, so an operation leaves no state behind for the next.
 */
#include "service/ws/WSRegistro.h"

#include <exception>

#include "platform/Texto.h"

namespace tv::ws {

namespace {

// Serves both as the request's namespace and as the prefix of the SOAP action, so the two cannot
// drift apart.
const std::string NamespaceRegistro = "urn:URegistroIntf-IRegistro";

// Wraps the member call in a free function, because ChamaELe calls its reader as pLeitura(value).
bool LeBooleano(const TValorSoap& pValor) { return pValor.Booleano(); }

}  // namespace

TWSRegistro& TWSRegistro::get() {
    // Initialised once even when several threads make the first call. The settings are read at
    // that moment, so a later change to them does not reach this instance.
    static TWSRegistro* const instancia = new TWSRegistro(LeConfiguracaoServicosWeb());
    return *instancia;
}

TWSRegistro::TWSRegistro(const TConfiguracaoServicosWeb& pConfiguracao) {
    // A blank address is not an error here: the object is still made, with vSrvRegistro left
    // empty, and URLWS and Usuario then answer "".
    if (AparaBrancos(pConfiguracao.EnderecoWSRegistro).empty()) return;
    TDestinoSoap destino;
    destino.Endereco = EnderecoDoServico(Apara(pConfiguracao.EnderecoWSRegistro));
    destino.Usuario = pConfiguracao.UsuarioWSRegistro;
    destino.Senha = pConfiguracao.SenhaWSRegistro;
    destino.ArquivoCA = pConfiguracao.ArquivoCA;
    vSrvRegistro = std::move(destino);
}

std::string TWSRegistro::URLWS() const { return vSrvRegistro ? vSrvRegistro->Endereco : ""; }

std::string TWSRegistro::Usuario() const { return vSrvRegistro ? vSrvRegistro->Usuario : ""; }

TRequisicaoSoap TWSRegistro::Requisicao(const char* pOperacao) const {
    return TRequisicaoSoap(TEstiloSoap::RpcEncoded, NamespaceRegistro, pOperacao,
                           NamespaceRegistro + "#" + pOperacao);
}

TValorSoap TWSRegistro::Chama(const TRequisicaoSoap& pRequisicao) const {
    // Must come before the dereference below, since vSrvRegistro may be empty.
    if (!vSrvRegistro) throw Exception("Serviço de registro não configurado.");
    return ChamaSoap(*vSrvRegistro, pRequisicao).Retorno();
}

// The return type is deduced from the body, so this definition has to stand above the operations
// that use it.
template <class TLeitura>
auto TWSRegistro::ChamaELe(const TRequisicaoSoap& pRequisicao, TLeitura pLeitura) const {
    // Sending and reading are both inside the try, so a reply that pLeitura rejects is reported in
    // the same way as a failed call. Only the message survives; the original exception type is
    // lost.
    try {
        return pLeitura(Chama(pRequisicao));
    } catch (const std::exception& e) {
        throw Exception(e.what());
    }
}

bool TWSRegistro::TestaComunicacao() { return Chama(Requisicao("FComunica")).Booleano(); }

TInfoCliente TWSRegistro::InfoCliente(const std::string& VCGCCPF) {
    TRequisicaoSoap requisicao = Requisicao("FInfoCliente");
    requisicao.Texto(requisicao.Operacao(), "VCGCCPF", VCGCCPF);
    return ChamaELe(requisicao, LeInfoCliente);
}

TInfoCliente TWSRegistro::NovasAtualizacoes(const std::string& VCGCCPF) {
    TRequisicaoSoap requisicao = Requisicao("FNovasAtualizacoes");
    requisicao.Texto(requisicao.Operacao(), "VCGCCPF", VCGCCPF);
    return ChamaELe(requisicao, LeInfoCliente);
}

bool TWSRegistro::ConfirmaAtualizacao(const TListModulos& VModulosAtualizados) {
    TRequisicaoSoap requisicao = Requisicao("FConfirmaAtualizacao");
    EscreveListModulos(requisicao, requisicao.Operacao(), "VModulosAtualizados", VModulosAtualizados);
    return ChamaELe(requisicao, LeBooleano);
}

TParamAtualizador TWSRegistro::ParametrosAtualizacao() {
    return ChamaELe(Requisicao("FParametrosAtualizacao"), LeParamAtualizador);
}

bool TWSRegistro::AtualizaDadosCliente(const TInfoCliente& VInfoCliente) {
    TRequisicaoSoap requisicao = Requisicao("FAtualizaDadosCliente");
    EscreveInfoCliente(requisicao, requisicao.Operacao(), "VInfoCliente", VInfoCliente);
    return ChamaELe(requisicao, LeBooleano);
}

bool TWSRegistro::GravaClienteVersoesSrvCab(const std::string& pCodCliente, const std::string& pCGCCPF) {
    TRequisicaoSoap requisicao = Requisicao("GravaClienteVersoesSrvCab");
    requisicao.Texto(requisicao.Operacao(), "pCodCliente", pCodCliente);
    requisicao.Texto(requisicao.Operacao(), "pCGCCPF", pCGCCPF);
    return ChamaELe(requisicao, LeBooleano);
}

bool TWSRegistro::CancelarAgendamentoCliente(const TInfoCliente& VInfoCliente) {
    // Without this test Chama would throw. A false result therefore means either that no service
    // is configured or that the service answered false, and the caller cannot tell which.
    if (!vSrvRegistro) return false;
    TRequisicaoSoap requisicao = Requisicao("CancelarAgendamentoCliente");
    EscreveInfoCliente(requisicao, requisicao.Operacao(), "VInfoCliente", VInfoCliente);
    return Chama(requisicao).Booleano();
}

}  // namespace tv::ws
