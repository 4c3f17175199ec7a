// The SMTP client against the fake SMTP server: delivery over each security
// with the login only after TLS, the message as written, failures with
// their kind and the server's reason, and addresses refused before any
// connection.
#include "platform/ClienteSmtp.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "fakes/ServidorSmtpFalso.h"
#include "fakes/ServidorTcpFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::ServidorSmtpFalso;
using teste::ServidorTcpFalso;
using TSegurancaFalso = ServidorSmtpFalso::TSeguranca;

// The fake servers accept this one login and refuse this one recipient, and the client accounts
// below use the same values. User and password both contain an @, which would be taken for the end
// of the login part if it were put into a URL unescaped.
const std::string Usuario = "avisos@empresa.test";
const std::string Senha = "s3nh@-d0-smtp";
const std::string Recusado = "inexistente@empresa.test";

// A message that is valid as it stands; each test changes just the part it is about. The body
// holds UTF-8 text beyond ASCII.
TMensagemSmtp Mensagem(std::vector<std::string> pDestinatarios = {"ana@empresa.test", "bia@empresa.test"}) {
    TMensagemSmtp mensagem;
    mensagem.Remetente = "backup@empresa.test";
    mensagem.Destinatarios = std::move(pDestinatarios);
    mensagem.Conteudo = "Subject: Teste\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nOlá, ação.\r\n";
    return mensagem;
}

// The failure a send raised; fails the test when it raised none.
EFalhaSmtp FalhaDe(const TServidorSmtp& pServidor, const TMensagemSmtp& pMensagem) {
    // ADD_FAILURE does not leave the function, and FAIL could not be used in one that returns a
    // value. The empty failure at the end lets the caller go on to its own checks. An exception of
    // another type passes through and fails the test.
    try {
        EnviaSmtp(pServidor, pMensagem);
    } catch (const EFalhaSmtp& e) {
        return e;
    }
    ADD_FAILURE() << "no failure";
    return EFalhaSmtp(EFalhaTransporte(""));
}

// The servers are started once and shared by the tests of this suite, so their records of messages
// and logins pile up from test to test. A test must therefore compare with the counts it took
// before sending, and not with fixed numbers.
class ClienteSmtpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (auto seguranca : {TSegurancaFalso::StartTls, TSegurancaFalso::TlsImplicito, TSegurancaFalso::Nenhuma})
            Servidores[seguranca] =
                std::make_unique<ServidorSmtpFalso>(seguranca, Usuario, Senha, std::vector<std::string>{Recusado});
    }
    // Destroys the servers when the suite ends and not during the destruction of static objects at
    // program exit.
    static void TearDownTestSuite() { Servidores.clear(); }

    // The server and the client's security are separate arguments so that a test can pair them
    // wrongly, such as a STARTTLS client with a server that offers none. Without pComCA the
    // account names no CA file, and the server's certificate is not trusted. Servidores.at throws
    // for a server that was not started, where the index operator would add a null entry.
    static TServidorSmtp Conta(TSegurancaFalso pServidor, TSegurancaSmtp pCliente, bool pComCA = true) {
        TServidorSmtp servidor;
        servidor.Host = "127.0.0.1";
        servidor.Porta = Servidores.at(pServidor)->Porta();
        servidor.Seguranca = pCliente;
        servidor.Usuario = Usuario;
        servidor.Senha = Senha;
        if (pComCA) servidor.ArquivoCA = Servidores.at(pServidor)->ArquivoCA();
        servidor.TempoLimite = 10s;
        return servidor;
    }

    static inline std::map<TSegurancaFalso, std::unique_ptr<ServidorSmtpFalso>> Servidores;
};

TEST_F(ClienteSmtpTest, DeliversOverEachSecurityWithTheLoginOnlyAfterTls) {
    struct Caso {
        std::string Nome;
        TSegurancaFalso Servidor;
        TSegurancaSmtp Cliente;
        bool Tls;
    };
    const std::vector<Caso> casos = {
        {"STARTTLS", TSegurancaFalso::StartTls, TSegurancaSmtp::StartTls, true},
        {"implicit TLS", TSegurancaFalso::TlsImplicito, TSegurancaSmtp::TlsImplicito, true},
        {"TLS off", TSegurancaFalso::Nenhuma, TSegurancaSmtp::Nenhuma, false},
    };
    for (const auto& caso : casos) {
        const auto& servidor = *Servidores.at(caso.Servidor);
        const auto antes = servidor.Mensagens().size();
        const auto loginsAntes = servidor.Autenticacoes().size();
        EnviaSmtp(Conta(caso.Servidor, caso.Cliente), Mensagem());
        const auto mensagens = servidor.Mensagens();
        // This has to stop the case before back() is used: with no new message, back() would give
        // one from an earlier case, or be undefined on an empty list.
        ASSERT_EQ(mensagens.size(), antes + 1) << caso.Nome;
        const auto& recebida = mensagens.back();
        EXPECT_EQ(recebida.Remetente, "backup@empresa.test") << caso.Nome;
        EXPECT_EQ(recebida.Destinatarios, (std::vector<std::string>{"ana@empresa.test", "bia@empresa.test"}))
            << caso.Nome;
        EXPECT_EQ(recebida.Tls, caso.Tls) << caso.Nome;
        EXPECT_EQ(recebida.Usuario, Usuario) << caso.Nome;
        const auto logins = servidor.Autenticacoes();
        ASSERT_EQ(logins.size(), loginsAntes + 1) << caso.Nome;
        // With TLS off the login still takes place, and both Tls flags are then expected to be
        // false.
        EXPECT_EQ(logins.back().Tls, caso.Tls) << caso.Nome;
        EXPECT_TRUE(logins.back().Aceita) << caso.Nome;
    }
}

TEST_F(ClienteSmtpTest, TheMessageArrivesAsWrittenWithCrLfLines) {
    TMensagemSmtp mensagem = Mensagem({"ana@empresa.test"});
    // The text mixes bare LF, CRLF and a final lone CR; each must become exactly one CRLF, without
    // doubling those already there. A line with just a dot ends the message in SMTP, so it has to
    // be escaped on the way and restored by the server. "\n.\nfim\r" arrives as
    // "\r\n.\r\nfim\r\n".
    mensagem.Conteudo = "Subject: =?UTF-8?B?w6c=?=\nMIME-Version: 1.0\r\n\r\n<p>Olá</p>\n.linha com ponto\n.\nfim\r";
    EnviaSmtp(Conta(TSegurancaFalso::StartTls, TSegurancaSmtp::StartTls), mensagem);
    EXPECT_EQ(Servidores.at(TSegurancaFalso::StartTls)->Mensagens().back().Conteudo,
              "Subject: =?UTF-8?B?w6c=?=\r\nMIME-Version: 1.0\r\n\r\n<p>Olá</p>\r\n.linha com ponto\r\n.\r\nfim\r\n");
}

TEST_F(ClienteSmtpTest, FailuresCarryTheirKindAndTheServersReason) {
    ServidorTcpFalso mudo(ServidorTcpFalso::TComportamento::ParaDeLer);
    int fechada;
    {
        // This server only lends a port number. Once the scope ends nothing listens there, so a
        // connection is refused.
        ServidorTcpFalso temporario(ServidorTcpFalso::TComportamento::Reinicia);
        fechada = temporario.Porta();
    }
    struct Caso {
        std::string Nome;
        TSegurancaFalso Servidor;  // the one whose records must stay unchanged
        // Changes a fresh account and message for the case, so no change carries over to the next
        // one.
        std::function<void(TServidorSmtp&, TMensagemSmtp&)> Prepara;
        TFalhaTransporte Tipo;
        std::string Resposta;  // the server's reply the failure carries
    };
    const std::vector<Caso> casos = {
        {"certificate not trusted", TSegurancaFalso::StartTls,
         [](TServidorSmtp& s, TMensagemSmtp&) { s.ArquivoCA.clear(); }, TFalhaTransporte::Tls, ""},
        {"implicit TLS, certificate not trusted", TSegurancaFalso::TlsImplicito,
         [](TServidorSmtp& s, TMensagemSmtp&) {
             // Replaces the whole account by one without a CA file, as the last argument is false.
             s = Conta(TSegurancaFalso::TlsImplicito, TSegurancaSmtp::TlsImplicito, false);
         },
         TFalhaTransporte::Tls, ""},
        {"server without STARTTLS", TSegurancaFalso::Nenhuma,
         [](TServidorSmtp& s, TMensagemSmtp&) { s = Conta(TSegurancaFalso::Nenhuma, TSegurancaSmtp::StartTls); },
         TFalhaTransporte::Tls, ""},
        {"wrong password", TSegurancaFalso::StartTls, [](TServidorSmtp& s, TMensagemSmtp&) { s.Senha = "errada"; },
         TFalhaTransporte::RecusaServidor, "535 5.7.8 Authentication credentials invalid"},
        {"no login", TSegurancaFalso::StartTls, [](TServidorSmtp& s, TMensagemSmtp&) { s.Usuario.clear(); },
         TFalhaTransporte::RecusaServidor, "530 5.7.0 Authentication required"},
        {"recipient refused", TSegurancaFalso::StartTls,
         [](TServidorSmtp&, TMensagemSmtp& m) { m.Destinatarios.push_back(Recusado); },
         TFalhaTransporte::RecusaServidor, "550 5.1.1 Mailbox unavailable"},
        {"server down", TSegurancaFalso::StartTls,
         [&](TServidorSmtp& s, TMensagemSmtp&) { s.Porta = fechada; }, TFalhaTransporte::ConexaoRecusada, ""},
        {"server silent", TSegurancaFalso::StartTls,
         [&](TServidorSmtp& s, TMensagemSmtp&) {
             // An SMTP client waits for the server to greet first, so a silent server leaves it
             // waiting until its limit. 300 ms in place of the usual 10 s keeps the case short.
             s.Porta = mudo.Porta();
             s.TempoLimite = 300ms;
         },
         TFalhaTransporte::TempoEsgotado, ""},
    };
    for (const auto& caso : casos) {
        // The default is STARTTLS, and the server with implicit TLS needs its own account. Prepara
        // runs after this choice, so what it sets wins.
        TServidorSmtp conta = Conta(caso.Servidor, TSegurancaSmtp::StartTls);
        if (caso.Servidor == TSegurancaFalso::TlsImplicito)
            conta = Conta(caso.Servidor, TSegurancaSmtp::TlsImplicito);
        TMensagemSmtp mensagem = Mensagem();
        caso.Prepara(conta, mensagem);
        const auto& servidor = *Servidores.at(caso.Servidor);
        const auto mensagensAntes = servidor.Mensagens().size();
        const auto loginsAntes = servidor.Autenticacoes();

        const auto falha = FalhaDe(conta, mensagem);
        EXPECT_EQ(falha.Tipo(), caso.Tipo) << caso.Nome << ": " << falha.what();
        EXPECT_EQ(servidor.Mensagens().size(), mensagensAntes) << caso.Nome;
        const auto logins = servidor.Autenticacoes();
        if (caso.Tipo == TFalhaTransporte::Tls) {
            EXPECT_EQ(logins.size(), loginsAntes.size()) << caso.Nome;  // no login without TLS
        }
        // Starts at the first record this case added, so earlier logins are left out. If the case
        // never reached a login, the loop has nothing to check.
        for (size_t i = loginsAntes.size(); i < logins.size(); ++i) EXPECT_TRUE(logins[i].Tls) << caso.Nome;
        if (!caso.Resposta.empty()) {
            EXPECT_EQ(falha.RespostaServidor(), caso.Resposta) << caso.Nome;
            // The first three characters are the SMTP reply code: "535 5.7.8 ..." gives 535.
            EXPECT_EQ(falha.CodigoResposta(), std::stol(caso.Resposta.substr(0, 3))) << caso.Nome;
            EXPECT_NE(std::string(falha.what()).find("Resposta do servidor: " + caso.Resposta), std::string::npos)
                << caso.Nome << ": " << falha.what();
        }
    }
}

TEST_F(ClienteSmtpTest, AddressesThatCouldAddCommandsAreRefusedBeforeAnyConnection) {
    const auto& servidor = *Servidores.at(TSegurancaFalso::StartTls);
    const auto loginsAntes = servidor.Autenticacoes().size();
    // The first address would end its RCPT TO line and start another for a second mailbox, and the
    // sender would add a SIZE parameter to MAIL FROM. The others are an empty recipient list, an
    // empty recipient, a host with a path and port 0.
    const std::vector<std::function<void(TServidorSmtp&, TMensagemSmtp&)>> casos = {
        [](TServidorSmtp&, TMensagemSmtp& m) { m.Destinatarios = {"ana@empresa.test>\r\nRCPT TO:<x@fora.test"}; },
        [](TServidorSmtp&, TMensagemSmtp& m) { m.Remetente = "backup@empresa.test> SIZE=1"; },
        [](TServidorSmtp&, TMensagemSmtp& m) { m.Destinatarios.clear(); },
        [](TServidorSmtp&, TMensagemSmtp& m) { m.Destinatarios = {""}; },
        [](TServidorSmtp& s, TMensagemSmtp&) { s.Host = "127.0.0.1/outro"; },
        [](TServidorSmtp& s, TMensagemSmtp&) { s.Porta = 0; },
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        TServidorSmtp conta = Conta(TSegurancaFalso::StartTls, TSegurancaSmtp::StartTls);
        TMensagemSmtp mensagem = Mensagem();
        casos[i](conta, mensagem);
        const auto falha = FalhaDe(conta, mensagem);
        EXPECT_EQ(falha.Tipo(), TFalhaTransporte::Outra) << i;
        // 0 is CURLE_OK: the failure comes from the client's own check of the values and not from
        // a transfer that libcurl tried.
        EXPECT_EQ(falha.CodigoCurl(), 0) << i << ": " << falha.what();
    }
    EXPECT_EQ(servidor.Autenticacoes().size(), loginsAntes);
}

}  // namespace
}  // namespace tv
