#pragma once
// A stand-in for the cloud backup REST service, for tests and end-to-end runs.
// It listens on 127.0.0.1 at a free port (plain HTTP, or HTTPS with a
// certificate given) and keeps its state in
// memory and in a folder: companies by CNPJ with their storage plan and used
// space, registered backups, stored files with their MD5 (uploads are
// streamed to disk), uploaded parts and their joins, logs, plan reports and
// restores. It checks the HTTP Basic client credentials of the token request
// and the Bearer token of the API calls, records every request, and injects
// faults per route.
//
// Routes (also reached through it as an HTTP proxy, in absolute form):
//   POST /oauth/token                     POST /api/consultarStatus
//   POST /api/cadastrarEmpresa            POST /api/cadastrarPlano
//   POST /api/registrarBackup             POST /api/registrarLog
//   POST /api/registrarRestore            POST /api/confirmaRestore
//   POST /api/atualizarBackupsCadastrados POST /api/atualizarBackupCadastrado
//   POST /api/arquivoExiste               POST /api/excluiArquivo
//   POST /api/upload/joint                POST /api/listaBackups
//   GET  /api/planos/buscaPorCnpj/{cnpj}  GET  /api/empresas/cnpj/{cnpj}
//   POST /api/upload/{cnpj}               POST /api/upload/{cnpj}/partial
//   GET  /api/upload/verifica_conexao     GET  /api/upload/{cnpj}/{file}
// Fault keys are these paths without the {..} segments: "/api/planos/buscaPorCnpj",
// "/api/empresas/cnpj", "/api/upload" (single upload), "/api/upload/partial",
// "/api/upload/download".
//
// The join of parts X.001, X.002, ... is done at once (streamed), but the
// file check of the joined file answers "MERGE." for as many checks as set.
// The joined file is found by its name X or by X with any extension.
//
// Thread-safe: tests read and change its state while the server's threads
// serve requests.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

namespace tv::teste {

using JsonFalso = nlohmann::ordered_json;

struct RequisicaoRegistrada {
    std::string Metodo;
    std::string Caminho;  // the path, decoded (absolute form through a proxy)
    std::string Alvo;     // the request target as sent, still percent-encoded
    std::multimap<std::string, std::string> Cabecalhos;
    std::string Corpo;        // empty for multipart uploads
    std::string NomeArquivo;  // multipart uploads: the file part's file name
    uint64_t BytesArquivo = 0;
    std::string Cabecalho(const std::string& pNome) const;  // case-insensitive; "" when absent
};

struct FalhaInjetada {
    int Status = 0;  // 0: answer normally (after the delay)
    std::string Corpo;
    std::string TipoConteudo = "application/json";
    std::chrono::milliseconds Atraso{0};  // before answering
    bool DerrubaConexao = false;          // close the connection in the middle of the reply
    // Upload routes only: once this many bytes of the file arrived, reset the
    // connection (an RST, no reply) and keep nothing.
    std::optional<uint64_t> ReiniciaAposBytes;
    int Vezes = 1;                        // requests affected; -1 for every one
    int Apos = 0;                         // requests of the route answered as usual before the first affected
};

// The usual faults.
FalhaInjetada Responde(int pStatus, std::string pCorpo = "", std::string pTipoConteudo = "application/json");
FalhaInjetada Atrasa(std::chrono::milliseconds pAtraso);
FalhaInjetada DerrubaConexao();
FalhaInjetada ReiniciaNoEnvio(uint64_t pBytes);
// A 200 reply whose envelope refuses the call ("sucesso" false) with these
// messages, as the service answers a request it does not accept.
FalhaInjetada Recusa(std::vector<std::string> pMensagens);
// pFalha for pVezes requests (-1: every one).
FalhaInjetada Vezes(FalhaInjetada pFalha, int pVezes);
// pFalha from the request after the next pPedidos of its route on.
FalhaInjetada Apos(FalhaInjetada pFalha, int pPedidos);

class ServidorNuvemFalso {
public:
    // pPastaArquivos: where stored files go (a folder of its own is made and
    // removed when empty).
    explicit ServidorNuvemFalso(std::string pPastaArquivos = "");
    // Serves HTTPS with the PEM certificate and key given.
    ServidorNuvemFalso(std::string pPastaArquivos, const std::string& pCertificado, const std::string& pChave);
    ~ServidorNuvemFalso();
    ServidorNuvemFalso(const ServidorNuvemFalso&) = delete;
    ServidorNuvemFalso& operator=(const ServidorNuvemFalso&) = delete;

    int Porta() const { return vPorta; }
    std::string Url() const;  // "http://127.0.0.1:<port>" (https with a certificate)

    // OAuth.
    void DefineCliente(const std::string& pId, const std::string& pSegredo);
    // pCnpjs: the companies the account may act for; empty means any.
    void AdicionaConta(const std::string& pUsuario, const std::string& pSenha,
                       std::set<std::string> pCnpjs = {});
    void DefineValidadeToken(int pSegundos);
    // Every token issued so far is refused from now on (401 "invalid_token").
    void ExpiraTokens();
    // Forgets every token issued so far, as a restarted server does (401 "invalid_token").
    void EsqueceTokens();
    int PedidosDeToken() const;
    // The user a token was issued to ("" when unknown).
    std::string UsuarioDoToken(const std::string& pToken) const;
    // Whether the upload routes also require the Bearer token (default no).
    void ExigeTokenNoUpload(bool pExige);

    // Companies. A company without a plan answers 204 to the plan lookup and
    // a null plan in its status. The backup list of an unknown company is
    // refused with 200 and the envelope {"retornoStatus":null,
    // "retornoValidacao":{"sucesso":false,"mensagens":["Empresa não cadastrada."]}}.
    void AdicionaEmpresa(const std::string& pCnpj, JsonFalso pEmpresa = JsonFalso::object());
    void DefinePlano(const std::string& pCnpj, JsonFalso pPlano);  // a TPlano object or null
    // Used space beyond the stored files, in MB.
    void DefineEspacoAdicional(const std::string& pCnpj, double pMB);
    // Members of the account status (emailSuporte, emailRespCliente, usuarioUpload, senhaUpload).
    void DefineDadosConta(const std::string& pCnpj, JsonFalso pDados);
    std::optional<JsonFalso> Empresa(const std::string& pCnpj) const;
    double EspacoUtilizadoMB(const std::string& pCnpj) const;

    // Backups and files. AdicionaBackup registers a backup (id assigned,
    // returned) whose file takes pEspacoMB without content on disk.
    double AdicionaBackup(const std::string& pCnpj, JsonFalso pBackup, double pEspacoMB = 0);
    void AdicionaArquivo(const std::string& pCnpj, const std::string& pNome, const std::string& pConteudo);
    std::vector<JsonFalso> Backups(const std::string& pCnpj) const;
    std::vector<std::string> Arquivos(const std::string& pCnpj) const;  // stored file names, sorted
    // "" when the file is not stored.
    std::string Md5Arquivo(const std::string& pCnpj, const std::string& pNome) const;
    std::string CaminhoArquivo(const std::string& pCnpj, const std::string& pNome) const;

    // What the service reported.
    std::vector<JsonFalso> Logs() const;              // bodies of registrarLog
    std::vector<JsonFalso> PlanosReportados() const;  // each TBackupCadastrado reported
    std::vector<JsonFalso> Restauracoes() const;
    std::vector<JsonFalso> PlanosCadastrados() const;

    // The next joins' files answer "MERGE." to this many checks (-1: forever).
    void DefineRespostasMerge(int pVezes);
    // The next pVezes parts are answered 200 but not stored.
    void DescartaPartes(int pVezes);
    void InjetaFalha(const std::string& pRota, FalhaInjetada pFalha);
    void LimpaFalhas();
    // Ends every delay in progress and every later one at once (a test that
    // held a reply lets it go; the release does so too).
    void EncerraAtrasos();

    std::vector<RequisicaoRegistrada> Requisicoes() const;
    // Requests whose path ends with pCaminho (so proxied ones count too).
    std::vector<RequisicaoRegistrada> Requisicoes(const std::string& pCaminho) const;
    // Waits (in real time, at most pLimite) until pQuantas such requests
    // came; whether they did.
    bool AguardaRequisicoes(const std::string& pCaminho, size_t pQuantas, std::chrono::milliseconds pLimite) const;
    void LimpaRequisicoes();

private:
    struct Estado;
    void Rotas();
    void Registra(const httplib::Request& pReq, const std::string& pNomeArquivo = "", uint64_t pBytes = 0);
    // Applies the fault of the route, if any; true when it answered.
    bool AplicaFalha(const std::string& pRota, httplib::Response& pRes);
    // Takes the route's reset fault, if it has one: after how many bytes.
    std::optional<uint64_t> TomaReinicio(const std::string& pRota);
    // Resets the connection of the request being served (an RST).
    void ReiniciaConexao(const httplib::Request& pReq);
    // Checks the Bearer token (and the company when pCnpj is given); false
    // after answering 401/403.
    bool Autoriza(const httplib::Request& pReq, httplib::Response& pRes, const std::string& pCnpj);
    void RespondeJson(httplib::Response& pRes, const JsonFalso& pCorpo, int pStatus = 200);
    void RecebeArquivo(const std::string& pCnpj, bool pParte, const httplib::Request& pReq,
                       httplib::Response& pRes, const httplib::ContentReader& pLeitor);

    std::unique_ptr<Estado> vEstado;
    std::unique_ptr<httplib::Server> vServidor;
    std::thread vThread;
    int vPorta = 0;
    bool vTls = false;
};

}  // namespace tv::teste
