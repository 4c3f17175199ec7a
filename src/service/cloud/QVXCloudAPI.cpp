/*
 * Sends the calls of the cloud backup service over HTTP and turns the replies into objects. Each
 * public call describes itself in a constant TRota and goes through Chama, which gets a request
 * with a bearer token from PreparaRequisicao, sends it, renews a refused token once and turns
 * failures into log lines and exceptions. Tokens are kept per base URL and user; they and the time
 * limits are shared between threads under vTrava. A null or false result means that no usable
 * reply came, while EFalhaQVXCloud carries a reason and EParadaQVXCloud reports the account's
 * stop.
 */
#include "service/cloud/QVXCloudAPI.h"

#include <cmath>
#include <exception>

#include "foundation/Definicoes.h"
#include "foundation/Funcoes.h"
#include "foundation/LogArquivo.h"
#include "platform/AnaliseJson.h"
#include "platform/CodificacaoUrl.h"
#include "platform/Relogio.h"
#include "service/cloud/ContaQVXCloud.h"
#include "service/cloud/OcultaSegredos.h"

namespace tv::cloud {

namespace {

// Used as the reason only when no reply arrived at all; a reply with an empty body is described by
// its status instead.
const std::string SemConectividade = "Verifique a conectividade com a internet.";

// A token request answered with a status of 500 or more: it carries the
// reply's status line and text for the failure lines of the call that
// needed the token.
class EFalhaComResposta : public Exception {
public:
    // The status line becomes what(), so Chama can take both the status and the reply text from
    // the exception.
    EFalhaComResposta(const std::string& pStatus, std::string pTextoResposta)
        : Exception(pStatus), vTextoResposta(std::move(pTextoResposta)) {}
    const std::string& TextoResposta() const { return vTextoResposta; }

private:
    std::string vTextoResposta;
};

// A 200 reply in which the server refuses the call and says why: its text
// is the server's reason, which the failure path raises as it is.
class ERecusaServidor : public Exception {
public:
    using Exception::Exception;
};

// The reply text that the failure lines show and the error-body reader
// reads: the body when it is JSON, else empty (also for one nested too deep
// to read, whose reading fails the call with its own text).
std::string TextoJsonOuVazio(const std::string& pCorpo) {
    try {
        // An HTML error page, for instance, gives an empty text, and TrataErroAPI then builds the
        // reason from the status.
        return json::Analisa(pCorpo).is_discarded() ? std::string() : pCorpo;
    } catch (const EJsonProfundo&) {
        return {};
    }
}

// The status line is the server's own when there is one; with an empty line and status 503 the
// result is "HTTP 503".
std::string DescricaoStatus(const TRespostaHttp& pResposta) {
    return pResposta.LinhaStatus.empty() ? "HTTP " + std::to_string(pResposta.Status) : pResposta.LinhaStatus;
}

// Whether the account's stop ended the call: it came, and the request (or
// its token request) was given up for it.
bool InterrompidaPelaParada(const TConfiguracaoQVXCloud& pConta, const std::exception& pFalha) {
    // Both conditions are needed: a cancelled transfer without a stop is an ordinary failure, and
    // a server error that arrives just as the stop is set is still reported as that error. A null
    // Parada means the account cannot be stopped.
    const auto* transporte = dynamic_cast<const EFalhaTransporte*>(&pFalha);
    return pConta.Parada && pConta.Parada->Parado() && transporte &&
           transporte->Tipo() == TFalhaTransporte::Cancelada;
}

}  // namespace

// The constant part of one call. The members are filled by position in the brace lists below, so a
// new member belongs at the end with a default, or every list has to change. The texts are plain
// pointers and must point to literals or other storage that lasts as long as the route.
struct TQVXCloudAPI::TRota {
    enum TTempo { Padrao, Juncao, Lista };
    const char* Metodo;
    const char* Caminho;       // the CNPJ follows it on the GET routes
    const char* Enviado;       // debug line before sending
    const char* NaoRealizado;  // error line of an unexpected status
    const char* Rotulo;        // the call's name in the failure lines
    const char* Levantado;     // start of the raised text
    TTempo Tempo = Padrao;
    bool MotivoNaMesmaLinha = false;  // the first failure line goes on after "Motivo:"
    bool LevantaSemTexto = false;     // also raises when the error body cannot be read
};

namespace {

const char* const FalhaConsultar = "Falha ao consultar API: ";
const char* const NaoRegistrado = "Registro de backup não realizado. Código HTTP:";

// The reason of a failure whose reply holds no error text of its own: the
// server did answer, and says so with its status.
std::string RespostaSemMotivo(const std::string& pStatus) {
    // With "HTTP 503" this gives "O servidor respondeu HTTP 503, sem mensagem de erro legível."
    return "O servidor respondeu " + pStatus + ", sem mensagem de erro legível.";
}

}  // namespace

TQVXCloudAPI& TQVXCloudAPI::get() {
    // The object is created on the first call and never deleted, so it can still be used while
    // other statics are being destroyed at exit.
    static TQVXCloudAPI* const instancia = new TQVXCloudAPI();
    return *instancia;
}

void TQVXCloudAPI::DefineTemposLimite(const TTemposLimiteQVXCloud& pTempos) {
    // The lock keeps a call from reading the limits while they are half replaced. Requests already
    // prepared keep the limit they were given.
    std::lock_guard trava(vTrava);
    vTempos = pTempos;
}

// Sets what the token request and the API calls have in common. The method starts as POST, and
// Chama changes it for the GET routes.
TRequisicaoHttp TQVXCloudAPI::RequisicaoBase(const TConfiguracaoQVXCloud& pConta, const TDefinicoes& pDefinicoes,
                                             const std::string& pUrl, std::chrono::milliseconds pTempoLimite) const {
    TRequisicaoHttp requisicao;
    requisicao.Metodo = "POST";
    requisicao.Url = pUrl;
    requisicao.TempoLimite = pTempoLimite;
    requisicao.ArquivoCA = pDefinicoes.Texto(definicao::ArquivoCAQVXCloud);
    requisicao.Proxy = ProxyQVXCloud(pConta);
    // The lambda copies the pointer and not pConta, so the signal object must outlive the request.
    // Without a signal Cancelado stays unset.
    if (const TSinalParada* parada = pConta.Parada) requisicao.Cancelado = [parada] { return parada->Parado(); };
    return requisicao;
}

// Asks for a new token and stores it, whatever is already held. The caller must hold vTrava,
// because vTempos and vTokens are used here without locking. Returns empty when the client
// settings are missing or the server gives no token; a status of 500 or more is thrown, so that
// the waiting call can report it.
std::string TQVXCloudAPI::PedeToken(const TConfiguracaoQVXCloud& pConta, const TDefinicoes& pDefinicoes) {
    std::string cliente, segredo;
    try {
        cliente = pDefinicoes.Texto(definicao::ClienteOAuthQVXCloud);
        segredo = pDefinicoes.Texto(definicao::SegredoOAuthQVXCloud);
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, std::string("Cliente OAuth do QVX Cloud não configurado. ") + e.what());
        return {};
    }
    TRequisicaoHttp requisicao = RequisicaoBase(pConta, pDefinicoes, pConta.UrlBase + "/oauth/token", vTempos.Token);
    requisicao.UsuarioBasico = cliente;
    requisicao.SenhaBasica = segredo;
    requisicao.Cabecalhos = {"Content-Type: application/x-www-form-urlencoded", "Accept: application/json"};
    // Each value is encoded on its own, so an "&" or "=" inside a password cannot split the form
    // into other fields.
    requisicao.Corpo = "client=" + CodificaCampoFormulario(cliente) +
                       "&username=" + CodificaCampoFormulario(pConta.Usuario) +
                       "&password=" + CodificaCampoFormulario(pConta.Senha) + "&grant_type=password";
    const TRespostaHttp resposta = ExecutaHttp(requisicao);
    // Thrown rather than logged here, because the failure lines belong to the call that needed the
    // token and carry that call's name.
    if (resposta.Status >= 500) throw EFalhaComResposta(DescricaoStatus(resposta), TextoJsonOuVazio(resposta.Corpo));
    if (resposta.Status == 200) {
        std::unique_ptr<TToken> token;
        // An unreadable token reply is not shown: it may hold the token in
        // some other shape.
        token = TToken::FromJsonString(resposta.Corpo);
        // A 200 reply with an empty access_token is treated like a refusal and ends at the error
        // line below.
        if (!token->access_token().empty()) {
            const auto relogio = RelogioAtual();
            token->DT_Consulta(relogio->Agora());
            // The text is copied first because the next line moves the token object into the map.
            std::string acesso = token->access_token();
            // Replaces an earlier token of the same base URL and user. Two times are kept:
            // DT_Consulta is the clock time, while the Continuo() reading is the one the expiry
            // test uses.
            vTokens[{pConta.UrlBase, pConta.Usuario}] = {std::move(token), relogio->Continuo()};
            return acesso;
        }
    }
    LogArquivo().Erro(this, "Token não carregado. Código HTTP:" + std::to_string(resposta.Status));
    return {};
}

// Turns a failed read into a log line and nullopt, so callers end their call quietly instead of
// raising a settings error.
std::optional<TDefinicoes> TQVXCloudAPI::LeDefinicoes() {
    try {
        return TDefinicoes::Le();
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, std::string("Não foi possível ler as definições do QVX Cloud: ") + e.what());
        return std::nullopt;
    }
}

// Always requests a new token, even when the held one is still valid, and the new one replaces it.
// A token request answered with 500 or more leaves here as an exception, since Chama is not
// involved.
std::string TQVXCloudAPI::Get_Token(const TConfiguracaoQVXCloud& pConta) {
    const auto definicoes = LeDefinicoes();
    if (!definicoes) return {};
    std::lock_guard trava(vTrava);
    return PedeToken(pConta, *definicoes);
}

// Builds a request ready to send, with a held token or a new one. Returns nullopt when the account
// is incomplete, the settings cannot be read or no token was given; each of these has already been
// logged. pTokenNovo tells Chama whether a 401 is worth a second try, and pToken which token to
// discard.
std::optional<TRequisicaoHttp> TQVXCloudAPI::PreparaRequisicao(const TConfiguracaoQVXCloud& pConta,
                                                               const std::string& pCaminho, std::string& pToken,
                                                               bool& pTokenNovo) {
    pTokenNovo = false;
    if (pConta.UrlBase.empty() || pConta.Usuario.empty() || pConta.Senha.empty()) {
        LogArquivo().Erro(this, "URL, usuário ou senha da API não informada.");
        return std::nullopt;
    }
    // One read of the settings serves the call and the token request it may need.
    const auto definicoes = LeDefinicoes();
    if (!definicoes) return std::nullopt;
    // Held during the token request too: other calls wait here and then find the new token,
    // instead of each asking for one.
    std::lock_guard trava(vTrava);
    // A token is still used at the very moment it ends.
    auto valido = [&](const TTokenGuardado& pGuardado) {
        if (!pGuardado.Token || pGuardado.Token->access_token().empty()) return false;
        // With expires_in 3600, a token obtained at 100 s is used up to and including 3700 s. An
        // expires_in of 0 makes the next call renew it unless no time has passed.
        return RelogioAtual()->Continuo() - pGuardado.Obtido <= std::chrono::seconds(pGuardado.Token->expires_in());
    };
    const auto chave = std::make_pair(pConta.UrlBase, pConta.Usuario);
    auto held = vTokens.find(chave);
    std::string acesso;
    if (held != vTokens.end() && valido(held->second)) {
        acesso = held->second.Token->access_token();
    } else {
        acesso = PedeToken(pConta, *definicoes);
        // PedeToken has already logged the reason, so the call ends without another line.
        if (acesso.empty()) return std::nullopt;
        pTokenNovo = true;
        LogArquivo().Debug(this, "Token carregado.");
    }
    pToken = acesso;
    // The default limit is set for every route; Chama replaces it for the join and the list.
    TRequisicaoHttp requisicao = RequisicaoBase(pConta, *definicoes, pConta.UrlBase + pCaminho, vTempos.Padrao);
    LogArquivo().Debug(this, "Consultando método: " + pConta.UrlBase + pCaminho);
    requisicao.Cabecalhos = {"Authorization: Bearer " + acesso, "Content-Type: application/json",
                             "Accept: application/json"};
    return requisicao;
}

// Takes vTrava itself, so it must be called without the lock. Stored entries always hold a token
// object, because PedeToken inserts only after reading one, hence no null test below.
void TQVXCloudAPI::DescartaToken(const TConfiguracaoQVXCloud& pConta, const std::string& pToken) {
    std::lock_guard trava(vTrava);
    const auto held = vTokens.find({pConta.UrlBase, pConta.Usuario});
    // Another call may have renewed it meanwhile: only the refused token goes.
    if (held != vTokens.end() && held->second.Token->access_token() == pToken) vTokens.erase(held);
}

// Finds the reason to show for a failed call. pStatus is empty when no reply came. Returns false
// only when the text is present but cannot be read as an error body; pMotivo is then of no use and
// the caller decides whether to raise.
bool TQVXCloudAPI::TrataErroAPI(const std::string& pTextoResposta, const std::optional<std::string>& pStatus,
                                std::string& pMotivo) {
    if (pTextoResposta.empty()) {
        pMotivo = pStatus ? RespostaSemMotivo(*pStatus) : SemConectividade;
        return true;
    }
    try {
        pMotivo = TErrorResponse::FromJsonString(pTextoResposta)->error();
        // Readable JSON with no "error" text falls back to the status, so the user does not get an
        // empty reason.
        if (pMotivo.empty() && pStatus) pMotivo = RespostaSemMotivo(*pStatus);
        return true;
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, std::string("Falha no tratamento de erros API: Motivo:\r") + e.what() + "\rJSON:[" +
                                    OcultaSegredosJson(pTextoResposta) + "]");
        return false;
    }
}

// Runs one call from start to end. Returns Resposta only for a 200 whose body pLe accepted, or
// that had no reader. Missing tokens and statuses below 500 that are not handled otherwise give
// SemResposta after a log line; transport errors, 500 and above, and unreadable replies go to the
// failure path at the end.
TQVXCloudAPI::TDesfecho TQVXCloudAPI::Chama(const TConfiguracaoQVXCloud& pConta, const TRota& pRota,
                                            const std::string& pCnpjOuCorpo,
                                            const std::function<void(const std::string&)>& pLe) {
    const bool get = std::string(pRota.Metodo) == "GET";
    std::string textoResposta;
    std::optional<std::string> status;  // the status line of the reply that came
    try {
        // A second sending only after the server refused the held token.
        for (int envio = 1;; ++envio) {
            // Tested before each sending, so a stop that comes between the 401 and the repetition
            // prevents the second request.
            if (pConta.Parada && pConta.Parada->Parado()) throw EParadaQVXCloud();
            std::string token;
            bool tokenNovo = false;
            // The CNPJ is encoded as one path segment on GET routes; on POST routes the same
            // argument is the JSON body.
            auto requisicao = PreparaRequisicao(
                pConta, get ? pRota.Caminho + CodificaSegmentoUrl(pCnpjOuCorpo) : pRota.Caminho, token, tokenNovo);
            if (!requisicao) return TDesfecho::SemResposta;
            if (get) {
                requisicao->Metodo = "GET";
                LogArquivo().Debug(this, pRota.Enviado + pCnpjOuCorpo);
            } else {
                requisicao->Corpo = pCnpjOuCorpo;
                // The body may carry passwords, so it is blanked for the log; the request itself
                // keeps the full text.
                LogArquivo().Debug(this, pRota.Enviado + OcultaSegredosJson(pCnpjOuCorpo));
            }
            if (pRota.Tempo != TRota::Padrao) {
                // PreparaRequisicao released the lock when it returned, so it is taken again to
                // read the limits.
                std::lock_guard trava(vTrava);
                requisicao->TempoLimite = pRota.Tempo == TRota::Juncao ? vTempos.Juncao : vTempos.Lista;
            }
            const TRespostaHttp resposta = ExecutaHttp(*requisicao);
            // Status and text are stored before anything can throw, because the failure path below
            // reports from these two variables.
            status = DescricaoStatus(resposta);
            textoResposta = TextoJsonOuVazio(resposta.Corpo);
            if (resposta.Status >= 500) throw Exception(*status);
            if (resposta.Status == 200) {
                // An exception from the reader goes to the failure path even though the status was
                // 200; this is how a refusal inside a list reply becomes a failed call.
                if (pLe) pLe(resposta.Corpo);
                return TDesfecho::Resposta;
            }
            // On a GET, 204 means that nothing was found; that is an ordinary answer and gets no
            // error line.
            if (get && resposta.Status == 204) return TDesfecho::SemResposta;
            if (resposta.Status == 401) {
                // The server no longer takes the token (it was restarted, or
                // revoked it): it goes. A call made with the held token asks
                // for a new one and is sent once more, so nothing it carried
                // is lost; a token obtained just now is not asked for again.
                DescartaToken(pConta, token);
                // The loop runs at most twice: a second 401, or one for a token just obtained,
                // falls through to the error line.
                if (!tokenNovo && envio == 1) {
                    LogArquivo().Debug(this, std::string("Token recusado pelo servidor (Código HTTP:401) em ") +
                                                 pRota.Rotulo + ". Renovando o token e repetindo a chamada.");
                    continue;
                }
            }
            LogArquivo().Erro(this, pRota.NaoRealizado + std::to_string(resposta.Status));
            return TDesfecho::SemResposta;
        }
    } catch (const EParada&) {
        throw;
    } catch (const std::exception& e) {
        // The cancelled transfer is reported as a stop and not as a network failure, so no failure
        // line is written for it.
        if (InterrompidaPelaParada(pConta, e)) throw EParadaQVXCloud();
        // The failed reply was the token's, so its text and status replace those of the call.
        if (const auto* comResposta = dynamic_cast<const EFalhaComResposta*>(&e)) {
            textoResposta = comResposta->TextoResposta();
            status = e.what();
        }
        const std::string rotulo = std::string("Falha no método: ") + pRota.Rotulo + ". Motivo:";
        LogArquivo().Erro(this, rotulo + (pRota.MotivoNaMesmaLinha ? "" : "\r") + e.what() + "\rJSON:[" +
                                    OcultaSegredosJson(textoResposta) + "]");
        std::string motivo;
        // Failures whose own text is the reason: the server's refusal, a
        // reply nested too deep to read.
        const bool recusa =
            dynamic_cast<const ERecusaServidor*>(&e) != nullptr || dynamic_cast<const EJsonProfundo*>(&e) != nullptr;
        if (recusa) motivo = e.what();
        const auto* transporte = dynamic_cast<const EFalhaTransporte*>(&e);
        // Passed on in the exception, so the caller can tell an expired time limit from other
        // failures without reading the text.
        const bool tempoEsgotado = transporte && transporte->Tipo() == TFalhaTransporte::TempoEsgotado;
        // A refusal skips TrataErroAPI, since its text is already the reason. Otherwise a readable
        // error body gives, for example, "Falha ao consultar API: " followed by its "error" text.
        if (recusa || TrataErroAPI(textoResposta, status, motivo)) {
            LogArquivo().Erro(this, rotulo + "\r" + motivo);
            throw EFalhaQVXCloud(pRota.Levantado + motivo, tempoEsgotado);
        }
        // Reached only when the error body could not be read. The join raises with the exception's
        // own text; the other routes return without a reply.
        if (pRota.LevantaSemTexto) throw EFalhaQVXCloud(pRota.Levantado + std::string(e.what()), tempoEsgotado);
        return TDesfecho::SemResposta;
    }
}

// Runs Chama with a reader that parses the body into T. The result stays null when Chama ends
// without a reply, so callers must test it. A body that T cannot read is raised or logged by
// Chama's failure path.
template <class T>
std::unique_ptr<T> TQVXCloudAPI::ChamaLendo(const TConfiguracaoQVXCloud& pConta, const TRota& pRota,
                                            const std::string& pCnpjOuCorpo) {
    std::unique_ptr<T> resposta;
    Chama(pConta, pRota, pCnpjOuCorpo, [&](const std::string& pTexto) { resposta = T::FromJsonString(pTexto); });
    return resposta;
}

std::unique_ptr<TBaseResponse> TQVXCloudAPI::ConsultaAPI(const TConfiguracaoQVXCloud& pConta,
                                                         const TConsultaStatusRequest& pDados) {
    static const TRota rota{"POST", "/api/consultarStatus", "Consulta API enviado: ",
                            "Consulta Status API não realizada. Código HTTP:", "METODO_CONSULTAR_STATUS_API",
                            FalhaConsultar};
    return ChamaLendo<TBaseResponse>(pConta, rota, pDados.ToJsonString());
}

std::unique_ptr<TBaseResponse> TQVXCloudAPI::CadastrarEmpresa(const TConfiguracaoQVXCloud& pConta,
                                                              const TEmpresa& pEmpresa) {
    static const TRota rota{"POST", "/api/cadastrarEmpresa", "Empresa Cadastro: ",
                            "Cadastro de empresa não realizado. Código HTTP:", "METODO_CADASTRAR_EMPRESA",
                            FalhaConsultar};
    return ChamaLendo<TBaseResponse>(pConta, rota, pEmpresa.ToJsonString());
}

std::unique_ptr<TBaseResponse> TQVXCloudAPI::CadastrarPlano(const TConfiguracaoQVXCloud& pConta,
                                                            const TPlano& pPlano) {
    static const TRota rota{"POST", "/api/cadastrarPlano", "Plano enviado: ",
                            "Cadastro do plano não realizado. Código HTTP:", "METODO_CADASTRAR_PLANO",
                            "Falha ao cadastrar plano: "};
    return ChamaLendo<TBaseResponse>(pConta, rota, pPlano.ToJsonString());
}

std::unique_ptr<TBaseResponseBackup> TQVXCloudAPI::RegistrarBackup(const TConfiguracaoQVXCloud& pConta,
                                                                   const TRegistroBackupRequest& pRegistro) {
    static const TRota rota{"POST", "/api/registrarBackup", "Registro Backup enviado: ", NaoRegistrado,
                            "METODO_REGISTRAR_BACKUP", FalhaConsultar};
    return ChamaLendo<TBaseResponseBackup>(pConta, rota, pRegistro.ToJsonString());
}

std::unique_ptr<TBaseResponse> TQVXCloudAPI::RegistrarLog(const TConfiguracaoQVXCloud& pConta,
                                                          const TRegistroLogRequest& pRegistro) {
    static const TRota rota{"POST", "/api/registrarLog", "Registro Log enviado: ",
                            "Registro de log não realizado. Código HTTP:", "METODO_REGISTRAR_LOG", FalhaConsultar};
    return ChamaLendo<TBaseResponseBackup>(pConta, rota, pRegistro.ToJsonString());
}

std::unique_ptr<TBaseResponseRestore> TQVXCloudAPI::RegistrarRestore(const TConfiguracaoQVXCloud& pConta,
                                                                     const TRegistroRestoreRequest& pRegistro) {
    static const TRota rota{"POST", "/api/registrarRestore", "Registro Restore enviado: ", NaoRegistrado,
                            "METODO_REGISTRAR_RESTORE", FalhaConsultar};
    return ChamaLendo<TBaseResponseRestore>(pConta, rota, pRegistro.ToJsonString());
}

std::unique_ptr<TBaseResponseRestore> TQVXCloudAPI::ConfirmaRestore(const TConfiguracaoQVXCloud& pConta,
                                                                    const TConfirmaRestoreRequest& pRegistro) {
    static const TRota rota{"POST", "/api/confirmaRestore", "Confirma Restore enviado: ", NaoRegistrado,
                            "METODO_CONFIRMAR_RESTORE", FalhaConsultar};
    return ChamaLendo<TBaseResponseRestore>(pConta, rota, pRegistro.ToJsonString());
}

bool TQVXCloudAPI::AtualizaBackupsCadastrados(const TConfiguracaoQVXCloud& pConta,
                                              const TListaBackupCadastrado& pBackups) {
    static const TRota rota{"POST", "/api/atualizarBackupsCadastrados", "Atualiza Backups enviado: ",
                            "Registro de backup ativo não atualizado. Código HTTP:",
                            "METODO_ATUALIZAR_BACKUPS_CADASTRADOS", FalhaConsultar};
    // The reply body is not read: a 200 alone counts as success.
    return Chama(pConta, rota, pBackups.ToJsonString(), nullptr) == TDesfecho::Resposta;
}

bool TQVXCloudAPI::AtualizaBackupCadastrado(const TConfiguracaoQVXCloud& pConta,
                                            const TBackupCadastrado& pBackupAtivo) {
    static const TRota rota{"POST", "/api/atualizarBackupCadastrado", "Atualiza Backup Ativo enviado: ",
                            "Registro de backup ativo não atualizado. Código HTTP:",
                            "METODO_ATUALIZAR_BACKUP_CADASTRADO", FalhaConsultar};
    return Chama(pConta, rota, pBackupAtivo.ToJsonString(), nullptr) == TDesfecho::Resposta;
}

std::unique_ptr<TBaseResponse> TQVXCloudAPI::ValidaArquivoBackup(const TConfiguracaoQVXCloud& pConta,
                                                                 const TVerificaArquivoRequest& pDados) {
    static const TRota rota{"POST", "/api/arquivoExiste", "Valida Arquivo enviado: ",
                            "Validação de arquivo não realizada. Código HTTP:", "METODO_ARQUIVO_EXISTE",
                            FalhaConsultar};
    return ChamaLendo<TBaseResponse>(pConta, rota, pDados.ToJsonString());
}

std::unique_ptr<TBaseResponse> TQVXCloudAPI::ExcluiArquivoServidor(const TConfiguracaoQVXCloud& pConta,
                                                                   const TVerificaArquivoRequest& pDados) {
    static const TRota rota{"POST", "/api/excluiArquivo", "Exclui Arquivo enviado: ",
                            "Exclusão de arquivo não realizada. Código HTTP:", "METODO_EXCLUI_ARQUIVO",
                            FalhaConsultar};
    return ChamaLendo<TBaseResponse>(pConta, rota, pDados.ToJsonString());
}

std::unique_ptr<TBaseResponse> TQVXCloudAPI::JuntaArquivoBackup(const TConfiguracaoQVXCloud& pConta,
                                                                const TVerificaArquivoRequest& pDados) {
    // The join has its own time limit, and the last flag makes it raise even when the error body
    // is unreadable. A null result is still possible, for instance after a 404.
    static const TRota rota{"POST", "/api/upload/joint", "Arquivo para unificação enviado: ",
                            "Junção de backup não realizada. Código HTTP:", "Joint", "Falha ao unificar arquivo: ",
                            TRota::Juncao, false, true};
    return ChamaLendo<TBaseResponse>(pConta, rota, pDados.ToJsonString());
}

// Returns the list, or null when no reply came. A refusal sent with status 200 is raised with the
// server's first message.
std::unique_ptr<TListaBackup> TQVXCloudAPI::RetornaListaBackups(const TConfiguracaoQVXCloud& pConta,
                                                                const TListaBackupsRequest& pDados) {
    static const TRota rota{"POST", "/api/listaBackups", "Retorna Lista enviado: ", NaoRegistrado,
                            "METODO_LISTA_BACKUPS", FalhaConsultar, TRota::Lista};
    std::unique_ptr<TListaBackup> resposta;
    Chama(pConta, rota, pDados.ToJsonString(), [&](const std::string& pTexto) {
        // A reply without "backups" is no list, however well it reads as
        // one: the server refused (an unknown company, say) and says why in
        // an envelope.
        const Json lido = json::Analisa(pTexto);
        // Example: {"retornoValidacao":{"mensagens":["X"]}} has no "backups", so it is read as an
        // envelope and ends as "Falha ao consultar API: X".
        if (lido.is_object() && lido.contains("backups")) {
            // A "backups" member that cannot be read as a list is not final: the text gets a
            // second reading as an envelope.
            try {
                resposta = TListaBackup::FromJsonString(pTexto);
                return;
            } catch (const std::exception&) {
            }
        }
        const auto envelope = TBaseResponse::FromJsonString(pTexto);
        const auto* validacao = envelope->retornoValidacao();
        // Thrown inside Chama's reader, so Chama logs and raises it. With no message the reason is
        // empty and only the start of the text remains.
        throw ERecusaServidor(validacao && !validacao->mensagens().empty() ? validacao->mensagens().front() : "");
    });
    return resposta;
}

std::unique_ptr<TPlano> TQVXCloudAPI::BuscaPlanoPorCnpj(const TConfiguracaoQVXCloud& pConta,
                                                        const std::string& pCnpj) {
    // The path ends in "/" because the CNPJ is appended to it. The last flag keeps the first
    // failure line going after "Motivo:".
    static const TRota rota{"GET", "/api/planos/buscaPorCnpj/", "Buscando plano, cnpj: ",
                            "Cadastro do plano não localizado. Código HTTP:", "METODO_BUSCA_PLANO_POR_CNPJ",
                            FalhaConsultar, TRota::Padrao, true};
    return ChamaLendo<TPlano>(pConta, rota, pCnpj);
}

std::unique_ptr<TEmpresa> TQVXCloudAPI::BuscaEmpresaPorCNPJ(const TConfiguracaoQVXCloud& pConta,
                                                            const std::string& pCNPJ) {
    static const TRota rota{"GET", "/api/empresas/cnpj/", "Buscando empresa CNPJ: ",
                            "Cadastro do empresa não localizado. Código HTTP:", "METODO_EMPRESA_CNPJ",
                            FalhaConsultar};
    return ChamaLendo<TEmpresa>(pConta, rota, pCNPJ);
}

// Probes the server without a token, an account or the shared state. An exception counts as no
// connection, so callers get a plain yes or no.
bool TQVXCloudAPI::VerificaConexao(const std::string& pURL) {
    try {
        return TFuncoes::VerificaConectividade(pURL + "/api/upload/verifica_conexao");
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tv::cloud
