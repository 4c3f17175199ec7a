#include "fakes/ServidorNuvemFalso.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tv::teste {

namespace fs = std::filesystem;

namespace {

// Routes also match the absolute form a client sends through a proxy.
const std::string Prefixo = R"((?:https?://[^/]+)?)";

// MD5 taken piece by piece, so an upload or a join is hashed while it streams and is never held in
// memory whole. Final closes the digest: call it once, after the last Adiciona.
class Md5Incremental {
public:
    Md5Incremental() : vContexto(EVP_MD_CTX_new()) { EVP_DigestInit_ex(vContexto, EVP_md5(), nullptr); }
    ~Md5Incremental() { EVP_MD_CTX_free(vContexto); }
    void Adiciona(const char* pDados, size_t pTamanho) { EVP_DigestUpdate(vContexto, pDados, pTamanho); }
    std::string Final() {
        unsigned char resumo[EVP_MAX_MD_SIZE];
        unsigned int tamanho = 0;
        EVP_DigestFinal_ex(vContexto, resumo, &tamanho);
        static const char* const Hex = "0123456789ABCDEF";
        std::string texto;
        for (unsigned int i = 0; i < tamanho; ++i) {
            // The high half of the byte comes first, so 0x3F is written as "3F". The digits are
            // upper case, which is why arquivoExiste compares without regard to case.
            texto += Hex[resumo[i] >> 4];
            texto += Hex[resumo[i] & 15];
        }
        return texto;
    }

private:
    EVP_MD_CTX* vContexto;
};

JsonFalso Validacao(bool pSucesso, std::vector<std::string> pMensagens = {}) {
    JsonFalso v = JsonFalso::object();
    v["dadosValidos"] = pSucesso;
    v["mensagens"] = pMensagens;
    v["sucesso"] = pSucesso;
    return v;
}

// The usual answer of the JSON routes. A refusal travels in the body as sucesso false with its
// messages, not in the HTTP status, so a client has to read the body to notice it. pStatus left
// out is written as null.
JsonFalso Envelope(bool pSucesso, std::vector<std::string> pMensagens = {}, JsonFalso pStatus = nullptr) {
    JsonFalso e = JsonFalso::object();
    e["retornoStatus"] = std::move(pStatus);
    e["retornoValidacao"] = Validacao(pSucesso, std::move(pMensagens));
    return e;
}

// retornoObjeto is written on a refusal too: the callers pass nullptr then, which becomes a JSON
// null, so the key is there in either case.
JsonFalso EnvelopeComObjeto(bool pSucesso, std::vector<std::string> pMensagens, JsonFalso pObjeto) {
    JsonFalso e = Envelope(pSucesso, std::move(pMensagens));
    e["retornoObjeto"] = std::move(pObjeto);
    return e;
}

JsonFalso Erro(const std::string& pErro, const std::string& pDescricao) {
    return JsonFalso{{"error", pErro}, {"error_description", pDescricao}};
}

// Reads a text without throwing: a body that is no object, a missing key and a value of another
// type all give "". A cnpj sent as a number therefore counts as not given.
std::string TextoDe(const JsonFalso& pJson, const char* pChave) {
    if (!pJson.is_object()) return {};
    const auto it = pJson.find(pChave);
    return it != pJson.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Cuts at the last dot only: "copia.zip.001" gives "copia.zip", the name under which a join stores
// its result. A name without a dot comes back unchanged.
std::string Radical(const std::string& pNome) {
    const auto ponto = pNome.rfind('.');
    return ponto == std::string::npos ? pNome : pNome.substr(0, ponto);
}

// The name becomes a single path component under the company's folder. Separators and the two dot
// names would lead to another folder, and an embedded NUL would cut the path short in the system
// calls.
bool NomeSeguro(const std::string& pNome) {
    return !pNome.empty() && pNome != "." && pNome != ".." && pNome.find('/') == std::string::npos &&
           pNome.find('\\') == std::string::npos && pNome.find('\0') == std::string::npos;
}

// Each character that is no letter or digit becomes "_", so the result is one folder name:
// "11.222/0001" gives "11_222_0001". The cast is needed because isalnum is undefined for negative
// char values.
std::string PastaDaEmpresa(const std::string& pCnpj) {
    std::string nome;
    for (char c : pCnpj) nome += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return nome.empty() ? "_" : nome;
}

// Three digits are the minimum, not a limit: part 1 ends in ".001" and part 1000 in ".1000". The
// join looks parts up by exactly this name, so uploaded parts have to follow the same numbering.
std::string NomeParte(const std::string& pRadical, int pNumero) {
    char sufixo[16];
    std::snprintf(sufixo, sizeof sufixo, ".%03d", pNumero);
    return pRadical + sufixo;
}

}  // namespace

// A status other than 0 makes AplicaFalha answer in the route's place. With 0 the route would go
// on and answer as usual, because AplicaFalha reads 0 as having no answer of its own.
FalhaInjetada Responde(int pStatus, std::string pCorpo, std::string pTipoConteudo) {
    FalhaInjetada falha;
    falha.Status = pStatus;
    falha.Corpo = std::move(pCorpo);
    falha.TipoConteudo = std::move(pTipoConteudo);
    return falha;
}

// Sets just the wait. Where a fault also drops the connection or has a status, the wait comes
// first, as AplicaFalha handles the three in that order.
FalhaInjetada Atrasa(std::chrono::milliseconds pAtraso) {
    FalhaInjetada falha;
    falha.Atraso = pAtraso;
    return falha;
}

FalhaInjetada DerrubaConexao() {
    FalhaInjetada falha;
    falha.DerrubaConexao = true;
    return falha;
}

// Takes effect on the two upload routes alone, where RecebeArquivo asks TomaReinicio for the
// limit. pBytes counts the content of the file field, not the headers or the form's own bytes.
FalhaInjetada ReiniciaNoEnvio(uint64_t pBytes) {
    FalhaInjetada falha;
    falha.ReiniciaAposBytes = pBytes;
    return falha;
}

FalhaInjetada Recusa(std::vector<std::string> pMensagens) {
    return Responde(200, Envelope(false, std::move(pMensagens)).dump());
}

// The fault is removed after its pVezes-th use; 0 or a negative number keeps it until LimpaFalhas
// or a new InjetaFalha for the route. The wrappers take and return the fault by value, so they
// nest: Vezes(Apos(Recusa({"Erro"}), 2), 1) lets two requests pass, refuses the third and is gone.
FalhaInjetada Vezes(FalhaInjetada pFalha, int pVezes) {
    pFalha.Vezes = pVezes;
    return pFalha;
}

FalhaInjetada Apos(FalhaInjetada pFalha, int pPedidos) {
    pFalha.Apos = pPedidos;
    return pFalha;
}

// HTTP header names ignore case, hence strcasecmp. The first match wins, and "" stands both for a
// missing header and for an empty one.
std::string RequisicaoRegistrada::Cabecalho(const std::string& pNome) const {
    for (const auto& [nome, valor] : Cabecalhos)
        if (strcasecmp(nome.c_str(), pNome.c_str()) == 0) return valor;
    return {};
}

// What the handlers and the test share. The methods here take no lock themselves: their callers
// hold Trava, also for NovoSegredo, since each draw changes the generator.
struct ServidorNuvemFalso::Estado {
    // An entry with an empty Caminho still counts in the used space and is found by arquivoExiste,
    // but a download of it gets 404 and a join stops at it, as there is nothing to read.
    struct Arquivo {
        std::string Caminho;  // empty for a file that only takes space
        uint64_t Bytes = 0;
        std::string Md5;
    };
    // The setup methods create the entry on first use, so a plan or extra space may be defined
    // before AdicionaEmpresa. Until then Dados is an empty object, which consultarStatus and the
    // lookup by CNPJ treat as a company not registered.
    struct Empresa {
        JsonFalso Dados = JsonFalso::object();
        JsonFalso Plano = nullptr;
        double EspacoAdicional = 0;
        JsonFalso Conta = JsonFalso::object();
        std::vector<JsonFalso> Backups;
        std::map<std::string, Arquivo> Arquivos;
    };
    // An empty Cnpjs means access to every company, not to none; Autoriza checks the set only when
    // it has entries.
    struct Conta {
        std::string Senha;
        std::set<std::string> Cnpjs;
    };

    mutable std::mutex Trava;
    std::condition_variable FimDosAtrasos;  // AtrasosEncerrados became true
    bool AtrasosEncerrados = false;         // guarded by Trava

    std::string Pasta;
    bool PastaPropria = false;
    std::string ClienteId, ClienteSegredo;
    std::map<std::string, Conta> Contas;
    int ValidadeToken = 3600;
    std::map<std::string, std::string> Tokens;  // token -> user
    // An expired token stays in Tokens as well, so UsuarioDoToken can still tell whose it was;
    // Autoriza looks in both places.
    std::set<std::string> TokensExpirados;
    int PedidosToken = 0;
    bool TokenNoUpload = false;
    std::map<std::string, Empresa> Empresas;
    // One counter serves backups and restores, so an id is not used twice across the two lists:
    // two backups and then a restore get 1, 2 and 3.
    double ProximoId = 1;
    std::vector<JsonFalso> Logs, PlanosReportados, Restauracoes, PlanosCadastrados;
    int RespostasMerge = 0;
    std::map<std::string, int> MergesPendentes;  // cnpj "/" joined name -> "MERGE." answers left
    int PartesDescartadas = 0;
    std::map<std::string, FalhaInjetada> Falhas;
    std::vector<RequisicaoRegistrada> Requisicoes;
    std::mt19937_64 Aleatorio{std::random_device{}()};

    std::string NovoSegredo() {
        static const char* const Hex = "0123456789abcdef";
        std::string texto;
        for (int i = 0; i < 32; ++i) texto += Hex[Aleatorio() & 15];
        return texto;
    }
    // A megabyte is 1048576 bytes here, and the extra space is already in megabytes: two files of
    // 524288 bytes and an extra 2.5 give 3.5.
    double MB(const Empresa& pEmpresa) const {
        double bytes = 0;
        for (const auto& [nome, arquivo] : pEmpresa.Arquivos) bytes += static_cast<double>(arquivo.Bytes);
        return bytes / 1048576.0 + pEmpresa.EspacoAdicional;
    }
    // The stored file a name refers to: itself, or the joined file of its radical.
    std::map<std::string, Arquivo>::iterator Procura(Empresa& pEmpresa, const std::string& pNome) {
        auto it = pEmpresa.Arquivos.find(pNome);
        // After a join the parts are gone, so a question about "copia.zip.001" is answered from
        // "copia.zip". The exact name is tried first, and the result may still be end(), which
        // callers have to check.
        if (it == pEmpresa.Arquivos.end()) it = pEmpresa.Arquivos.find(Radical(pNome));
        return it;
    }
    // pIt is invalid afterwards. The error code keeps a file that is already missing from disk
    // from throwing, so the entry is erased in any case.
    void RemoveArquivo(Empresa& pEmpresa, std::map<std::string, Arquivo>::iterator pIt) {
        if (!pIt->second.Caminho.empty()) {
            std::error_code erro;
            fs::remove(pIt->second.Caminho, erro);
        }
        pEmpresa.Arquivos.erase(pIt);
    }
};

ServidorNuvemFalso::ServidorNuvemFalso(std::string pPastaArquivos)
    : ServidorNuvemFalso(std::move(pPastaArquivos), "", "") {}

// An empty pCertificado chooses plain HTTP. The folder and the routes have to be ready before the
// thread starts, because a client may connect as soon as the server listens.
ServidorNuvemFalso::ServidorNuvemFalso(std::string pPastaArquivos, const std::string& pCertificado,
                                       const std::string& pChave)
    : vEstado(std::make_unique<Estado>()), vTls(!pCertificado.empty()) {
    if (vTls) {
        vServidor = std::make_unique<httplib::SSLServer>(pCertificado.c_str(), pChave.c_str());
        if (!vServidor->is_valid()) throw std::runtime_error("fake cloud server: invalid certificate or key");
    } else {
        vServidor = std::make_unique<httplib::Server>();
    }
    if (pPastaArquivos.empty()) {
        // mkdtemp replaces the X characters in place, so modelo holds the real path afterwards.
        // PastaPropria then makes the destructor delete this folder; one handed in by the test is
        // left alone.
        std::string modelo = (fs::temp_directory_path() / "nuvemfalsa.XXXXXX").string();
        if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
        pPastaArquivos = modelo;
        vEstado->PastaPropria = true;
    }
    fs::create_directories(pPastaArquivos);
    vEstado->Pasta = pPastaArquivos;
    Rotas();
    // The port is bound here and only the listening moves to the thread, so Url is valid when the
    // constructor returns and a failed bind is thrown to the caller.
    vPorta = vServidor->bind_to_any_port("127.0.0.1");
    if (vPorta <= 0) throw std::runtime_error("fake cloud server: no free port");
    vThread = std::thread([this] { vServidor->listen_after_bind(); });
    // stop() only ends a loop that is already running.
    while (!vServidor->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ServidorNuvemFalso::~ServidorNuvemFalso() {
    // Must come first: a handler waiting in an injected delay would hold up the join until that
    // delay ran out. The folder goes last, when no handler can write to it any more.
    EncerraAtrasos();
    vServidor->stop();
    if (vThread.joinable()) vThread.join();
    if (vEstado->PastaPropria) {
        std::error_code erro;
        fs::remove_all(vEstado->Pasta, erro);
    }
}

std::string ServidorNuvemFalso::Url() const {
    return (vTls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(vPorta);
}

// Until an id is defined, /oauth/token refuses every login with 401, even one that sends empty
// credentials.
void ServidorNuvemFalso::DefineCliente(const std::string& pId, const std::string& pSegredo) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->ClienteId = pId;
    vEstado->ClienteSegredo = pSegredo;
}

// Replaces an account of the same name. Tokens already issued stay accepted, since they hold just
// the user's name, and they follow the new set of companies from the next request on.
void ServidorNuvemFalso::AdicionaConta(const std::string& pUsuario, const std::string& pSenha,
                                       std::set<std::string> pCnpjs) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->Contas[pUsuario] = {pSenha, std::move(pCnpjs)};
}

// Changes only the expires_in that later logins are told. The server does not time its tokens; to
// have them refused, call ExpiraTokens or EsqueceTokens.
void ServidorNuvemFalso::DefineValidadeToken(int pSegundos) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->ValidadeToken = pSegundos;
}

// Covers the tokens issued so far. A login made after this call gets a token that works, so a test
// can watch a client renew its own.
void ServidorNuvemFalso::ExpiraTokens() {
    std::lock_guard trava(vEstado->Trava);
    for (const auto& [token, usuario] : vEstado->Tokens) vEstado->TokensExpirados.insert(token);
}

// Clients get the same 401 as after ExpiraTokens, but here UsuarioDoToken no longer knows the
// tokens either.
void ServidorNuvemFalso::EsqueceTokens() {
    std::lock_guard trava(vEstado->Trava);
    vEstado->Tokens.clear();
    vEstado->TokensExpirados.clear();
}

// Counts refused logins too, since the count goes up before the credentials are checked. A request
// answered by an injected fault is not counted.
int ServidorNuvemFalso::PedidosDeToken() const {
    std::lock_guard trava(vEstado->Trava);
    return vEstado->PedidosToken;
}

std::string ServidorNuvemFalso::UsuarioDoToken(const std::string& pToken) const {
    std::lock_guard trava(vEstado->Trava);
    const auto it = vEstado->Tokens.find(pToken);
    return it == vEstado->Tokens.end() ? std::string() : it->second;
}

void ServidorNuvemFalso::ExigeTokenNoUpload(bool pExige) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->TokenNoUpload = pExige;
}

// The cnpj field is overwritten with the key, so the two cannot differ. For a company already
// there only its data is replaced; plan, backups and files stay.
void ServidorNuvemFalso::AdicionaEmpresa(const std::string& pCnpj, JsonFalso pEmpresa) {
    std::lock_guard trava(vEstado->Trava);
    pEmpresa["cnpj"] = pCnpj;
    vEstado->Empresas[pCnpj].Dados = std::move(pEmpresa);
    fs::create_directories(fs::path(vEstado->Pasta) / PastaDaEmpresa(pCnpj));
}

void ServidorNuvemFalso::DefinePlano(const std::string& pCnpj, JsonFalso pPlano) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->Empresas[pCnpj].Plano = std::move(pPlano);
}

void ServidorNuvemFalso::DefineEspacoAdicional(const std::string& pCnpj, double pMB) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->Empresas[pCnpj].EspacoAdicional = pMB;
}

void ServidorNuvemFalso::DefineDadosConta(const std::string& pCnpj, JsonFalso pDados) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->Empresas[pCnpj].Conta = std::move(pDados);
}

// A copy, so the test may keep it while requests go on. nullopt means no entry at all; a company
// known only through DefinePlano gives an empty object.
std::optional<JsonFalso> ServidorNuvemFalso::Empresa(const std::string& pCnpj) const {
    std::lock_guard trava(vEstado->Trava);
    const auto it = vEstado->Empresas.find(pCnpj);
    if (it == vEstado->Empresas.end()) return std::nullopt;
    return it->second.Dados;
}

double ServidorNuvemFalso::EspacoUtilizadoMB(const std::string& pCnpj) const {
    std::lock_guard trava(vEstado->Trava);
    const auto it = vEstado->Empresas.find(pCnpj);
    return it == vEstado->Empresas.end() ? 0 : vEstado->MB(it->second);
}

// Registers a backup as if it had been sent earlier. When no file has its name, an entry without
// content is added to take the space: 1.5 MB is stored as 1572864 bytes. A file put there before
// by AdicionaArquivo keeps its own size and MD5.
double ServidorNuvemFalso::AdicionaBackup(const std::string& pCnpj, JsonFalso pBackup, double pEspacoMB) {
    std::lock_guard trava(vEstado->Trava);
    auto& empresa = vEstado->Empresas[pCnpj];
    const double id = vEstado->ProximoId++;
    pBackup["id"] = id;
    const std::string nome = TextoDe(pBackup, "nomeArquivo");
    if (!nome.empty() && !empresa.Arquivos.count(nome))
        empresa.Arquivos[nome] = {"", static_cast<uint64_t>(pEspacoMB * 1048576.0), TextoDe(pBackup, "md5")};
    empresa.Backups.push_back(std::move(pBackup));
    return id;
}

// Stores real content that can be downloaded and joined, with the MD5 computed from it, and
// replaces an entry of the same name. It registers no backup: a test that wants a complete copy
// also calls AdicionaBackup.
void ServidorNuvemFalso::AdicionaArquivo(const std::string& pCnpj, const std::string& pNome,
                                         const std::string& pConteudo) {
    if (!NomeSeguro(pNome)) throw std::invalid_argument("file name");
    std::lock_guard trava(vEstado->Trava);
    const fs::path pasta = fs::path(vEstado->Pasta) / PastaDaEmpresa(pCnpj);
    fs::create_directories(pasta);
    const std::string caminho = (pasta / pNome).string();
    std::ofstream(caminho, std::ios::binary) << pConteudo;
    Md5Incremental md5;
    md5.Adiciona(pConteudo.data(), pConteudo.size());
    vEstado->Empresas[pCnpj].Arquivos[pNome] = {caminho, pConteudo.size(), md5.Final()};
}

std::vector<JsonFalso> ServidorNuvemFalso::Backups(const std::string& pCnpj) const {
    std::lock_guard trava(vEstado->Trava);
    const auto it = vEstado->Empresas.find(pCnpj);
    return it == vEstado->Empresas.end() ? std::vector<JsonFalso>() : it->second.Backups;
}

// The names come in the map's alphabetical order, not in order of arrival, and include entries
// that only take space.
std::vector<std::string> ServidorNuvemFalso::Arquivos(const std::string& pCnpj) const {
    std::lock_guard trava(vEstado->Trava);
    std::vector<std::string> nomes;
    const auto it = vEstado->Empresas.find(pCnpj);
    if (it != vEstado->Empresas.end())
        for (const auto& [nome, arquivo] : it->second.Arquivos) nomes.push_back(nome);
    return nomes;
}

// Looks for the exact name and does not fall back to the radical as Procura does, so after a join
// ask for the joined name. Anything unknown gives "".
std::string ServidorNuvemFalso::Md5Arquivo(const std::string& pCnpj, const std::string& pNome) const {
    std::lock_guard trava(vEstado->Trava);
    const auto it = vEstado->Empresas.find(pCnpj);
    if (it == vEstado->Empresas.end()) return {};
    const auto arquivo = it->second.Arquivos.find(pNome);
    return arquivo == it->second.Arquivos.end() ? std::string() : arquivo->second.Md5;
}

// An entry that only takes space also gives "", which the download route answers with 404. That
// route calls this method, so it must not hold Trava at that point.
std::string ServidorNuvemFalso::CaminhoArquivo(const std::string& pCnpj, const std::string& pNome) const {
    std::lock_guard trava(vEstado->Trava);
    const auto it = vEstado->Empresas.find(pCnpj);
    if (it == vEstado->Empresas.end()) return {};
    const auto arquivo = it->second.Arquivos.find(pNome);
    return arquivo == it->second.Arquivos.end() ? std::string() : arquivo->second.Caminho;
}

std::vector<JsonFalso> ServidorNuvemFalso::Logs() const {
    std::lock_guard trava(vEstado->Trava);
    return vEstado->Logs;
}

std::vector<JsonFalso> ServidorNuvemFalso::PlanosReportados() const {
    std::lock_guard trava(vEstado->Trava);
    return vEstado->PlanosReportados;
}

std::vector<JsonFalso> ServidorNuvemFalso::Restauracoes() const {
    std::lock_guard trava(vEstado->Trava);
    return vEstado->Restauracoes;
}

std::vector<JsonFalso> ServidorNuvemFalso::PlanosCadastrados() const {
    std::lock_guard trava(vEstado->Trava);
    return vEstado->PlanosCadastrados;
}

// Read when a join finishes, so joins already done are not affected. With 2, the next two
// arquivoExiste calls for the name are told of a merge and the third looks at the file. 0 turns
// this off, and a negative number never runs out.
void ServidorNuvemFalso::DefineRespostasMerge(int pVezes) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->RespostasMerge = pVezes;
}

// The next pVezes parts are answered as accepted but not stored. The client sees no error until it
// asks for the part, or until a join stops at the gap.
void ServidorNuvemFalso::DescartaPartes(int pVezes) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->PartesDescartadas = pVezes;
}

// Holds one fault for each route, and a new one replaces the old. pRota has to be the text the
// handler passes to AplicaFalha, not the URL: "/api/upload/partial" for a part of whatever
// company, "/api/upload/download" for a download. Any other text has no effect.
void ServidorNuvemFalso::InjetaFalha(const std::string& pRota, FalhaInjetada pFalha) {
    std::lock_guard trava(vEstado->Trava);
    vEstado->Falhas[pRota] = std::move(pFalha);
}

// Lasting: the flag is not cleared again, so delays injected later do not wait either.
void ServidorNuvemFalso::EncerraAtrasos() {
    std::lock_guard trava(vEstado->Trava);
    vEstado->AtrasosEncerrados = true;
    vEstado->FimDosAtrasos.notify_all();
}

// A request already waiting in a delay works on its own copy of the fault and is not cut short by
// this.
void ServidorNuvemFalso::LimpaFalhas() {
    std::lock_guard trava(vEstado->Trava);
    vEstado->Falhas.clear();
}

std::vector<RequisicaoRegistrada> ServidorNuvemFalso::Requisicoes() const {
    std::lock_guard trava(vEstado->Trava);
    return vEstado->Requisicoes;
}

// Compares the end of the path, so "/oauth/token" also finds the absolute form sent through a
// proxy, and "/partial" finds the parts of all companies. An empty pCaminho matches everything.
std::vector<RequisicaoRegistrada> ServidorNuvemFalso::Requisicoes(const std::string& pCaminho) const {
    std::lock_guard trava(vEstado->Trava);
    std::vector<RequisicaoRegistrada> lista;
    for (const auto& r : vEstado->Requisicoes)
        if (r.Caminho.size() >= pCaminho.size() &&
            r.Caminho.compare(r.Caminho.size() - pCaminho.size(), pCaminho.size(), pCaminho) == 0)
            lista.push_back(r);
    return lista;
}

// Looks every 10 ms and holds the lock only while copying. Requests from before the call count
// too, so clear the list first to wait for new ones. Handlers generally record before they answer,
// so true does not mean that the client already has its reply.
bool ServidorNuvemFalso::AguardaRequisicoes(const std::string& pCaminho, size_t pQuantas,
                                            std::chrono::milliseconds pLimite) const {
    const auto fim = std::chrono::steady_clock::now() + pLimite;
    while (Requisicoes(pCaminho).size() < pQuantas) {
        if (std::chrono::steady_clock::now() >= fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ServidorNuvemFalso::LimpaRequisicoes() {
    std::lock_guard trava(vEstado->Trava);
    vEstado->Requisicoes.clear();
}

// Called ahead of faults and token checks in the JSON routes, so refused requests are on record as
// well. Uploads are recorded once their content has been read, with name and size in place of the
// content. Locks Trava itself.
void ServidorNuvemFalso::Registra(const httplib::Request& pReq, const std::string& pNomeArquivo,
                                  uint64_t pBytes) {
    RequisicaoRegistrada r;
    r.Metodo = pReq.method;
    r.Caminho = pReq.path;
    r.Alvo = pReq.target;
    for (const auto& [nome, valor] : pReq.headers) r.Cabecalhos.emplace(nome, valor);
    r.Corpo = pReq.body;
    r.NomeArquivo = pNomeArquivo;
    r.BytesArquivo = pBytes;
    std::lock_guard trava(vEstado->Trava);
    vEstado->Requisicoes.push_back(std::move(r));
}

// True means the fault has answered and the handler must return at once. False lets the route go
// on, which is also how a fault that merely delays ends.
bool ServidorNuvemFalso::AplicaFalha(const std::string& pRota, httplib::Response& pRes) {
    FalhaInjetada falha;
    {
        std::lock_guard trava(vEstado->Trava);
        const auto it = vEstado->Falhas.find(pRota);
        if (it == vEstado->Falhas.end()) return false;
        if (it->second.Apos > 0) {
            --it->second.Apos;
            return false;
        }
        // Copied because the entry may be erased on the next line and the rest runs without this
        // lock.
        falha = it->second;
        if (it->second.Vezes > 0 && --it->second.Vezes == 0) vEstado->Falhas.erase(it);
    }
    if (falha.Atraso.count() > 0) {
        std::unique_lock trava(vEstado->Trava);
        // Waiting on the condition releases Trava, so other requests are served meanwhile, and
        // EncerraAtrasos can end the wait early. A plain sleep would allow the second only after
        // the full delay.
        vEstado->FimDosAtrasos.wait_for(trava, falha.Atraso, [this] { return vEstado->AtrasosEncerrados; });
    }
    if (falha.DerrubaConexao) {
        pRes.status = 200;
        // Announces 1000 bytes and then fails before giving one, so the library closes the
        // connection. The client gets a status 200 whose body never comes, not an HTTP error.
        pRes.set_content_provider(1000, "application/json",
                                  [](size_t, size_t, httplib::DataSink&) { return false; });
        return true;
    }
    if (falha.Status == 0) return false;
    pRes.status = falha.Status;
    if (!falha.Corpo.empty()) pRes.set_content(falha.Corpo, falha.TipoConteudo);
    return true;
}

// Asked before the content is read, because the reset has to happen in the middle of it. The use
// is counted here since an upload that is reset returns before it reaches AplicaFalha.
std::optional<uint64_t> ServidorNuvemFalso::TomaReinicio(const std::string& pRota) {
    std::lock_guard trava(vEstado->Trava);
    const auto it = vEstado->Falhas.find(pRota);
    // A request still answered as usual is counted once, where it is answered.
    if (it == vEstado->Falhas.end() || !it->second.ReiniciaAposBytes || it->second.Apos > 0) return std::nullopt;
    const auto bytes = it->second.ReiniciaAposBytes;
    if (it->second.Vezes > 0 && --it->second.Vezes == 0) vEstado->Falhas.erase(it);
    return bytes;
}

void ServidorNuvemFalso::ReiniciaConexao(const httplib::Request& pReq) {
    // The server library does not hand the socket to a handler: it is the
    // descriptor of this process whose local port is the server's and whose
    // peer is the request's. While the handler runs, the library holds it open.
    for (const auto& entrada : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entrada.path().filename().c_str());
        sockaddr_storage local{}, remoto{};
        socklen_t tamanhoLocal = sizeof local, tamanhoRemoto = sizeof remoto;
        // Files, pipes and the listening socket fail one of these two calls and are passed over.
        // Only IPv4 is considered, as the server binds to 127.0.0.1.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &tamanhoLocal) != 0 || local.ss_family != AF_INET ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&remoto), &tamanhoRemoto) != 0)
            continue;
        const auto& l = reinterpret_cast<const sockaddr_in&>(local);
        const auto& r = reinterpret_cast<const sockaddr_in&>(remoto);
        // The addresses hold ports in network byte order, while vPorta and remote_port are in host
        // order. The client's port is what tells apart several connections to the same server.
        if (ntohs(l.sin_port) != vPorta || ntohs(r.sin_port) != pReq.remote_port) continue;
        // A zero linger time makes the last close send an RST. The descriptor
        // is closed by putting /dev/null in its place at once, so the library
        // writes its reply into nothing and no other connection can take the
        // number in between.
        const linger imediato{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &imediato, sizeof imediato);
        const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::dup2(nulo, fd);
        ::close(nulo);
        return;
    }
}

// On false the answer is already written and the caller just returns: 401 when the token is
// missing, unknown or expired, 403 when the account has no access to the company. An empty pCnpj
// skips the company check, so a route that needs one has to test for it. Locks Trava, so call it
// before taking the lock.
bool ServidorNuvemFalso::Autoriza(const httplib::Request& pReq, httplib::Response& pRes,
                                  const std::string& pCnpj) {
    const std::string cabecalho = pReq.get_header_value("Authorization");
    std::lock_guard trava(vEstado->Trava);
    if (cabecalho.rfind("Bearer ", 0) != 0) {
        pRes.status = 401;
        pRes.set_content(Erro("unauthorized", "Full authentication is required to access this resource").dump(),
                         "application/json");
        return false;
    }
    const std::string token = cabecalho.substr(7);
    const auto it = vEstado->Tokens.find(token);
    if (it == vEstado->Tokens.end() || vEstado->TokensExpirados.count(token)) {
        pRes.status = 401;
        pRes.set_content(Erro("invalid_token", "Access token expired").dump(), "application/json");
        return false;
    }
    const auto conta = vEstado->Contas.find(it->second);
    if (!pCnpj.empty() && conta != vEstado->Contas.end() && !conta->second.Cnpjs.empty() &&
        !conta->second.Cnpjs.count(pCnpj)) {
        pRes.status = 403;
        pRes.set_content(Erro("access_denied", "Conta sem acesso à empresa " + pCnpj + ".").dump(),
                         "application/json");
        return false;
    }
    return true;
}

// A text that is not valid UTF-8 has its bad bytes replaced; by default dump would throw and the
// client would get no proper reply. Takes no lock, so routes may call it while holding Trava.
void ServidorNuvemFalso::RespondeJson(httplib::Response& pRes, const JsonFalso& pCorpo, int pStatus) {
    pRes.status = pStatus;
    pRes.set_content(pCorpo.dump(-1, ' ', false, JsonFalso::error_handler_t::replace), "application/json");
}

// Receives one upload, whole file or part, in a fixed order: read the content, record the request,
// check the name, apply a fault, store. The entry and the final file name appear only at the end,
// so a cut or refused upload leaves an earlier copy of that name as it was.
void ServidorNuvemFalso::RecebeArquivo(const std::string& pCnpj, bool pParte, const httplib::Request& pReq,
                                       httplib::Response& pRes, const httplib::ContentReader& pLeitor) {
    std::string pastaEmpresa;
    bool descarta = false;
    {
        std::lock_guard trava(vEstado->Trava);
        pastaEmpresa = (fs::path(vEstado->Pasta) / PastaDaEmpresa(pCnpj)).string();
        if (pParte && vEstado->PartesDescartadas > 0) {
            --vEstado->PartesDescartadas;
            descarta = true;
        }
    }
    fs::create_directories(pastaEmpresa);
    // Streams the "file" part into a temporary file beside its final place.
    std::string nome, temporario;
    std::ofstream saida;
    Md5Incremental md5;
    uint64_t bytes = 0;
    bool emArquivo = false, nomeInvalido = false;
    const auto reinicio = TomaReinicio(pParte ? "/api/upload/partial" : "/api/upload");
    if (pReq.is_multipart_form_data()) {
        const bool completo = pLeitor(
            [&](const httplib::MultipartFormData& parte) {
                // Each form field starts as one to skip. Only the first field called "file" with
                // an accepted name turns this on; the content of the others is read and dropped.
                emArquivo = false;
                if (parte.name != "file" || !nome.empty()) return true;
                if (!NomeSeguro(parte.filename)) {
                    nomeInvalido = true;
                    return true;
                }
                nome = parte.filename;
                // Kept in the company's folder so that the later rename stays within one file
                // system and replaces an older copy in a single step.
                temporario = pastaEmpresa + "/." + nome + ".recebendo";
                // A part to be discarded opens no file, but its bytes are still counted, so the
                // recorded request shows its real size.
                if (!descarta) saida.open(temporario, std::ios::binary | std::ios::trunc);
                emArquivo = true;
                return true;
            },
            [&](const char* dados, size_t tamanho) {
                if (!emArquivo) return true;
                bytes += tamanho;
                md5.Adiciona(dados, tamanho);
                if (saida.is_open()) saida.write(dados, static_cast<std::streamsize>(tamanho));
                // False ends the reading. The piece is counted before the check, so the reset
                // comes with the piece that reaches the limit: for 10000 and pieces of 4096 bytes,
                // after the third, at 12288.
                return !reinicio || bytes < *reinicio;
            });
        // Reached through the injected limit and also when the client goes away midway. Nothing is
        // stored or answered in either case, but the request is recorded with the bytes that
        // arrived.
        if (!completo) {
            saida.close();
            std::error_code erro;
            fs::remove(temporario, erro);
            Registra(pReq, nome, bytes);
            if (reinicio) ReiniciaConexao(pReq);
            return;
        }
    } else {
        // The body is read to its end although it is useless, so that the 400 below does not go
        // out with unread data on the connection.
        pLeitor([](const char*, size_t) { return true; });
    }
    saida.close();
    Registra(pReq, nome, bytes);
    if (nome.empty() || nomeInvalido) {
        RespondeJson(pRes, Erro("bad_request", "Arquivo não enviado no campo file."), 400);
        return;
    }
    // Applied only now, so the client has sent the complete file before it learns of the failure,
    // as with a server that fails while storing.
    if (AplicaFalha(pParte ? "/api/upload/partial" : "/api/upload", pRes)) {
        std::error_code erro;
        fs::remove(temporario, erro);
        return;
    }
    if (!descarta) {
        const std::string destino = pastaEmpresa + "/" + nome;
        fs::rename(temporario, destino);
        // The entry is written after the rename, so a name found in Arquivos has its complete file
        // in place.
        std::lock_guard trava(vEstado->Trava);
        vEstado->Empresas[pCnpj].Arquivos[nome] = {destino, bytes, md5.Final()};
    }
    RespondeJson(pRes, Envelope(true));
}

// The library tries the patterns in the order of registration and wants the whole path to match,
// so the two catch-alls have to stay last. The group in Prefixo does not capture, which makes
// matches[1] the first variable piece of the route's own path.
void ServidorNuvemFalso::Rotas() {
    auto& s = *vServidor;
    // With exceptions turned off, malformed text gives a discarded value instead of a throw. That
    // value is not an object, so the callers' is_object test catches bad JSON and JSON of another
    // kind alike.
    auto corpo = [](const httplib::Request& req) { return JsonFalso::parse(req.body, nullptr, false); };
    auto invalido = [this](httplib::Response& res) {
        RespondeJson(res, Erro("bad_request", "Corpo JSON inválido."), 400);
    };

    s.Post(Prefixo + "/oauth/token", [this](const httplib::Request& req, httplib::Response& res) {
        Registra(req);
        if (AplicaFalha("/oauth/token", res)) return;
        std::lock_guard trava(vEstado->Trava);
        ++vEstado->PedidosToken;
        const std::string basica =
            httplib::make_basic_authentication_header(vEstado->ClienteId, vEstado->ClienteSegredo).second;
        // The client is checked first, by comparing the whole Basic header with the one it should
        // have sent, and fails with 401. The user's form fields come second and fail with 400.
        if (vEstado->ClienteId.empty() || req.get_header_value("Authorization") != basica) {
            RespondeJson(res, Erro("unauthorized", "Bad client credentials"), 401);
            return;
        }
        const auto conta = vEstado->Contas.find(req.get_param_value("username"));
        if (req.get_param_value("grant_type") != "password" || req.get_param_value("client") != vEstado->ClienteId ||
            conta == vEstado->Contas.end() || conta->second.Senha != req.get_param_value("password")) {
            RespondeJson(res, Erro("invalid_grant", "Bad credentials"), 400);
            return;
        }
        // Each login adds a token and leaves earlier ones accepted, so one user may hold several.
        // The refresh token in the answer is not kept, as password is the only grant taken here.
        const std::string token = vEstado->NovoSegredo();
        vEstado->Tokens[token] = conta->first;
        RespondeJson(res, JsonFalso{{"access_token", token},
                                    {"token_type", "bearer"},
                                    {"refresh_token", vEstado->NovoSegredo()},
                                    {"expires_in", vEstado->ValidadeToken},
                                    {"scope", "read write trust"},
                                    {"jti", vEstado->NovoSegredo()}});
    });

    // A JSON route: records, applies its fault, checks the token and the
    // company, then hands the parsed body to pTrata.
    auto json = [&](const std::string& pRota, auto pTrata) {
        // Everything is captured by value because the handler lives on after Rotas has returned; a
        // reference to pRota or pTrata would dangle.
        s.Post(Prefixo + pRota, [this, pRota, pTrata, corpo, invalido](const httplib::Request& req,
                                                                         httplib::Response& res) {
            Registra(req);
            if (AplicaFalha(pRota, res)) return;
            const JsonFalso dados = corpo(req);
            if (!dados.is_object()) return invalido(res);
            if (!Autoriza(req, res, TextoDe(dados, "cnpj"))) return;
            // Locked only now, since Registra, AplicaFalha and Autoriza each lock for themselves.
            // pTrata runs under this lock and so works on vEstado directly: calling a public
            // method of the class from it would deadlock.
            std::lock_guard trava(vEstado->Trava);
            pTrata(dados, res);
        });
    };

    json("/api/consultarStatus", [this](const JsonFalso& d, httplib::Response& res) {
        const auto it = vEstado->Empresas.find(TextoDe(d, "cnpj"));
        if (it == vEstado->Empresas.end() || it->second.Dados.empty())
            return RespondeJson(res, Envelope(false, {"Empresa não cadastrada."}));
        const auto& empresa = it->second;
        std::string ultimo;
        // Dates are compared as text, so the largest is the latest only when they are written from
        // the year down. Without backups the field is "".
        for (const auto& b : empresa.Backups) ultimo = std::max(ultimo, TextoDe(b, "data"));
        JsonFalso status = JsonFalso::object();
        status["dataUltimoBackup"] = ultimo;
        status["espacoUtilizado"] = vEstado->MB(empresa);
        status["plano"] = empresa.Plano;
        status["quantidadeBackups"] = empresa.Backups.size();
        // A field that DefineDadosConta did not set is sent as "", so the four keys are in every
        // successful answer.
        for (const char* chave : {"emailSuporte", "emailRespCliente", "usuarioUpload", "senhaUpload"})
            status[chave] = TextoDe(empresa.Conta, chave);
        RespondeJson(res, Envelope(true, {}, std::move(status)));
    });

    json("/api/cadastrarEmpresa", [this](const JsonFalso& d, httplib::Response& res) {
        const std::string cnpj = TextoDe(d, "cnpj");
        // Autoriza lets an empty CNPJ through, so it has to be refused here before it becomes a
        // key of Empresas.
        if (cnpj.empty()) return RespondeJson(res, Envelope(false, {"CNPJ não informado."}));
        // The whole body becomes the company's data. Registering again replaces that data and
        // leaves its plan, backups and files alone.
        vEstado->Empresas[cnpj].Dados = d;
        fs::create_directories(fs::path(vEstado->Pasta) / PastaDaEmpresa(cnpj));
        RespondeJson(res, Envelope(true));
    });

    json("/api/cadastrarPlano", [this](const JsonFalso& d, httplib::Response& res) {
        // Kept only for the test to read. The plan served to clients does not change; that one is
        // set by DefinePlano.
        vEstado->PlanosCadastrados.push_back(d);
        RespondeJson(res, Envelope(true));
    });

    json("/api/registrarBackup", [this](const JsonFalso& d, httplib::Response& res) {
        const auto it = vEstado->Empresas.find(TextoDe(d, "cnpj"));
        if (it == vEstado->Empresas.end() || !d.contains("backup") || !d["backup"].is_object())
            return RespondeJson(res, EnvelopeComObjeto(false, {"Empresa não cadastrada."}, nullptr));
        JsonFalso backup = d["backup"];
        // Replaces an id the client may have sent. The answer carries the backup with this number,
        // which registrarRestore later expects as backupId. Whether the file was uploaded is not
        // checked.
        backup["id"] = vEstado->ProximoId++;
        it->second.Backups.push_back(backup);
        RespondeJson(res, EnvelopeComObjeto(true, {}, backup));
    });

    json("/api/registrarLog", [this](const JsonFalso& d, httplib::Response& res) {
        vEstado->Logs.push_back(d);
        RespondeJson(res, EnvelopeComObjeto(true, {}, nullptr));
    });

    json("/api/registrarRestore", [this](const JsonFalso& d, httplib::Response& res) {
        const auto it = vEstado->Empresas.find(TextoDe(d, "cnpj"));
        if (it == vEstado->Empresas.end())
            return RespondeJson(res, EnvelopeComObjeto(false, {"Empresa não cadastrada."}, nullptr));
        JsonFalso backup = nullptr;
        // Reading b["id"] relies on every stored backup having one, which both places that add
        // backups see to. Numbers compare by value, so 3 finds 3.0. With no match backup stays
        // null and the restore is registered all the same.
        for (const auto& b : it->second.Backups)
            if (d.contains("backupId") && b["id"] == d["backupId"]) backup = b;
        JsonFalso restauracao = {{"id", vEstado->ProximoId++}, {"backup", backup},
                                 {"empresa", it->second.Dados}, {"dataInicio", TextoDe(d, "dataInicio")},
                                 {"dataFim", ""}, {"maquina", TextoDe(d, "maquina")},
                                 {"status", TextoDe(d, "status")}};
        vEstado->Restauracoes.push_back(restauracao);
        RespondeJson(res, EnvelopeComObjeto(true, {}, restauracao));
    });

    json("/api/confirmaRestore", [this](const JsonFalso& d, httplib::Response& res) {
        for (auto& r : vEstado->Restauracoes)
            if (d.contains("restauracaoID") && r["id"] == d["restauracaoID"]) {
                // The record is changed in place, so Restauracoes shows the result. The status
                // becomes CONCLUIDO whatever the client sends, and confirming again just
                // overwrites the end date.
                r["dataFim"] = TextoDe(d, "dataFim");
                r["status"] = "CONCLUIDO";
                return RespondeJson(res, EnvelopeComObjeto(true, {}, r));
            }
        RespondeJson(res, EnvelopeComObjeto(false, {"Restauração não encontrada."}, nullptr));
    });

    json("/api/atualizarBackupsCadastrados", [this](const JsonFalso& d, httplib::Response& res) {
        // Reports are added, not merged: a plan reported twice is in the list twice, so a test can
        // follow each change. The route for a single plan adds its whole body to the same list.
        if (d.contains("backups") && d["backups"].is_array())
            for (const auto& b : d["backups"]) vEstado->PlanosReportados.push_back(b);
        RespondeJson(res, Envelope(true));
    });

    json("/api/atualizarBackupCadastrado", [this](const JsonFalso& d, httplib::Response& res) {
        vEstado->PlanosReportados.push_back(d);
        RespondeJson(res, Envelope(true));
    });

    json("/api/arquivoExiste", [this](const JsonFalso& d, httplib::Response& res) {
        const std::string cnpj = TextoDe(d, "cnpj"), nome = TextoDe(d, "nomeArquivo");
        // The radical is tried too, so asking for "copia.zip.001" while "copia.zip" is being
        // joined also gets the merge answer.
        for (const std::string& chave : {cnpj + "/" + nome, cnpj + "/" + Radical(nome)}) {
            const auto merge = vEstado->MergesPendentes.find(chave);
            if (merge == vEstado->MergesPendentes.end()) continue;
            // Every answer uses up one: from 2, the first call leaves 1 and the second removes the
            // entry, so the third goes on to look at the file. A negative count is left as it is.
            if (merge->second > 0 && --merge->second == 0) vEstado->MergesPendentes.erase(merge);
            return RespondeJson(res, Envelope(false, {"Unificação do arquivo em andamento. MERGE."}));
        }
        const auto empresa = vEstado->Empresas.find(cnpj);
        if (empresa == vEstado->Empresas.end())
            return RespondeJson(res, Envelope(false, {"Empresa não cadastrada."}));
        const auto arquivo = vEstado->Procura(empresa->second, nome);
        if (arquivo == empresa->second.Arquivos.end())
            return RespondeJson(res, Envelope(false, {"Arquivo " + nome + " não encontrado."}));
        const std::string md5 = TextoDe(d, "md5");
        // The MD5 is compared only when the client sends one, without regard to case. For a part's
        // name found through its joined file, it is the joined file's MD5 that counts.
        if (!md5.empty() && strcasecmp(md5.c_str(), arquivo->second.Md5.c_str()) != 0)
            return RespondeJson(res, Envelope(false, {"MD5 do arquivo " + nome + " divergente."}));
        RespondeJson(res, Envelope(true));
    });

    json("/api/excluiArquivo", [this](const JsonFalso& d, httplib::Response& res) {
        const std::string nome = TextoDe(d, "nomeArquivo");
        const auto empresa = vEstado->Empresas.find(TextoDe(d, "cnpj"));
        bool excluiu = false;
        if (empresa != vEstado->Empresas.end() && !nome.empty()) {
            auto& backups = empresa->second.Backups;
            const auto antes = backups.size();
            std::erase_if(backups, [&](const JsonFalso& b) { return TextoDe(b, "nomeArquivo") == nome; });
            // Either half is enough for success: a registration without a file, or a file without
            // a registration. Deleting the same name again finds neither and is refused.
            excluiu = backups.size() != antes;
            const auto arquivo = vEstado->Procura(empresa->second, nome);
            if (arquivo != empresa->second.Arquivos.end()) {
                vEstado->RemoveArquivo(empresa->second, arquivo);
                excluiu = true;
            }
        }
        RespondeJson(res, excluiu ? Envelope(true) : Envelope(false, {"Arquivo " + nome + " não encontrado."}));
    });

    // An unknown company gets the bare refusal envelope, 200 and all.
    json("/api/listaBackups", [this](const JsonFalso& d, httplib::Response& res) {
        const auto empresa = vEstado->Empresas.find(TextoDe(d, "cnpj"));
        if (empresa == vEstado->Empresas.end()) {
            JsonFalso recusa = {{"retornoStatus", nullptr},
                                {"retornoValidacao", {{"sucesso", false}, {"mensagens", {"Empresa não cadastrada."}}}}};
            return RespondeJson(res, recusa);
        }
        JsonFalso lista = JsonFalso::array();
        // Without uniqueid all backups are listed. The key is spelled uniqueid in the request but
        // uniqueID in the stored backup, and both are case-sensitive.
        const std::string unico = TextoDe(d, "uniqueid");
        for (const auto& b : empresa->second.Backups)
            if (unico.empty() || TextoDe(b, "uniqueID") == unico) lista.push_back(b);
        RespondeJson(res, JsonFalso{{"backups", lista}});
    });

    // The join reads and writes files: the parts are found under the lock,
    // joined outside it, and the result is stored under it again.
    s.Post(Prefixo + "/api/upload/joint", [this, corpo, invalido](const httplib::Request& req,
                                                                 httplib::Response& res) {
        Registra(req);
        if (AplicaFalha("/api/upload/joint", res)) return;
        const JsonFalso d = corpo(req);
        if (!d.is_object()) return invalido(res);
        const std::string cnpj = TextoDe(d, "cnpj"), nome = TextoDe(d, "nomeArquivo");
        if (!Autoriza(req, res, cnpj)) return;
        std::vector<std::string> partes;
        std::string destino;
        {
            std::lock_guard trava(vEstado->Trava);
            const auto empresa = vEstado->Empresas.find(cnpj);
            if (empresa != vEstado->Empresas.end() && NomeSeguro(nome)) {
                // Parts are taken from 1 up to the first number that is missing or has no content:
                // with .001, .002 and .004 stored, two are joined. The order of the numbers is the
                // order of the bytes in the result.
                for (int n = 1;; ++n) {
                    const auto parte = empresa->second.Arquivos.find(NomeParte(nome, n));
                    if (parte == empresa->second.Arquivos.end() || parte->second.Caminho.empty()) break;
                    partes.push_back(parte->second.Caminho);
                }
                destino = (fs::path(vEstado->Pasta) / PastaDaEmpresa(cnpj) / nome).string();
            }
        }
        // An unknown company or a refused name also ends here, as both leave partes empty. Beyond
        // this point destino is therefore always set.
        if (partes.empty())
            return RespondeJson(res, Envelope(false, {"Partes do arquivo " + nome + " não encontradas."}));
        Md5Incremental md5;
        uint64_t bytes = 0;
        {
            std::ofstream saida(destino, std::ios::binary | std::ios::trunc);
            std::vector<char> bloco(1 << 16);
            for (const auto& parte : partes) {
                std::ifstream entrada(parte, std::ios::binary);
                // The last read is short and reports failure, so gcount decides whether there is
                // still something to write: 70000 bytes come as 65536 and then 4464, and the next
                // read brings 0 and ends the loop.
                while (entrada.read(bloco.data(), static_cast<std::streamsize>(bloco.size())) || entrada.gcount()) {
                    const auto n = static_cast<size_t>(entrada.gcount());
                    saida.write(bloco.data(), static_cast<std::streamsize>(n));
                    md5.Adiciona(bloco.data(), n);
                    bytes += n;
                }
            }
        }
        std::lock_guard trava(vEstado->Trava);
        auto& empresa = vEstado->Empresas[cnpj];
        for (int n = 1; n <= static_cast<int>(partes.size()); ++n) {
            // Looked up again because the lock was free during the copying: an iterator from
            // before could be invalid, and the part may have been deleted meanwhile.
            const auto parte = empresa.Arquivos.find(NomeParte(nome, n));
            if (parte != empresa.Arquivos.end()) vEstado->RemoveArquivo(empresa, parte);
        }
        empresa.Arquivos[nome] = {destino, bytes, md5.Final()};
        // Set under the same lock that stores the joined file, so no arquivoExiste call can see
        // the file before the merge answers are due.
        if (vEstado->RespostasMerge != 0) vEstado->MergesPendentes[cnpj + "/" + nome] = vEstado->RespostasMerge;
        RespondeJson(res, Envelope(true, {"Unificação iniciada."}));
    });

    // The counterpart of json for routes with the CNPJ at the end of the path. Same order and same
    // rule: pTrata runs with Trava held.
    auto get = [&](const std::string& pRota, auto pTrata) {
        s.Get(Prefixo + pRota + "/([^/]+)", [this, pRota, pTrata](const httplib::Request& req,
                                                                    httplib::Response& res) {
            Registra(req);
            if (AplicaFalha(pRota, res)) return;
            const std::string cnpj = req.matches[1];
            if (!Autoriza(req, res, cnpj)) return;
            std::lock_guard trava(vEstado->Trava);
            pTrata(cnpj, res);
        });
    };

    get("/api/planos/buscaPorCnpj", [this](const std::string& cnpj, httplib::Response& res) {
        const auto it = vEstado->Empresas.find(cnpj);
        // A company without a plan and an unknown company get the same answer, 204 without a body,
        // not a refusal envelope.
        if (it == vEstado->Empresas.end() || it->second.Plano.is_null()) {
            res.status = 204;
            return;
        }
        RespondeJson(res, it->second.Plano);
    });

    get("/api/empresas/cnpj", [this](const std::string& cnpj, httplib::Response& res) {
        const auto it = vEstado->Empresas.find(cnpj);
        if (it == vEstado->Empresas.end() || it->second.Dados.empty()) {
            res.status = 204;
            return;
        }
        RespondeJson(res, it->second.Dados);
    });

    s.Get(Prefixo + "/api/upload/verifica_conexao", [this](const httplib::Request& req, httplib::Response& res) {
        Registra(req);
        if (AplicaFalha("/api/upload/verifica_conexao", res)) return;
        res.set_content("OK", "text/plain");
    });

    s.Get(Prefixo + "/api/upload/([^/]+)/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
        Registra(req);
        // The real path holds the CNPJ and the file name, so a fixed name stands for the route
        // when a fault is injected.
        if (AplicaFalha("/api/upload/download", res)) return;
        const std::string cnpj = req.matches[1], nome = req.matches[2];
        bool exige;
        {
            std::lock_guard trava(vEstado->Trava);
            // Copied out so that the lock is free again when Autoriza takes it.
            exige = vEstado->TokenNoUpload;
        }
        if (exige && !Autoriza(req, res, cnpj)) return;
        const std::string caminho = CaminhoArquivo(cnpj, nome);
        std::error_code erro;
        const auto tamanho = caminho.empty() ? 0 : fs::file_size(caminho, erro);
        if (caminho.empty() || erro) {
            res.status = 404;
            return;
        }
        // Shared because the library calls the provider after this handler has returned, and its
        // function type has to be copyable, which a stream is not.
        auto entrada = std::make_shared<std::ifstream>(caminho, std::ios::binary);
        res.set_content_provider(static_cast<size_t>(tamanho), "application/octet-stream",
                                 [entrada](size_t pos, size_t, httplib::DataSink& sink) {
                                     std::vector<char> bloco(1 << 16);
                                     entrada->seekg(static_cast<std::streamoff>(pos));
                                     entrada->read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
                                     const auto n = entrada->gcount();
                                     // A file shorter than the announced size ends the transfer
                                     // with an error here; reporting success without data would
                                     // have the library ask again and again.
                                     if (n <= 0) return false;
                                     return sink.write(bloco.data(), static_cast<size_t>(n));
                                 });
    });

    auto upload = [this](bool pParte) {
        return [this, pParte](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& leitor) {
            const std::string cnpj = req.matches[1];
            bool exige;
            {
                std::lock_guard trava(vEstado->Trava);
                exige = vEstado->TokenNoUpload;
            }
            if (exige && !Autoriza(req, res, cnpj)) {
                // A refused upload is still read to its end, so the client can finish sending and
                // then see the 401. Form data needs the reader's two-callback form, other bodies
                // the simple one.
                if (req.is_multipart_form_data())
                    leitor([](const httplib::MultipartFormData&) { return true; },
                           [](const char*, size_t) { return true; });
                else
                    leitor([](const char*, size_t) { return true; });
                Registra(req);
                return;
            }
            RecebeArquivo(cnpj, pParte, req, res, leitor);
        };
    };
    s.Post(Prefixo + "/api/upload/([^/]+)/partial", upload(true));
    // Without the exclusion /api/upload/joint would match here as well, with "joint" taken for a
    // CNPJ. The $ limits it to exactly that word, so "joint2" would still count as a company.
    s.Post(Prefixo + "/api/upload/(?!joint$)([^/]+)", upload(false));

    // Anything else is recorded too, and not found.
    auto desconhecida = [this](const httplib::Request& req, httplib::Response& res) {
        Registra(req);
        RespondeJson(res, Erro("not_found", "Rota desconhecida."), 404);
    };
    s.Get(".*", desconhecida);
    s.Post(".*", desconhecida);
}

}  // namespace tv::teste
