#include "service/cloud/QVXCloudAPI.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "fakes/ServidorNuvemFalso.h"
#include "data/model/Configuracoes.h"
#include "data/model/Empresa.h"
#include "foundation/Definicoes.h"
#include "foundation/Criptografia.h"
#include "foundation/LogArquivo.h"
#include "foundation/WindowsRegistry.h"
#include "platform/PastaAplicacao.h"
#include "service/cloud/ContaQVXCloud.h"
#include "support/PortaFechada.h"
#include "support/CapturaLog.h"
#include "support/CertificadoTeste.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/ContaAberturas.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"
#include "support/RelogioFalso.h"

namespace tv::cloud {
namespace {

using namespace std::chrono_literals;
using teste::CapturaLog;
using teste::FalhaInjetada;
using teste::GuardaRelogio;
using teste::JsonFalso;
using teste::LinhaLog;
using teste::PortaFechada;
using teste::RequisicaoRegistrada;
using teste::ServidorNuvemFalso;

// The shared log of this test program writes into a folder of its own.
class PastaDoLog : public ::testing::Environment {
public:
    void SetUp() override { DefinePastaAplicacao(vPasta.Caminho()); }

private:
    teste::PastaTemporaria vPasta;
};
[[maybe_unused]] const auto* const Ambiente = ::testing::AddGlobalTestEnvironment(new PastaDoLog);

const std::string Cnpj = "12345678000190";
const std::string Classe = "TQVXCloudAPI";

LinhaLog Debug(std::string pTexto) { return {"DEBUG", Classe, std::move(pTexto)}; }
LinhaLog Erro(std::string pTexto) { return {"ERRO", Classe, std::move(pTexto)}; }

bool Contem(const std::vector<LinhaLog>& pLinhas, const LinhaLog& pLinha) {
    return std::find(pLinhas.begin(), pLinhas.end(), pLinha) != pLinhas.end();
}

std::vector<LinhaLog> Ordenadas(std::vector<LinhaLog> pLinhas) {
    std::sort(pLinhas.begin(), pLinhas.end());
    return pLinhas;
}

std::string TokenDe(const RequisicaoRegistrada& pRequisicao) {
    const std::string cabecalho = pRequisicao.Cabecalho("Authorization");
    return cabecalho.rfind("Bearer ", 0) == 0 ? cabecalho.substr(7) : std::string();
}

// The fake server accepts the OAuth client of the installation defaults.
void AceitaClienteInstalado(ServidorNuvemFalso& pServidor) {
    const TDefinicoes definicoes = TDefinicoes::Le();
    pServidor.DefineCliente(definicoes.Texto(definicao::ClienteOAuthQVXCloud),
                            definicoes.Texto(definicao::SegredoOAuthQVXCloud));
}

// The account's calls go through an authenticating proxy at pPorta (the fake
// server also answers as an HTTP proxy).
void PassaPorProxy(TConfiguracaoQVXCloud& pConta, int pPorta, const std::string& pSenha) {
    pConta.UtilizaProxy = true;
    pConta.EnderecoProxy = "127.0.0.1";
    pConta.PortaProxy = pPorta;
    pConta.AutenticacaoProxy = true;
    pConta.UsuarioProxy = "proxy-user";
    pConta.SenhaProxy = pSenha;
}

class QVXCloudAPITest : public ::testing::Test {
protected:
    QVXCloudAPITest() : relogio(EncodeDateTime(2026, 12, 14, 12, 0, 0, 0)) {
        teste::InstalaChaveCriptografiaPadrao();
        AceitaClienteInstalado(servidor);
        servidor.AdicionaConta("ana", "senha-da-ana");
        servidor.AdicionaEmpresa(Cnpj);
        servidor.DefinePlano(Cnpj, {{"ativo", true}, {"codigoSac", 7}, {"descricao", "10 GB"}, {"id", 3},
                                    {"tamanho", 10240}});
        conta.UrlBase = servidor.Url();
        conta.Usuario = "ana";
        conta.Senha = "senha-da-ana";
        // Limits a loaded machine never reaches (8 MiB replies parsed under
        // the sanitizers, many test processes at once); a server that hangs
        // still ends the call within them. Tests of the limits set short
        // ones of their own.
        TTemposLimiteQVXCloud tempos;
        tempos.Token = tempos.Padrao = tempos.Juncao = tempos.Lista = 30s;
        api.DefineTemposLimite(tempos);
    }

    std::unique_ptr<TBaseResponse> Consulta() {
        TConsultaStatusRequest pedido;
        pedido.cnpj(Cnpj);
        return api.ConsultaAPI(conta, pedido);
    }

    teste::RegistroTeste registro;  // the installation defaults, OAuth client included
    GuardaRelogio relogio;
    ServidorNuvemFalso servidor;
    TConfiguracaoQVXCloud conta;
    TQVXCloudAPI api;
};

TEST_F(QVXCloudAPITest, FirstCallFetchesATokenAndTheNextReusesIt) {
    CapturaLog log;
    auto resposta = Consulta();
    ASSERT_NE(resposta, nullptr);
    EXPECT_TRUE(resposta->retornoValidacao()->sucesso());
    EXPECT_EQ(resposta->retornoStatus()->plano()->tamanho(), 10240);

    const auto tokens = servidor.Requisicoes("/oauth/token");
    ASSERT_EQ(tokens.size(), 1u);
    const auto& clienteId = TWindowsRegistryUtil::get().ReadString(ChaveDefinicoes, "ClienteOAuthQVXCloud");
    EXPECT_EQ(tokens[0].Cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(tokens[0].Corpo, "client=" + std::string("kestrel.vaults%40qvx") +
                                   "&username=ana&password=senha-da-ana&grant_type=password");
    EXPECT_EQ(clienteId, "kestrel.vaults@qvx");
    EXPECT_EQ(tokens[0].Cabecalho("Authorization").rfind("Basic ", 0), 0u);

    auto chamadas = servidor.Requisicoes("/api/consultarStatus");
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].Metodo, "POST");
    EXPECT_EQ(chamadas[0].Corpo, R"({"cnpj":"12345678000190"})");
    EXPECT_EQ(chamadas[0].Cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(servidor.UsuarioDoToken(TokenDe(chamadas[0])), "ana");
    EXPECT_EQ(log.Linhas(Classe),
              Ordenadas({Debug("Token carregado."),
                         Debug("Consultando método: " + servidor.Url() + "/api/consultarStatus"),
                         Debug(R"(Consulta API enviado: {"cnpj":"12345678000190"})")}));

    CapturaLog segunda;
    ASSERT_NE(Consulta(), nullptr);
    EXPECT_EQ(servidor.PedidosDeToken(), 1);
    chamadas = servidor.Requisicoes("/api/consultarStatus");
    ASSERT_EQ(chamadas.size(), 2u);
    EXPECT_EQ(TokenDe(chamadas[1]), TokenDe(chamadas[0]));
    EXPECT_EQ(segunda.Linhas(Classe),
              Ordenadas({Debug("Consultando método: " + servidor.Url() + "/api/consultarStatus"),
                         Debug(R"(Consulta API enviado: {"cnpj":"12345678000190"})")}));
}

TEST_F(QVXCloudAPITest, TokenIsUsedUntilTheEndOfItsLifetimeAndRenewedAfter) {
    servidor.DefineValidadeToken(3600);
    ASSERT_NE(Consulta(), nullptr);
    relogio->AvancaSegundos(3600);
    ASSERT_NE(Consulta(), nullptr);
    EXPECT_EQ(servidor.PedidosDeToken(), 1);
    relogio->AvancaSegundos(1);
    ASSERT_NE(Consulta(), nullptr);
    EXPECT_EQ(servidor.PedidosDeToken(), 2);
    const auto chamadas = servidor.Requisicoes("/api/consultarStatus");
    ASSERT_EQ(chamadas.size(), 3u);
    EXPECT_EQ(TokenDe(chamadas[1]), TokenDe(chamadas[0]));
    EXPECT_NE(TokenDe(chamadas[2]), TokenDe(chamadas[1]));
}

TEST_F(QVXCloudAPITest, TokenLifetimeIsCountedInSteadyTimeNotWallTime) {
    servidor.DefineValidadeToken(3600);
    ASSERT_NE(Consulta(), nullptr);
    // The system time set two hours ahead (or a daylight-saving change)
    // does not end a token that has lived one second.
    relogio->Define(relogio->Agora() + 2.0 / 24);
    relogio->AvancaSegundos(1);
    ASSERT_NE(Consulta(), nullptr);
    EXPECT_EQ(servidor.PedidosDeToken(), 1);
    // Set a day back, it does not stretch the token past its hour either.
    relogio->Define(relogio->Agora() - 1.0);
    relogio->AvancaSegundos(3600);
    ASSERT_NE(Consulta(), nullptr);
    EXPECT_EQ(servidor.PedidosDeToken(), 2);
}

TEST_F(QVXCloudAPITest, ThreadsCrossingAnExpiryRenewTheTokenOnce) {
    servidor.DefineValidadeToken(60);
    ASSERT_NE(Consulta(), nullptr);
    relogio->AvancaSegundos(61);
    std::atomic<int> respostas = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (Consulta()) ++respostas;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(respostas, 8);
    EXPECT_EQ(servidor.PedidosDeToken(), 2);
}

TEST_F(QVXCloudAPITest, EachAccountGetsItsOwnTokenAndNeverAnother) {
    const std::string outroCnpj = "98765432000110";
    servidor.AdicionaConta("ana", "senha-da-ana", {Cnpj});
    servidor.AdicionaConta("bia", "senha-da-bia", {outroCnpj});
    servidor.AdicionaEmpresa(outroCnpj);
    TConfiguracaoQVXCloud contaBia = conta;
    contaBia.Usuario = "bia";
    contaBia.Senha = "senha-da-bia";

    std::atomic<int> falhas = 0;
    auto chama = [&](const TConfiguracaoQVXCloud& pConta, const std::string& pCnpj) {
        for (int i = 0; i < 10; ++i) {
            TConsultaStatusRequest pedido;
            pedido.cnpj(pCnpj);
            const auto resposta = api.ConsultaAPI(pConta, pedido);
            if (!resposta || !resposta->retornoValidacao()->sucesso()) ++falhas;
        }
    };
    std::thread a(chama, std::cref(conta), Cnpj), b(chama, std::cref(contaBia), outroCnpj);
    a.join();
    b.join();
    EXPECT_EQ(falhas, 0);
    EXPECT_EQ(servidor.PedidosDeToken(), 2);
    for (const auto& r : servidor.Requisicoes("/api/consultarStatus"))
        EXPECT_EQ(servidor.UsuarioDoToken(TokenDe(r)), r.Corpo.find(Cnpj) != std::string::npos ? "ana" : "bia");
}

TEST_F(QVXCloudAPITest, RefusedTokenRequestSendsNothingAndIsTriedAgainNextCall) {
    struct Caso {
        std::string Nome;
        std::function<void()> Prepara;
        int Status;
    };
    const std::vector<Caso> casos = {
        {"client credentials", [&] { servidor.DefineCliente("outro.cliente@qvx", "outro"); }, 401},
        {"account password", [&] { conta.Senha = "errada"; }, 400},
    };
    for (const auto& caso : casos) {
        AceitaClienteInstalado(servidor);
        conta.Senha = "senha-da-ana";
        caso.Prepara();
        servidor.LimpaRequisicoes();
        const int antes = servidor.PedidosDeToken();
        CapturaLog log;
        EXPECT_EQ(Consulta(), nullptr) << caso.Nome;
        TListaBackupCadastrado lista;
        EXPECT_FALSE(api.AtualizaBackupsCadastrados(conta, lista)) << caso.Nome;
        EXPECT_EQ(servidor.PedidosDeToken(), antes + 2) << caso.Nome;
        EXPECT_EQ(servidor.Requisicoes().size(), 2u) << caso.Nome;  // the two token requests only
        const auto linha = Erro("Token não carregado. Código HTTP:" + std::to_string(caso.Status));
        EXPECT_EQ(log.Linhas(Classe), Ordenadas({linha, linha})) << caso.Nome;
    }
}

TEST_F(QVXCloudAPITest, NoTokenWithoutTheOAuthClientOrWithoutAnAccessTokenInTheReply) {
    const auto& definicoes = TWindowsRegistryUtil::get();
    const std::string cliente = definicoes.ReadString(ChaveDefinicoes, "ClienteOAuthQVXCloud");
    const std::string segredo = definicoes.ReadString(ChaveDefinicoes, "SegredoOAuthQVXCloud");
    struct Caso {
        std::string Nome;
        std::function<void()> Prepara;
        size_t PedidosDeToken;
        std::string Linha;
    };
    const auto naoConfigurado = [](const std::string& pDefinicao) {
        return "Cliente OAuth do QVX Cloud não configurado. A definição \"" + pDefinicao +
               "\" não está configurada em \"" + CaminhoChaveDefinicoes + "\".";
    };
    const std::vector<Caso> casos = {
        {"empty client id",
         [&] { definicoes.WriteString(ChaveDefinicoes, "ClienteOAuthQVXCloud", ""); }, 0,
         naoConfigurado("ClienteOAuthQVXCloud")},
        {"no client secret",
         [&] { definicoes.DeleteValue(ChaveDefinicoes, "SegredoOAuthQVXCloud"); }, 0,
         naoConfigurado("SegredoOAuthQVXCloud")},
        {"200 without access_token",
         [&] {
             FalhaInjetada semToken = teste::Responde(200, R"({"token_type":"bearer","expires_in":3600})");
             semToken.Vezes = -1;
             servidor.InjetaFalha("/oauth/token", semToken);
         },
         1, "Token não carregado. Código HTTP:200"},
    };
    for (const auto& caso : casos) {
        definicoes.WriteString(ChaveDefinicoes, "ClienteOAuthQVXCloud", cliente);
        definicoes.WriteString(ChaveDefinicoes, "SegredoOAuthQVXCloud", segredo);
        servidor.LimpaFalhas();
        servidor.LimpaRequisicoes();
        caso.Prepara();
        CapturaLog log;
        EXPECT_EQ(Consulta(), nullptr) << caso.Nome;
        EXPECT_EQ(servidor.Requisicoes("/oauth/token").size(), caso.PedidosDeToken) << caso.Nome;
        EXPECT_EQ(servidor.Requisicoes().size(), caso.PedidosDeToken) << caso.Nome;  // no API request
        EXPECT_EQ(log.Linhas(Classe), std::vector<LinhaLog>{Erro(caso.Linha)}) << caso.Nome;
    }
}

TEST_F(QVXCloudAPITest, ExpiredTokenWhoseRenewalIsRefusedGivesNoReplyOncePerCall) {
    servidor.DefineValidadeToken(60);
    ASSERT_NE(Consulta(), nullptr);
    relogio->AvancaSegundos(61);
    conta.Senha = "trocada";
    for (int i = 0; i < 2; ++i) {
        CapturaLog log;
        EXPECT_EQ(Consulta(), nullptr);
        EXPECT_EQ(log.Linhas(Classe), Ordenadas({Erro("Token não carregado. Código HTTP:400")}));
    }
    EXPECT_EQ(servidor.Requisicoes("/api/consultarStatus").size(), 1u);
}

TEST_F(QVXCloudAPITest, TokenTheServerNoLongerAcceptsIsRenewedAndTheCallSentAgain) {
    const std::vector<std::pair<std::string, std::function<void()>>> casos = {
        {"server restarted", [&] { servidor.EsqueceTokens(); }},
        {"token revoked", [&] { servidor.ExpiraTokens(); }},
    };
    servidor.DefineValidadeToken(3600);
    for (const auto& [nome, recusa] : casos) {
        ASSERT_NE(Consulta(), nullptr) << nome;
        const int pedidos = servidor.PedidosDeToken();
        const size_t consultas = servidor.Requisicoes("/api/consultarStatus").size();
        recusa();
        CapturaLog log;
        // Long before the held token would end here, the call that meets the
        // 401 gets a new one and is sent again.
        EXPECT_NE(Consulta(), nullptr) << nome;
        EXPECT_EQ(servidor.PedidosDeToken(), pedidos + 1) << nome;
        EXPECT_EQ(servidor.Requisicoes("/api/consultarStatus").size(), consultas + 2) << nome;
        const auto linhas = log.Linhas(Classe);
        EXPECT_TRUE(Contem(linhas, Debug("Token recusado pelo servidor (Código HTTP:401) em "
                                         "METODO_CONSULTAR_STATUS_API. Renovando o token e repetindo a chamada.")))
            << nome;
        EXPECT_FALSE(Contem(linhas, Erro("Consulta Status API não realizada. Código HTTP:401"))) << nome;
        // The new token serves the next call.
        EXPECT_NE(Consulta(), nullptr) << nome;
        EXPECT_EQ(servidor.PedidosDeToken(), pedidos + 1) << nome;
    }
}

// Every call made with the held token, the Boolean and the GET ones too, is
// sent once more with a new token when the server refuses the held one:
// a log entry or a confirmation is never lost to a server that forgot its
// tokens.
TEST_F(QVXCloudAPITest, EveryCallRefusedForItsHeldTokenIsSentOnceMore) {
    servidor.AdicionaArquivo(Cnpj, "77.qvx", "conteúdo");
    TVerificaArquivoRequest arquivo;
    arquivo.nomearquivo("77.qvx");
    arquivo.cnpj(Cnpj);
    arquivo.md5(servidor.Md5Arquivo(Cnpj, "77.qvx"));
    TRegistroLogRequest registroLog;
    registroLog.cnpj(Cnpj);
    registroLog.log()->tipo("ERRO");
    registroLog.log()->observacao("entrada que não pode se perder");
    TListaBackupCadastrado lista;
    lista.aumentaLimite();
    lista.backups().back() = std::make_unique<TBackupCadastrado>(true, "PLANO-1", Cnpj);
    struct Caso {
        std::string Rota;
        std::function<bool()> Chamada;
    };
    const std::vector<Caso> casos = {
        {"/api/consultarStatus", [&] { return Consulta() != nullptr; }},
        {"/api/registrarLog", [&] { return api.RegistrarLog(conta, registroLog) != nullptr; }},
        {"/api/arquivoExiste",
         [&] {
             const auto r = api.ValidaArquivoBackup(conta, arquivo);
             return r && r->retornoValidacao()->sucesso();
         }},
        {"/api/planos/buscaPorCnpj/" + Cnpj, [&] { return api.BuscaPlanoPorCnpj(conta, Cnpj) != nullptr; }},
        {"/api/atualizarBackupsCadastrados", [&] { return api.AtualizaBackupsCadastrados(conta, lista); }},
    };
    for (const auto& caso : casos) {
        ASSERT_NE(Consulta(), nullptr);  // a token is held
        servidor.EsqueceTokens();
        servidor.LimpaRequisicoes();
        EXPECT_TRUE(caso.Chamada()) << caso.Rota;
        EXPECT_EQ(servidor.Requisicoes(caso.Rota).size(), 2u) << caso.Rota;
        EXPECT_EQ(servidor.Requisicoes("/oauth/token").size(), 1u) << caso.Rota;
    }
    const auto logs = servidor.Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["log"]["observacao"], "entrada que não pode se perder");
}

// Only one more sending, and none for a token obtained for the call itself:
// a server that refuses every token is not asked in a loop.
TEST_F(QVXCloudAPITest, ARefusalOfANewTokenEndsTheCall) {
    struct Caso {
        std::string Nome;
        bool TokenGuardado;
        size_t Envios;
        size_t PedidosDeToken;
    };
    const std::vector<Caso> casos = {
        {"held token refused, the new one too", true, 2, 1},
        {"token obtained for the call refused", false, 1, 1},
    };
    for (const auto& caso : casos) {
        TQVXCloudAPI nova;
        if (caso.TokenGuardado) {
            TConsultaStatusRequest pedido;
            ASSERT_NE(nova.ConsultaAPI(conta, pedido), nullptr) << caso.Nome;
        }
        servidor.LimpaRequisicoes();
        servidor.InjetaFalha("/api/consultarStatus", teste::Vezes(teste::Responde(401), -1));
        CapturaLog log;
        TConsultaStatusRequest pedido;
        EXPECT_EQ(nova.ConsultaAPI(conta, pedido), nullptr) << caso.Nome;
        EXPECT_EQ(servidor.Requisicoes("/api/consultarStatus").size(), caso.Envios) << caso.Nome;
        EXPECT_EQ(servidor.Requisicoes("/oauth/token").size(), caso.PedidosDeToken) << caso.Nome;
        const auto linhas = log.Linhas(Classe);
        EXPECT_EQ(std::count(linhas.begin(), linhas.end(), Erro("Consulta Status API não realizada. Código HTTP:401")),
                  1)
            << caso.Nome;
        servidor.LimpaFalhas();
        // The refused token went: the next call asks for a new one.
        EXPECT_NE(nova.ConsultaAPI(conta, pedido), nullptr) << caso.Nome;
        EXPECT_EQ(servidor.Requisicoes("/oauth/token").size(), caso.PedidosDeToken + 1) << caso.Nome;
    }
}

// The MD5 confirmation that gets no reply says so in its own words, not in
// the registration's.
TEST_F(QVXCloudAPITest, TheConfirmationHasItsOwnNoReplyText) {
    TVerificaArquivoRequest arquivo;
    arquivo.nomearquivo("77.qvx");
    arquivo.cnpj(Cnpj);
    ASSERT_NE(Consulta(), nullptr);
    servidor.InjetaFalha("/api/arquivoExiste", teste::Responde(404));
    CapturaLog log;
    EXPECT_EQ(api.ValidaArquivoBackup(conta, arquivo), nullptr);
    const auto linhas = log.Linhas(Classe);
    EXPECT_TRUE(Contem(linhas, Erro("Validação de arquivo não realizada. Código HTTP:404")));
    EXPECT_FALSE(Contem(linhas, Erro("Registro de backup não realizado. Código HTTP:404")));
}

TEST_F(QVXCloudAPITest, MissingAddressOrAccountSendsNoRequestAtAll) {
    const std::vector<std::function<void(TConfiguracaoQVXCloud&)>> faltas = {
        [](TConfiguracaoQVXCloud& c) { c.UrlBase.clear(); },
        [](TConfiguracaoQVXCloud& c) { c.Usuario.clear(); },
        [](TConfiguracaoQVXCloud& c) { c.Senha.clear(); },
    };
    for (const auto& falta : faltas) {
        TConfiguracaoQVXCloud incompleta = conta;
        falta(incompleta);
        CapturaLog log;
        TConsultaStatusRequest pedido;
        EXPECT_EQ(api.ConsultaAPI(incompleta, pedido), nullptr);
        EXPECT_FALSE(api.AtualizaBackupCadastrado(incompleta, TBackupCadastrado()));
        const auto linha = Erro("URL, usuário ou senha da API não informada.");
        EXPECT_EQ(log.Linhas(Classe), Ordenadas({linha, linha}));
    }
    EXPECT_TRUE(servidor.Requisicoes().empty());
}

// What one call gave: the reply (or its absence), or the raised text.
struct Desfecho {
    bool Resposta = false;
    std::optional<std::string> Levantado;
};

Desfecho Executa(const std::function<bool()>& pChamada) {
    Desfecho d;
    try {
        d.Resposta = pChamada();
    } catch (const Exception& e) {
        d.Levantado = e.what();
    }
    return d;
}

TEST_F(QVXCloudAPITest, EachStatusAndBodyGivesItsOwnOutcome) {
    const std::string url = servidor.Url();
    const std::string erro500 = R"({"error":"Banco indisponível","error_description":"x"})";
    const std::string html = "<html><body>Bad Gateway</body></html>";
    const std::string rotulo = "Falha no método: METODO_CONSULTAR_STATUS_API. Motivo:";
    struct Caso {
        std::string Nome;
        FalhaInjetada Falha;
        bool Resposta;
        std::optional<std::string> Levantado;
        std::vector<LinhaLog> Linhas;  // besides the two lines of a sent request
    };
    // A reply the server sent is its answer, with its status: never missing
    // connectivity, whatever its body.
    const auto respondeu = [](const std::string& pStatus) {
        return "O servidor respondeu " + pStatus + ", sem mensagem de erro legível.";
    };
    const std::vector<Caso> casos = {
        {"200", {}, true, std::nullopt, {}},
        {"404", teste::Responde(404, R"({"error":"not_found"})"), false, std::nullopt,
         {Erro("Consulta Status API não realizada. Código HTTP:404")}},
        {"500 with a JSON error", teste::Responde(500, erro500), false, "Falha ao consultar API: Banco indisponível",
         {Erro(rotulo + "\rHTTP/1.1 500 Internal Server Error\rJSON:[" + erro500 + "]"),
          Erro(rotulo + "\rBanco indisponível")}},
        {"502 with an HTML page", teste::Responde(502, html, "text/html"), false,
         "Falha ao consultar API: " + respondeu("HTTP/1.1 502 Bad Gateway"),
         {Erro(rotulo + "\rHTTP/1.1 502 Bad Gateway\rJSON:[]"),
          Erro(rotulo + "\r" + respondeu("HTTP/1.1 502 Bad Gateway"))}},
        {"500 with an HTML page", teste::Responde(500, html, "text/html"), false,
         "Falha ao consultar API: " + respondeu("HTTP/1.1 500 Internal Server Error"),
         {Erro(rotulo + "\rHTTP/1.1 500 Internal Server Error\rJSON:[]"),
          Erro(rotulo + "\r" + respondeu("HTTP/1.1 500 Internal Server Error"))}},
        {"503 with a JSON object but no error", teste::Responde(503, R"({"status":"down"})"), false,
         "Falha ao consultar API: " + respondeu("HTTP/1.1 503 Service Unavailable"),
         {Erro(rotulo + "\rHTTP/1.1 503 Service Unavailable\rJSON:[{\"status\":\"down\"}]"),
          Erro(rotulo + "\r" + respondeu("HTTP/1.1 503 Service Unavailable"))}},
        {"200 with an empty body", teste::Responde(200, ""), false,
         "Falha ao consultar API: " + respondeu("HTTP/1.1 200 OK"),
         {Erro(rotulo + "\rThe input value is not a valid Object\rJSON:[]"),
          Erro(rotulo + "\r" + respondeu("HTTP/1.1 200 OK"))}},
        {"200 with a JSON array", teste::Responde(200, "[1,2]"), false, std::nullopt,
         {Erro(rotulo + "\rThe input value is not a valid Object\rJSON:[[1,2]]"),
          Erro("Falha no tratamento de erros API: Motivo:\rThe input value is not a valid Object\rJSON:[[1,2]]")}},
    };
    ASSERT_NE(Consulta(), nullptr);  // the token is then held: the lines below are the call's own
    for (const auto& caso : casos) {
        servidor.InjetaFalha("/api/consultarStatus", caso.Falha);
        CapturaLog log;
        const auto d = Executa([&] { return Consulta() != nullptr; });
        EXPECT_EQ(d.Resposta, caso.Resposta) << caso.Nome;
        EXPECT_EQ(d.Levantado, caso.Levantado) << caso.Nome;
        auto esperadas = caso.Linhas;
        esperadas.push_back(Debug("Consultando método: " + url + "/api/consultarStatus"));
        esperadas.push_back(Debug(R"(Consulta API enviado: {"cnpj":"12345678000190"})"));
        EXPECT_EQ(log.Linhas(Classe), Ordenadas(esperadas)) << caso.Nome;
        servidor.LimpaFalhas();
    }
}

TEST_F(QVXCloudAPITest, DroppedRefusedAndSlowConnectionsRaiseTheConnectivityReason) {
    TTemposLimiteQVXCloud curtos;
    curtos.Token = curtos.Padrao = curtos.Juncao = curtos.Lista = 200ms;
    api.DefineTemposLimite(curtos);
    const std::string esperado = "Falha ao consultar API: Verifique a conectividade com a internet.";
    struct Caso {
        std::string Nome;
        std::function<void()> Prepara;
    };
    const std::vector<Caso> casos = {
        {"dropped", [&] { servidor.InjetaFalha("/api/consultarStatus", teste::DerrubaConexao()); }},
        {"slow", [&] { servidor.InjetaFalha("/api/consultarStatus", teste::Atrasa(600ms)); }},
        {"slow token", [&] { servidor.InjetaFalha("/oauth/token", teste::Atrasa(600ms)); }},
        {"refused", [&] { conta.UrlBase = "http://127.0.0.1:" + std::to_string(PortaFechada()); }},
    };
    for (const auto& caso : casos) {
        TQVXCloudAPI nova;  // no token held
        nova.DefineTemposLimite(curtos);
        caso.Prepara();
        CapturaLog log;
        const auto d = Executa([&] {
            TConsultaStatusRequest pedido;
            return nova.ConsultaAPI(conta, pedido) != nullptr;
        });
        EXPECT_EQ(d.Levantado, esperado) << caso.Nome;
        EXPECT_TRUE(Contem(log.Linhas(Classe), Erro("Falha no método: METODO_CONSULTAR_STATUS_API. Motivo:\r"
                                                    "Verifique a conectividade com a internet.")))
            << caso.Nome;
        servidor.LimpaFalhas();
    }
}

TEST_F(QVXCloudAPITest, RepliesNestedTooDeepFailTheCallWithTheirOwnText) {
    // 8 MiB of "[" (over half a gigabyte once parsed, were it read whole),
    // and a reply that nests too deep below a member of a valid object.
    const std::string profundo = "Resposta JSON com mais de 64 níveis de aninhamento.";
    const std::string esperado = "Falha ao consultar API: " + profundo;
    const std::string colchetes(8 * 1024 * 1024, '[');
    const std::string membro = R"({"retornoStatus":null,"extra":)" + std::string(64, '[') + std::string(64, ']') + "}";
    ASSERT_NE(Consulta(), nullptr);  // the token is then held
    for (const std::string& corpo : {colchetes, membro}) {
        servidor.InjetaFalha("/api/consultarStatus", teste::Responde(200, corpo));
        CapturaLog log;
        const auto d = Executa([&] { return Consulta() != nullptr; });
        EXPECT_EQ(d.Levantado, esperado) << corpo.substr(0, 40);
        const std::string rotulo = "Falha no método: METODO_CONSULTAR_STATUS_API. Motivo:\r";
        const auto linhas = log.Linhas(Classe);
        EXPECT_TRUE(Contem(linhas, Erro(rotulo + profundo + "\rJSON:[]")));
        EXPECT_TRUE(Contem(linhas, Erro(rotulo + profundo)));
        servidor.LimpaFalhas();
    }

    // 64 levels are read (unknown members are skipped).
    servidor.InjetaFalha("/api/consultarStatus",
                         teste::Responde(200, R"({"retornoStatus":null,"extra":)" + std::string(63, '[') +
                                                  std::string(63, ']') + "}"));
    EXPECT_NE(Consulta(), nullptr);

    // The list, the token and a call that does not read its reply.
    servidor.InjetaFalha("/api/listaBackups", teste::Responde(200, colchetes));
    TListaBackupsRequest pedido;
    pedido.cnpj(Cnpj);
    EXPECT_EQ(Executa([&] { return api.RetornaListaBackups(conta, pedido) != nullptr; }).Levantado, esperado);
    servidor.InjetaFalha("/api/atualizarBackupsCadastrados", teste::Responde(200, colchetes));
    TListaBackupCadastrado lista;
    EXPECT_TRUE(api.AtualizaBackupsCadastrados(conta, lista));
    TQVXCloudAPI nova;  // no token held
    servidor.InjetaFalha("/oauth/token", teste::Responde(200, colchetes));
    servidor.LimpaRequisicoes();
    EXPECT_EQ(Executa([&] {
                  TConsultaStatusRequest dados;
                  return nova.ConsultaAPI(conta, dados) != nullptr;
              }).Levantado,
              esperado);
    EXPECT_TRUE(servidor.Requisicoes("/api/consultarStatus").empty());
}

TEST_F(QVXCloudAPITest, TokenRequestFailingWithAServerErrorTakesTheFailurePath) {
    servidor.InjetaFalha("/oauth/token", teste::Responde(503, R"({"error":"Manutenção programada"})"));
    const auto d = Executa([&] { return Consulta() != nullptr; });
    EXPECT_EQ(d.Levantado, "Falha ao consultar API: Manutenção programada");
    EXPECT_TRUE(servidor.Requisicoes("/api/consultarStatus").empty());
}

TEST_F(QVXCloudAPITest, BooleanCallsAnswerWithoutReadingTheBody) {
    struct Caso {
        FalhaInjetada Falha;
        bool Resposta;
        std::optional<std::string> Levantado;
    };
    const std::vector<Caso> casos = {
        {teste::Responde(200, R"({"retornoValidacao":{"sucesso":false,"mensagens":["recusado"]}})"), true, std::nullopt},
        {teste::Responde(200, "[]"), true, std::nullopt},
        {teste::Responde(404, ""), false, std::nullopt},
        {teste::Responde(500, R"({"error":"falhou"})"), false, "Falha ao consultar API: falhou"},
        {teste::Responde(500, "[]"), false, std::nullopt},
    };
    for (const auto& caso : casos) {
        servidor.InjetaFalha("/api/atualizarBackupsCadastrados", caso.Falha);
        TListaBackupCadastrado lista;
        lista.aumentaLimite();
        lista.backups().back() = std::make_unique<TBackupCadastrado>(true, "PLANO-1", Cnpj);
        const auto d = Executa([&] { return api.AtualizaBackupsCadastrados(conta, lista); });
        EXPECT_EQ(d.Resposta, caso.Resposta) << caso.Falha.Corpo;
        EXPECT_EQ(d.Levantado, caso.Levantado) << caso.Falha.Corpo;
    }
    servidor.LimpaFalhas();
    TListaBackupCadastrado lista;
    lista.aumentaLimite();
    lista.backups().back() = std::make_unique<TBackupCadastrado>(true, "PLANO-1", Cnpj);
    EXPECT_TRUE(api.AtualizaBackupsCadastrados(conta, lista));
    ASSERT_EQ(servidor.PlanosReportados().size(), 1u);
    EXPECT_EQ(servidor.PlanosReportados()[0]["uniqueID"], "PLANO-1");
}

TEST_F(QVXCloudAPITest, LookupsByCnpjUseOnePathSegmentAndTreat204AsNone) {
    auto plano = api.BuscaPlanoPorCnpj(conta, Cnpj);
    ASSERT_NE(plano, nullptr);
    EXPECT_EQ(plano->id(), 3);
    EXPECT_EQ(api.BuscaEmpresaPorCNPJ(conta, Cnpj)->cnpj(), Cnpj);

    servidor.DefinePlano(Cnpj, nullptr);
    CapturaLog log;
    EXPECT_EQ(api.BuscaPlanoPorCnpj(conta, Cnpj), nullptr);
    EXPECT_EQ(api.BuscaEmpresaPorCNPJ(conta, "11111111000111"), nullptr);
    const std::string url = servidor.Url();
    EXPECT_EQ(log.Linhas(Classe),
              Ordenadas({Debug("Consultando método: " + url + "/api/planos/buscaPorCnpj/" + Cnpj),
                         Debug("Buscando plano, cnpj: " + Cnpj),
                         Debug("Consultando método: " + url + "/api/empresas/cnpj/11111111000111"),
                         Debug("Buscando empresa CNPJ: 11111111000111")}));

    CapturaLog log404;
    servidor.InjetaFalha("/api/planos/buscaPorCnpj", teste::Responde(404, ""));
    EXPECT_EQ(api.BuscaPlanoPorCnpj(conta, Cnpj), nullptr);
    EXPECT_TRUE(Contem(log404.Linhas(Classe), Erro("Cadastro do plano não localizado. Código HTTP:404")));

    CapturaLog log500;
    servidor.InjetaFalha("/api/planos/buscaPorCnpj", teste::Responde(500, R"({"error":"erro interno"})"));
    const auto d = Executa([&] { return api.BuscaPlanoPorCnpj(conta, Cnpj) != nullptr; });
    EXPECT_EQ(d.Levantado, "Falha ao consultar API: erro interno");
    EXPECT_TRUE(Contem(log500.Linhas(Classe), Erro("Falha no método: METODO_BUSCA_PLANO_POR_CNPJ. Motivo:HTTP/1.1 "
                                                   "500 Internal Server Error\rJSON:[{\"error\":\"erro interno\"}]")));

    api.BuscaEmpresaPorCNPJ(conta, "12.345.678/0001-90 ?#");
    const auto ultima = servidor.Requisicoes().back();
    EXPECT_EQ(ultima.Metodo, "GET");
    EXPECT_EQ(ultima.Alvo, "/api/empresas/cnpj/12.345.678%2F0001-90%20%3F%23");
    EXPECT_TRUE(ultima.Corpo.empty());
}

TEST_F(QVXCloudAPITest, JoinRaisesItsOwnPhraseAlsoForAnUnreadableErrorBody) {
    TVerificaArquivoRequest pedido;
    pedido.nomearquivo("77");
    pedido.cnpj(Cnpj);
    pedido.thread(true);
    struct Caso {
        FalhaInjetada Falha;
        std::string Levantado;
    };
    const std::vector<Caso> casos = {
        {teste::Responde(500, R"(["a"])"), "Falha ao unificar arquivo: HTTP/1.1 500 Internal Server Error"},
        {teste::Responde(200, R"(["a"])"), "Falha ao unificar arquivo: The input value is not a valid Object"},
        {teste::Responde(500, R"({"error":"disco cheio"})"), "Falha ao unificar arquivo: disco cheio"},
    };
    for (const auto& caso : casos) {
        servidor.InjetaFalha("/api/upload/joint", caso.Falha);
        CapturaLog log;
        const auto d = Executa([&] { return api.JuntaArquivoBackup(conta, pedido) != nullptr; });
        EXPECT_EQ(d.Levantado, caso.Levantado);
        EXPECT_TRUE(Contem(log.Linhas(Classe), Debug(R"(Arquivo para unificação enviado: {"nomeArquivo":"77",)"
                                                     R"("cnpj":")" + Cnpj + R"(","md5":"","thread":true})")));
    }
}

TEST_F(QVXCloudAPITest, JoinAndListWaitLongerThanTheOtherCalls) {
    ASSERT_NE(Consulta(), nullptr);  // the token is then held, taken within the fixture's limits
    TTemposLimiteQVXCloud tempos;
    tempos.Token = 2s;
    tempos.Padrao = 150ms;
    tempos.Juncao = tempos.Lista = 30s;
    api.DefineTemposLimite(tempos);
    for (const char* rota : {"/api/upload/joint", "/api/listaBackups", "/api/arquivoExiste"})
        servidor.InjetaFalha(rota, teste::Atrasa(400ms));

    servidor.AdicionaArquivo(Cnpj, "77.001", "parte");
    TVerificaArquivoRequest juncao;
    juncao.nomearquivo("77");
    juncao.cnpj(Cnpj);
    EXPECT_NE(api.JuntaArquivoBackup(conta, juncao), nullptr);
    TListaBackupsRequest lista;
    lista.cnpj(Cnpj);
    EXPECT_NE(api.RetornaListaBackups(conta, lista), nullptr);
    EXPECT_THROW(api.ValidaArquivoBackup(conta, juncao), Exception);
}

TEST_F(QVXCloudAPITest, ListReplyThatIsNotAListFailsWithTheServersFirstMessage) {
    servidor.AdicionaBackup(Cnpj, {{"nomeArquivo", "1.qvx"}, {"uniqueID", "A"}, {"data", "2026-12-01 10:00:00"}});
    servidor.AdicionaBackup(Cnpj, {{"nomeArquivo", "2.qvx"}, {"uniqueID", "B"}, {"data", "2026-12-02 10:00:00"}});
    TListaBackupsRequest pedido;
    pedido.cnpj(Cnpj);
    auto lista = api.RetornaListaBackups(conta, pedido);
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->backups().size(), 2u);
    EXPECT_EQ(lista->backups()[1]->nomeArquivo(), "2.qvx");
    pedido.uniqueid("A");
    EXPECT_EQ(api.RetornaListaBackups(conta, pedido)->backups().size(), 1u);

    // An unknown company: the server answers 200 with a bare refusal envelope.
    const std::string envelope =
        R"({"retornoStatus":null,"retornoValidacao":{"sucesso":false,"mensagens":["Empresa não cadastrada."]}})";
    const std::string rotulo = "Falha no método: METODO_LISTA_BACKUPS. Motivo:\r";
    {
        TListaBackupsRequest desconhecida;
        desconhecida.cnpj("99999999000199");
        CapturaLog log;
        const auto d = Executa([&] { return api.RetornaListaBackups(conta, desconhecida) != nullptr; });
        EXPECT_EQ(d.Levantado, "Falha ao consultar API: Empresa não cadastrada.");
        const auto linhas = log.Linhas(Classe);
        EXPECT_TRUE(Contem(linhas, Erro(rotulo + "Empresa não cadastrada.\rJSON:[" + envelope + "]")));
        EXPECT_TRUE(Contem(linhas, Erro(rotulo + "Empresa não cadastrada.")));
    }

    struct Caso {
        std::string Corpo;
        std::optional<std::string> Motivo;  // none: a list
    };
    const std::vector<Caso> casos = {
        {R"({"retornoValidacao":{"sucesso":false,"mensagens":["Sem permissão.","outra"]}})",
         "Sem permissão."},
        {R"({"backups":"nenhum","retornoValidacao":{"sucesso":false,"mensagens":["Plano suspenso."]}})",
         "Plano suspenso."},
        {R"({"retornoStatus":null,"retornoValidacao":{"sucesso":false,"mensagens":[]}})", ""},
        {"{}", ""},
        {R"({"backups":[]})", std::nullopt},
        {R"({"backups":null})", std::nullopt},
    };
    for (const auto& caso : casos) {
        servidor.InjetaFalha("/api/listaBackups", teste::Responde(200, caso.Corpo));
        CapturaLog log;
        const auto d = Executa([&] {
            auto lista = api.RetornaListaBackups(conta, pedido);
            return lista && lista->backups().empty();
        });
        EXPECT_EQ(d.Resposta, !caso.Motivo) << caso.Corpo;
        if (!caso.Motivo) continue;
        EXPECT_EQ(d.Levantado, "Falha ao consultar API: " + *caso.Motivo) << caso.Corpo;
        EXPECT_TRUE(Contem(log.Linhas(Classe), Erro(rotulo + *caso.Motivo + "\rJSON:[" + caso.Corpo + "]")))
            << caso.Corpo;
    }
}

TEST_F(QVXCloudAPITest, EveryEndpointPostsItsBodyToItsPath) {
    TRegistroBackupRequest registro;
    registro.cnpj(Cnpj);
    registro.backup()->nomeArquivo("77.qvx");
    auto registrado = api.RegistrarBackup(conta, registro);
    ASSERT_NE(registrado, nullptr);
    EXPECT_GT(registrado->retornoObjeto()->id(), 0);

    TRegistroLogRequest log;
    log.cnpj(Cnpj);
    log.log()->tipo("ERRO");
    EXPECT_TRUE(api.RegistrarLog(conta, log)->retornoValidacao()->sucesso());
    EXPECT_EQ(api.RegistrarLog(conta, log)->ClassName(), "TBaseResponseBackup");

    TRegistroRestoreRequest restauracao;
    restauracao.cnpj(Cnpj);
    restauracao.backupId(registrado->retornoObjeto()->id());
    auto restaurada = api.RegistrarRestore(conta, restauracao);
    ASSERT_NE(restaurada, nullptr);
    TConfirmaRestoreRequest confirmacao;
    confirmacao.cnpj(Cnpj);
    confirmacao.restauracaoID(restaurada->retornoObjeto()->id());
    EXPECT_EQ(api.ConfirmaRestore(conta, confirmacao)->retornoObjeto()->status(), "CONCLUIDO");

    TEmpresa empresa;
    empresa.cnpj("22222222000122");
    EXPECT_TRUE(api.CadastrarEmpresa(conta, empresa)->retornoValidacao()->sucesso());
    EXPECT_TRUE(api.CadastrarPlano(conta, TPlano())->retornoValidacao()->sucesso());
    EXPECT_TRUE(api.AtualizaBackupCadastrado(conta, TBackupCadastrado(true, "P", Cnpj)));

    servidor.AdicionaArquivo(Cnpj, "77.qvx", "conteúdo");
    TVerificaArquivoRequest arquivo;
    arquivo.nomearquivo("77.qvx");
    arquivo.cnpj(Cnpj);
    arquivo.md5(servidor.Md5Arquivo(Cnpj, "77.qvx"));
    EXPECT_TRUE(api.ValidaArquivoBackup(conta, arquivo)->retornoValidacao()->sucesso());
    EXPECT_TRUE(api.ExcluiArquivoServidor(conta, arquivo)->retornoValidacao()->sucesso());
    EXPECT_FALSE(api.ValidaArquivoBackup(conta, arquivo)->retornoValidacao()->sucesso());

    const std::vector<std::pair<std::string, std::string>> esperadas = {
        {"/api/registrarBackup", registro.ToJsonString()},
        {"/api/registrarLog", log.ToJsonString()},
        {"/api/registrarRestore", restauracao.ToJsonString()},
        {"/api/confirmaRestore", confirmacao.ToJsonString()},
        {"/api/cadastrarEmpresa", empresa.ToJsonString()},
        {"/api/cadastrarPlano", TPlano().ToJsonString()},
        {"/api/atualizarBackupCadastrado", TBackupCadastrado(true, "P", Cnpj).ToJsonString()},
        {"/api/excluiArquivo", arquivo.ToJsonString()},
    };
    for (const auto& [caminho, corpo] : esperadas) {
        const auto requisicoes = servidor.Requisicoes(caminho);
        ASSERT_FALSE(requisicoes.empty()) << caminho;
        EXPECT_EQ(requisicoes[0].Metodo, "POST") << caminho;
        EXPECT_EQ(requisicoes[0].Corpo, corpo) << caminho;
    }
}

TEST_F(QVXCloudAPITest, ProxyIsUsedOnlyWhenTurnedOn) {
    // The fake server also answers as an HTTP proxy (absolute-form requests).
    conta.UrlBase = "http://nuvem.invalid";
    PassaPorProxy(conta, servidor.Porta(), "proxy-senha");
    ASSERT_NE(Consulta(), nullptr);
    const auto chamadas = servidor.Requisicoes("/api/consultarStatus");
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].Caminho, "http://nuvem.invalid/api/consultarStatus");
    EXPECT_EQ(chamadas[0].Cabecalho("Proxy-Authorization"), "Basic cHJveHktdXNlcjpwcm94eS1zZW5oYQ==");

    // Off: none, whatever the other settings and the environment say.
    ServidorNuvemFalso proxy;
    ::setenv("http_proxy", proxy.Url().c_str(), 1);
    ::setenv("HTTP_PROXY", proxy.Url().c_str(), 1);
    conta.UtilizaProxy = false;
    conta.EnderecoProxy = "127.0.0.1";
    conta.PortaProxy = proxy.Porta();
    TQVXCloudAPI nova;
    TConsultaStatusRequest pedido;
    EXPECT_THROW(nova.ConsultaAPI(conta, pedido), Exception);
    conta.UrlBase = servidor.Url();
    EXPECT_NE(nova.ConsultaAPI(conta, pedido), nullptr);
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    EXPECT_TRUE(proxy.Requisicoes().empty());
}

// A call reads the settings (OAuth client, CA file) once, also when it needs
// a token first.
TEST_F(QVXCloudAPITest, EachCallReadsTheSettingsOnce) {
    teste::ContaAberturas leituras(registro.Caminho());
    ASSERT_NE(Consulta(), nullptr);
    EXPECT_EQ(servidor.PedidosDeToken(), 1);
    EXPECT_EQ(leituras.Aberturas(), 1);
    ASSERT_NE(Consulta(), nullptr);
    EXPECT_EQ(leituras.Aberturas(), 2);
    EXPECT_NE(api.Get_Token(conta), "");
    EXPECT_EQ(leituras.Aberturas(), 3);
}

// The company's cloud password and the proxy password are stored scrambled;
// the account assembled from those records carries them in clear, and what
// reaches the server and the proxy is exactly that clear text.
TEST_F(QVXCloudAPITest, AccountAssembledFromTheStoredRecordsCarriesThePasswordsInClear) {
    const auto cifra = [](const std::string& pTexto) {
        return TCriptografia::get().encriptaString(pTexto, static_cast<int32_t>(pTexto.size()));
    };
    ::tv::TEmpresa empresa;
    empresa.QVXCLOUD_Usuario = "ana";
    empresa.QVXCLOUD_Senha = cifra("senha-da-ana");
    TConfiguracoesRecord configuracoes;
    configuracoes.UsaProxy = true;
    configuracoes.EnderecoProxy = "127.0.0.1";
    configuracoes.PortaProxy = servidor.Porta();
    configuracoes.AutenticacaoProxy = true;
    configuracoes.UsuarioProxy = "proxy-user";
    configuracoes.SenhaProxy = cifra("proxy-senha");

    conta = ContaQVXCloud("http://nuvem.invalid", empresa, configuracoes);
    EXPECT_EQ(conta.Senha, "senha-da-ana");
    EXPECT_EQ(conta.SenhaProxy, "proxy-senha");
    EXPECT_EQ(conta.PortaProxy, servidor.Porta());
    ASSERT_NE(Consulta(), nullptr);
    const auto chamadas = servidor.Requisicoes("/api/consultarStatus");
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].Cabecalho("Proxy-Authorization"), "Basic cHJveHktdXNlcjpwcm94eS1zZW5oYQ==");
    const auto tokens = servidor.Requisicoes("/oauth/token");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_NE(tokens[0].Corpo.find("&password=senha-da-ana&"), std::string::npos);

    // Nothing stored: nothing to decode, and the call says what is missing.
    conta = ContaQVXCloud(servidor.Url(), ::tv::TEmpresa{}, TConfiguracoesRecord{});
    EXPECT_EQ(conta.Senha, "");
    EXPECT_FALSE(conta.UtilizaProxy);
    CapturaLog log;
    EXPECT_EQ(Consulta(), nullptr);
    EXPECT_EQ(log.Linhas(Classe), std::vector<LinhaLog>{Erro("URL, usuário ou senha da API não informada.")});
}

TEST_F(QVXCloudAPITest, NoSecretReachesTheLog) {
    const std::string senhaCripto = "cripto-segredo-123", senhaUpload = "upload-segredo-456";
    servidor.DefineDadosConta(Cnpj, {{"usuarioUpload", "up"}, {"senhaUpload", senhaUpload}});
    PassaPorProxy(conta, servidor.Porta(), "proxy-senha-789");
    servidor.DefineValidadeToken(60);

    CapturaLog log;
    ASSERT_EQ(Consulta()->retornoStatus()->senhaUpload(), senhaUpload);
    TRegistroBackupRequest registro;
    registro.cnpj(Cnpj);
    registro.backup()->senhaCripto(senhaCripto);
    ASSERT_NE(api.RegistrarBackup(conta, registro), nullptr);
    relogio->AvancaSegundos(61);
    // A failure whose reply echoes the secrets; a bad reply on the token request.
    servidor.InjetaFalha("/api/registrarBackup",
                         teste::Responde(500, R"({"error":"x","senhaCripto":")" + senhaCripto + R"(","senhaUpload":")" +
                                   senhaUpload + R"("})"));
    EXPECT_THROW(api.RegistrarBackup(conta, registro), Exception);
    servidor.InjetaFalha("/oauth/token", teste::Responde(500, R"({"access_token":"vazado-1","password":"senha-da-ana"})"));
    relogio->AvancaSegundos(61);
    EXPECT_THROW(Consulta(), Exception);
    servidor.InjetaFalha("/oauth/token", teste::Responde(200, R"(["access_token","vazado-2"])"));
    EXPECT_THROW(Consulta(), Exception);

    const std::string texto = log.Texto();
    std::vector<std::string> segredos = {"senha-da-ana",  "proxy-senha-789", conta.SenhaProxy, senhaCripto,
                                         senhaUpload,     "Kro@6142",        "vazado-1",       "vazado-2"};
    for (const auto& r : servidor.Requisicoes()) {
        if (!TokenDe(r).empty()) segredos.push_back(TokenDe(r));
        if (!r.Cabecalho("Authorization").empty()) segredos.push_back(r.Cabecalho("Authorization"));
        if (!r.Cabecalho("Proxy-Authorization").empty()) segredos.push_back(r.Cabecalho("Proxy-Authorization"));
    }
    for (const auto& segredo : segredos) EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
    EXPECT_NE(texto.find(R"("senhaCripto":"")"), std::string::npos);  // the Sent line, blanked
    // What was sent keeps the secret.
    EXPECT_NE(servidor.Requisicoes("/api/registrarBackup")[0].Corpo.find(senhaCripto), std::string::npos);
}

TEST_F(QVXCloudAPITest, CertificatesAreCheckedAgainstTheSystemStoreOrTheConfiguredAuthorities) {
    teste::PastaTemporaria pasta;
    teste::GeraCertificadoAutoassinado(pasta / "nuvem.pem", pasta / "nuvem.key");
    ServidorNuvemFalso seguro("", pasta / "nuvem.pem", pasta / "nuvem.key");
    AceitaClienteInstalado(seguro);
    seguro.AdicionaConta("ana", "senha-da-ana");
    seguro.AdicionaEmpresa(Cnpj);
    conta.UrlBase = seguro.Url();
    ASSERT_EQ(conta.UrlBase.rfind("https://", 0), 0u);

    CapturaLog log;
    const auto d = Executa([&] { return Consulta() != nullptr; });
    EXPECT_EQ(d.Levantado, "Falha ao consultar API: Verifique a conectividade com a internet.");
    EXPECT_NE(log.Texto().find("certificate"), std::string::npos);
    EXPECT_TRUE(seguro.Requisicoes().empty());

    TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, "ArquivoCAQVXCloud", pasta / "nuvem.pem");
    auto resposta = Consulta();
    ASSERT_NE(resposta, nullptr);
    EXPECT_TRUE(resposta->retornoValidacao()->sucesso());
}

TEST_F(QVXCloudAPITest, OwnTokenRequestReplacesTheHeldToken) {
    ASSERT_NE(Consulta(), nullptr);
    const std::string novo = api.Get_Token(conta);
    EXPECT_EQ(servidor.UsuarioDoToken(novo), "ana");
    ASSERT_NE(Consulta(), nullptr);
    EXPECT_EQ(TokenDe(servidor.Requisicoes("/api/consultarStatus").back()), novo);
    conta.Senha = "errada";
    EXPECT_EQ(api.Get_Token(conta), "");
}

TEST_F(QVXCloudAPITest, ReachabilityProbeAsksTheUploadPath) {
    EXPECT_TRUE(api.VerificaConexao(servidor.Url()));
    EXPECT_EQ(servidor.Requisicoes().back().Caminho, "/api/upload/verifica_conexao");
    servidor.InjetaFalha("/api/upload/verifica_conexao", teste::Responde(503, "fora"));
    EXPECT_FALSE(api.VerificaConexao(servidor.Url()));
    EXPECT_FALSE(api.VerificaConexao("http://127.0.0.1:" + std::to_string(PortaFechada())));
}

}  // namespace
}  // namespace tv::cloud
