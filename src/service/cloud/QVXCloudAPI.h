#pragma once
// TQVXCloudAPI: the service's one client of the cloud backup REST service.
// One method per endpoint: each authenticates with an OAuth bearer token,
// sends the JSON text of a request of the cloud model, and reads the reply
// into a reply of the cloud model, owned by the caller.
//
// What a caller sees:
//   200                      the reply object (true for the Boolean calls)
//   204 on the two lookups   null, no log line
//   other status below 500,  null (false), one error line
//   no URL or account,
//   no token
//   transport failure,       EFalhaQVXCloud "<phrase><reason>", the reason
//   time-out, 500 or more,   being the "error" member of the error body; for
//   unreadable reply         a reply without one, the server's answer with its
//                            status ("O servidor respondeu HTTP/1.1 502 Bad
//                            Gateway, sem mensagem de erro legível."); "Verifique
//                            a conectividade com a internet." only when no
//                            reply came
//   the same, but the error  null (false); the join raises its phrase with the
//   body is JSON that is     failure's own text
//   not an object
//
// Each call carries the account and settings it runs under
// (TConfiguracaoQVXCloud), so calls for different companies on different
// threads never mix accounts. Tokens are held per cloud address and user: a
// company's call never goes out with another account's token. A call that
// the server answers 401 to while it carried the held token (the server was
// restarted, or revoked it) drops that token, asks for a new one and is sent
// once more; a 401 to a token obtained for the call itself ends the call
// (the no-reply outcome), the token dropped so the next call asks again. The
// OAuth client id and secret are settings (foundation/Definicoes.h:
// ClienteOAuthQVXCloud and SegredoOAuthQVXCloud; ArquivoCAQVXCloud
// optionally names a CA file), read once per call: a missing one gives no
// token, after an error line naming it.
// No password, token or secret is ever written to the log: the bodies that
// the log shows have senhaCripto and senhaUpload blanked.
//
// The stop. A call whose account carries a stop (TConfiguracaoQVXCloud::
// Parada: the worker's, for every call made on its behalf) is not sent once
// the stop came, and one in flight, its token request included, ends within
// about a second when it comes: the call raises EParadaQVXCloud, with no
// failure line (the stop is no failure of the cloud's). Calls without a
// stop keep their time-outs.
//
// Thread-safe. One lock (the cloud client lock) guards the tokens; a call
// holds it while it finds or renews its token, so two calls never renew the
// same token at once. Sending and reading happen outside the lock.
#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "foundation/Definicoes.h"
#include "platform/ClienteHttp.h"
#include "platform/Excecao.h"
#include "platform/Objeto.h"
#include "platform/Relogio.h"
#include "platform/SinalParada.h"
#include "service/cloud/ModelQVXCloudAPI.h"

namespace tv::cloud {

// The account and settings of one call (what the cloud rules configure),
// every password in clear: the stored, scrambled forms are decoded where the
// account is assembled (ContaQVXCloud.h), never by the client.
struct TConfiguracaoQVXCloud {
    std::string UrlBase;  // every path is appended to it as text
    std::string Usuario;
    std::string Senha;  // plain; never logged
    bool UtilizaProxy = false;
    std::string EnderecoProxy;
    int32_t PortaProxy = 0;
    bool AutenticacaoProxy = false;
    std::string UsuarioProxy;
    std::string SenhaProxy;  // plain; never logged
    // The stop that ends the call (null: none); the caller's, it outlives the call.
    const TSinalParada* Parada = nullptr;
};

// Time-outs of one request. Tests shorten them; the service keeps these.
struct TTemposLimiteQVXCloud {
    std::chrono::milliseconds Token{5000};
    std::chrono::milliseconds Padrao{30000};
    std::chrono::milliseconds Juncao{3600000};
    std::chrono::milliseconds Lista{600000};
};

// A call that failed at the cloud or on the way there: no reply (transport,
// time-out), a status of 500 or more, a reply that cannot be read, or the
// cloud's refusal where a rule raises it. The text is the route's phrase and
// the reason. Failures of this process (the service database, a file) are
// never of this class, so the rules can tell them apart.
class EFalhaQVXCloud : public Exception {
public:
    explicit EFalhaQVXCloud(const std::string& pMensagem, bool pTempoEsgotado = false)
        : Exception(pMensagem), vTempoEsgotado(pTempoEsgotado) {}
    // The call got no answer in its time: the server may still be doing
    // what it was asked (a registration may land after all).
    bool TempoEsgotado() const { return vTempoEsgotado; }

private:
    bool vTempoEsgotado;
};

// A call, or a pause of the cloud rules, ended by the stop of the worker it
// was made for: no reply, and no failure either. Never an EFalhaQVXCloud, so
// what counts or retries the cloud's failures passes it on.
class EParadaQVXCloud : public EParada {
public:
    EParadaQVXCloud() : EParada("Chamada ao QVX Cloud interrompida pela parada do serviço.") {}
};

class TQVXCloudAPI : public TObject {
public:
    // The process's instance: created on first use (once, also when threads
    // ask at once), never freed.
    static TQVXCloudAPI& get();

    // A client of its own (tests); the service uses get().
    TQVXCloudAPI() = default;
    TQVXCloudAPI(const TQVXCloudAPI&) = delete;
    TQVXCloudAPI& operator=(const TQVXCloudAPI&) = delete;

    void DefineTemposLimite(const TTemposLimiteQVXCloud& pTempos);

    std::unique_ptr<TBaseResponse> ConsultaAPI(const TConfiguracaoQVXCloud& pConta,
                                               const TConsultaStatusRequest& pDados);
    std::unique_ptr<TBaseResponse> CadastrarEmpresa(const TConfiguracaoQVXCloud& pConta, const TEmpresa& pEmpresa);
    std::unique_ptr<TBaseResponse> CadastrarPlano(const TConfiguracaoQVXCloud& pConta, const TPlano& pPlano);
    std::unique_ptr<TBaseResponseBackup> RegistrarBackup(const TConfiguracaoQVXCloud& pConta,
                                                         const TRegistroBackupRequest& pRegistro);
    // The reply is read as TBaseResponseBackup and returned as its base.
    std::unique_ptr<TBaseResponse> RegistrarLog(const TConfiguracaoQVXCloud& pConta,
                                                const TRegistroLogRequest& pRegistro);
    std::unique_ptr<TBaseResponseRestore> RegistrarRestore(const TConfiguracaoQVXCloud& pConta,
                                                           const TRegistroRestoreRequest& pRegistro);
    std::unique_ptr<TBaseResponseRestore> ConfirmaRestore(const TConfiguracaoQVXCloud& pConta,
                                                          const TConfirmaRestoreRequest& pRegistro);
    bool AtualizaBackupsCadastrados(const TConfiguracaoQVXCloud& pConta, const TListaBackupCadastrado& pBackups);
    bool AtualizaBackupCadastrado(const TConfiguracaoQVXCloud& pConta, const TBackupCadastrado& pBackupAtivo);
    std::unique_ptr<TBaseResponse> ValidaArquivoBackup(const TConfiguracaoQVXCloud& pConta,
                                                       const TVerificaArquivoRequest& pDados);
    std::unique_ptr<TBaseResponse> ExcluiArquivoServidor(const TConfiguracaoQVXCloud& pConta,
                                                         const TVerificaArquivoRequest& pDados);
    std::unique_ptr<TBaseResponse> JuntaArquivoBackup(const TConfiguracaoQVXCloud& pConta,
                                                      const TVerificaArquivoRequest& pDados);
    // A 200 reply without "backups" is read as an envelope: the call then
    // fails ("Falha ao consultar API: " + its first message).
    std::unique_ptr<TListaBackup> RetornaListaBackups(const TConfiguracaoQVXCloud& pConta,
                                                      const TListaBackupsRequest& pDados);
    std::unique_ptr<TPlano> BuscaPlanoPorCnpj(const TConfiguracaoQVXCloud& pConta, const std::string& pCnpj);
    std::unique_ptr<TEmpresa> BuscaEmpresaPorCNPJ(const TConfiguracaoQVXCloud& pConta, const std::string& pCNPJ);

    // A token request of its own for the account (the held token of that
    // account is replaced when one is obtained); the access token, or "".
    std::string Get_Token(const TConfiguracaoQVXCloud& pConta);

    // True when pURL + "/api/upload/verifica_conexao" answers.
    bool VerificaConexao(const std::string& pURL);

private:
    struct TRota;
    enum class TDesfecho { Resposta, SemResposta };

    // Runs one endpoint call; pLe reads a 200 reply (null: not read). The
    // failure path either raises or answers SemResposta.
    TDesfecho Chama(const TConfiguracaoQVXCloud& pConta, const TRota& pRota, const std::string& pCnpjOuCorpo,
                    const std::function<void(const std::string&)>& pLe);
    // Chama for an endpoint whose 200 reply is read as T; null without one.
    template <class T>
    std::unique_ptr<T> ChamaLendo(const TConfiguracaoQVXCloud& pConta, const TRota& pRota,
                                  const std::string& pCnpjOuCorpo);
    // The request of a call, with its token (renewed when needed) also in
    // pToken and whether it was obtained for this request in pTokenNovo, or
    // none after an error line.
    std::optional<TRequisicaoHttp> PreparaRequisicao(const TConfiguracaoQVXCloud& pConta,
                                                     const std::string& pCaminho, std::string& pToken,
                                                     bool& pTokenNovo);
    // Forgets the account's held token when it is still pToken.
    void DescartaToken(const TConfiguracaoQVXCloud& pConta, const std::string& pToken);
    // The settings of one call; none, after an error line, when the store
    // cannot be read.
    std::optional<TDefinicoes> LeDefinicoes();
    // REQUIRES: vTrava held. The token request; "" when none was obtained
    // (a missing OAuth client is logged, naming the setting).
    std::string PedeToken(const TConfiguracaoQVXCloud& pConta, const TDefinicoes& pDefinicoes);
    // Reads the reason of a failure from its reply text into pMotivo; false
    // when the text is JSON but not an object. pStatus: the status line of
    // the reply that came, none when no reply came.
    bool TrataErroAPI(const std::string& pTextoResposta, const std::optional<std::string>& pStatus,
                      std::string& pMotivo);
    TRequisicaoHttp RequisicaoBase(const TConfiguracaoQVXCloud& pConta, const TDefinicoes& pDefinicoes,
                                   const std::string& pUrl, std::chrono::milliseconds pTempoLimite) const;

    // A cached token and the steady moment it was obtained: its lifetime is
    // counted in steady time, so setting the system clock or a daylight-
    // saving change neither stretches nor cuts it.
    struct TTokenGuardado {
        std::unique_ptr<TToken> Token;
        TInstante Obtido;
    };
    std::mutex vTrava;  // the cloud client lock: guards vTokens and vTempos
    std::map<std::pair<std::string, std::string>, TTokenGuardado> vTokens;  // (UrlBase, Usuario)
    TTemposLimiteQVXCloud vTempos;
};

}  // namespace tv::cloud
