/*
 * Answers SOAP calls and file downloads over HTTP from tables that a test fills in. The
 * constructor registers the handlers, binds a port and only then starts the thread that listens;
 * the destructor stops the server and joins that thread. Each handler records its request first
 * and then looks up the reply, under the same mutex the setters and readers take, so a test can
 * change replies between calls and gets copies of the records.
 */
#include "fakes/ServidorSoapFalso.h"

#include <httplib.h>

#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

#include "foundation/Criptografia.h"

namespace tv::teste {

namespace {

// Gives "Body" for "soapenv:Body" and the whole name when there is no colon. The result is a view
// into pNome, so it must not outlive the XML document it came from.
std::string_view NomeLocal(std::string_view pNome) {
    const size_t doisPontos = pNome.find(':');
    return doisPontos == std::string_view::npos ? pNome : pNome.substr(doisPontos + 1);
}

// The namespace URI a prefixed name of pNo resolves to.
std::string NamespaceDe(pugi::xml_node pNo) {
    const std::string_view nome = pNo.name();
    const size_t doisPontos = nome.find(':');
    const std::string atributo =
        doisPontos == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(nome.substr(0, doisPontos));
    // Climbs from the element itself to the root, so the nearest declaration wins, as XML scoping
    // requires. For "ns1:consulta" it looks for "xmlns:ns1"; without a prefix, for the default
    // "xmlns". No declaration gives an empty string.
    for (pugi::xml_node no = pNo; no; no = no.parent())
        if (pugi::xml_attribute a = no.attribute(atributo.c_str())) return a.value();
    return {};
}

// Matches by local name only, so a client may use whatever envelope prefix it likes. Without a
// match it returns a null node, which pugixml lets callers iterate as if it had no children.
pugi::xml_node FilhoLocal(pugi::xml_node pNo, std::string_view pNome) {
    for (pugi::xml_node filho : pNo.children())
        if (filho.type() == pugi::node_element && NomeLocal(filho.name()) == pNome) return filho;
    return {};
}

}  // namespace

// pCorpo is inserted as it stands, without escaping, so it must already be well-formed XML; the
// same holds for the texts given to FaultSoap.
std::string EnvelopeSoap(const std::string& pCorpo) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>" +
           pCorpo + "</soapenv:Body></soapenv:Envelope>";
}

std::string FaultSoap(const std::string& pCodigo, const std::string& pTexto) {
    return EnvelopeSoap("<soapenv:Fault><faultcode>" + pCodigo + "</faultcode><faultstring>" + pTexto +
                        "</faultstring></soapenv:Fault>");
}

ServidorSoapFalso::ServidorSoapFalso() : ServidorSoapFalso("", "") {}

ServidorSoapFalso::ServidorSoapFalso(const std::string& pCertificado, const std::string& pChave)
    : vTls(!pCertificado.empty()) {
    if (vTls) {
        vServidor = std::make_unique<httplib::SSLServer>(pCertificado.c_str(), pChave.c_str());
        // SSLServer does not throw on a certificate or key it cannot load; it only reports itself
        // invalid.
        if (!vServidor->is_valid()) throw std::runtime_error("fake SOAP server: invalid certificate or key");
    } else {
        vServidor = std::make_unique<httplib::Server>();
    }
    // The handlers are registered before the listening thread exists, so the route table is not
    // changed while requests are being matched.
    Rotas();
    vPorta = vServidor->bind_to_any_port("127.0.0.1");
    if (vPorta <= 0) throw std::runtime_error("fake SOAP server: no free port");
    // listen_after_bind blocks until stop(), hence the thread. The wait below makes sure the
    // server is running when the constructor returns, so that a destructor called right away has a
    // running server to stop.
    vThread = std::thread([this] { vServidor->listen_after_bind(); });
    while (!vServidor->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The join must come before the members go: the handlers use them through this, and destroying a
// std::thread that is still joinable ends the program.
ServidorSoapFalso::~ServidorSoapFalso() {
    vServidor->stop();
    if (vThread.joinable()) vThread.join();
}

std::string ServidorSoapFalso::Url() const {
    return (vTls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(vPorta);
}

// An empty pUsuario turns the login check off.
void ServidorSoapFalso::ExigeLogin(const std::string& pUsuario, const std::string& pSenha) {
    std::lock_guard trava(vTrava);
    vUsuario = pUsuario;
    vSenha = pSenha;
}

// The reply stays in force for every later call of the operation until it is set again. pCorpo is
// sent as given, so the caller wraps it with EnvelopeSoap or FaultSoap.
void ServidorSoapFalso::DefineResposta(const std::string& pOperacao, std::string pCorpo, int pStatus) {
    std::lock_guard trava(vTrava);
    vRespostas[pOperacao] = Resposta{pStatus, std::move(pCorpo)};
}

void ServidorSoapFalso::DefineArquivo(const std::string& pCaminho, std::string pConteudo) {
    std::lock_guard trava(vTrava);
    vArquivos[pCaminho] = std::move(pConteudo);
}

std::vector<ChamadaSoapRegistrada> ServidorSoapFalso::Chamadas() const {
    std::lock_guard trava(vTrava);
    return vChamadas;
}

std::vector<std::string> ServidorSoapFalso::Downloads() const {
    std::lock_guard trava(vTrava);
    return vDownloads;
}

void ServidorSoapFalso::Rotas() {
    vServidor->Post(".*", [this](const httplib::Request& pReq, httplib::Response& pRes) {
        ChamadaSoapRegistrada chamada;
        chamada.Caminho = pReq.path;
        chamada.SoapAction = pReq.get_header_value("SOAPAction");
        chamada.Autorizacao = pReq.get_header_value("Authorization");
        chamada.TipoConteudo = pReq.get_header_value("Content-Type");
        chamada.Corpo = pReq.body;
        pugi::xml_document documento;
        // A body that does not parse, or has no Body element, leaves the operation empty; the call
        // is still recorded and normally ends in the unknown operation Fault.
        if (documento.load_buffer(pReq.body.data(), pReq.body.size())) {
            const pugi::xml_node corpo = FilhoLocal(documento.document_element(), "Body");
            for (pugi::xml_node no : corpo.children()) {
                // Skips text and comments, so white space before the operation element does not
                // hide it.
                if (no.type() != pugi::node_element) continue;
                chamada.Operacao = std::string(NomeLocal(no.name()));
                chamada.NamespaceOperacao = NamespaceDe(no);
                break;
            }
        }
        // Taken only after parsing, and held to the end because the reply is read in place from
        // vRespostas.
        std::lock_guard trava(vTrava);
        // Recorded before the login check, so refused calls also show in Chamadas(): a client that
        // sends its login only after a 401 leaves two entries.
        vChamadas.push_back(chamada);
        if (!vUsuario.empty() &&
            chamada.Autorizacao != "Basic " + TCriptografia::EncriptaBase64(vUsuario + ":" + vSenha)) {
            pRes.status = 401;
            pRes.set_header("WWW-Authenticate", "Basic realm=\"servicos\"");
            return;
        }
        const auto resposta = vRespostas.find(chamada.Operacao);
        if (resposta == vRespostas.end()) {
            pRes.status = 500;
            pRes.set_content(FaultSoap("soapenv:Server", "Operação desconhecida: " + chamada.Operacao),
                             "text/xml; charset=utf-8");
            return;
        }
        pRes.status = resposta->second.Status;
        pRes.set_content(resposta->second.Corpo, "text/xml; charset=utf-8");
    });
    vServidor->Get(".*", [this](const httplib::Request& pReq, httplib::Response& pRes) {
        std::lock_guard trava(vTrava);
        // Noted before the lookup, so paths answered with 404 are listed too. The path carries no
        // query string, and DefineArquivo must be given it in that form.
        vDownloads.push_back(pReq.path);
        const auto arquivo = vArquivos.find(pReq.path);
        if (arquivo == vArquivos.end()) {
            pRes.status = 404;
            return;
        }
        pRes.set_content(arquivo->second, "application/octet-stream");
    });
}

}  // namespace tv::teste
