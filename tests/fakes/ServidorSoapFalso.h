#pragma once
// A stand-in for the maker's SOAP services and for the site that serves new
// versions, for tests. It listens on 127.0.0.1 at a free port (plain HTTP,
// or HTTPS with a certificate given). Every POST is a SOAP call: it is
// recorded (path, headers, body, the operation element's local name and
// namespace) and answered with the reply set for that operation (a Fault
// with HTTP 500 for an unknown one). With a login set, a POST without that
// HTTP Basic login gets 401. Every GET is a download: the content set for
// its path, or 404.
//
// Thread-safe: tests read and change its state while the server's threads
// serve requests.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}  // namespace httplib

namespace tv::teste {

struct ChamadaSoapRegistrada {
    std::string Caminho;
    std::string SoapAction;    // the header as sent (quotes included); "" when absent
    std::string Autorizacao;   // the Authorization header; "" when absent
    std::string TipoConteudo;  // Content-Type
    std::string Operacao;      // local name of the body's first element
    std::string NamespaceOperacao;
    std::string Corpo;
};

// A SOAP 1.1 envelope around pCorpo (the content of its Body), with the
// prefixes soapenv, soapenc, xsd and xsi declared.
std::string EnvelopeSoap(const std::string& pCorpo);
// An envelope holding a Fault.
std::string FaultSoap(const std::string& pCodigo, const std::string& pTexto);

class ServidorSoapFalso {
public:
    ServidorSoapFalso();
    // Serves HTTPS with the PEM certificate and key given.
    ServidorSoapFalso(const std::string& pCertificado, const std::string& pChave);
    ~ServidorSoapFalso();
    ServidorSoapFalso(const ServidorSoapFalso&) = delete;
    ServidorSoapFalso& operator=(const ServidorSoapFalso&) = delete;

    std::string Url() const;  // "http(s)://127.0.0.1:<port>"

    void ExigeLogin(const std::string& pUsuario, const std::string& pSenha);
    void DefineResposta(const std::string& pOperacao, std::string pCorpo, int pStatus = 200);
    void DefineArquivo(const std::string& pCaminho, std::string pConteudo);

    std::vector<ChamadaSoapRegistrada> Chamadas() const;
    std::vector<std::string> Downloads() const;  // paths asked with GET, in order

private:
    struct Resposta {
        int Status = 200;
        std::string Corpo;
    };
    void Rotas();

    mutable std::mutex vTrava;
    std::string vUsuario, vSenha;                    // guarded by vTrava
    std::map<std::string, Resposta> vRespostas;      // guarded by vTrava
    std::map<std::string, std::string> vArquivos;    // guarded by vTrava
    std::vector<ChamadaSoapRegistrada> vChamadas;    // guarded by vTrava
    std::vector<std::string> vDownloads;             // guarded by vTrava

    std::unique_ptr<httplib::Server> vServidor;
    std::thread vThread;
    int vPorta = 0;
    bool vTls = false;
};

}  // namespace tv::teste
