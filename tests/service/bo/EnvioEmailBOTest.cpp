// The e-mail notices against a real SMTP server: who receives what, in which
// transaction, over which security, how the message decodes, and what a
// failure leaves behind (log line, counter of unsent mails, UltimoErro).
#include "service/bo/EnvioEmailBO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "data/SessaoBkp.h"
#include "data/dao/EmpresaDAO.h"
#include "fakes/ServidorSmtpFalso.h"
#include "fakes/ServidorTcpFalso.h"
#include "platform/Excecao.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/DadosServico.h"
#include "support/DecodificaEmail.h"
#include "support/RegistroTeste.h"
#include "ApoioEmail.h"

namespace tv {
namespace {

using teste::ServidorSmtpFalso;
using TSegurancaFalso = ServidorSmtpFalso::TSeguranca;

// The login differs from the sender address, so a mix-up of the two shows when the messages are
// compared.
const std::string Usuario = "avisos@empresa.test";
// The tests search the log for this text, so it must be something no ordinary log line would
// contain by chance.
const std::string Senha = "s3nh@-SMTP-9f2";
const std::string Remetente = "backup@empresa.test";
const std::vector<std::string> Avisos = {"ana@empresa.test", "bia@empresa.test"};
// The first address is stored as EmailSuporte and the second as EmailRespCliente. Together they
// receive the second message of each notice.
const std::vector<std::string> Suporte = {"suporte@qvx.test", "resp@cliente.test"};

// The fixture stores a company, its plan, one failed execution and two notice addresses. It sets
// no mail account: a test must call Conta first, since the port is known only once its server
// runs.
class EnvioEmailBOTest : public ::testing::Test {
protected:
    void SetUp() override {
        teste::InstalaChaveCriptografiaPadrao();
        TSessaoBkp::get().RecarregaDados();
        empresa = dados.Empresa("12.345.678/0001-90", [](TEmpresa& e) {
            e.Nome = "Padaria São João";
            e.CodigoQVX = 77;
            e.EmailSuporte = Suporte[0];
            // The blanks around the address must be trimmed before sending, because the tests
            // expect the recipient to equal Suporte[1] exactly.
            e.EmailRespCliente = "  " + Suporte[1] + " ";
        });
        // The plan points to the company and the execution to the plan. The tests pass only the
        // execution, so the client data in the mail has to be found along this chain.
        plano = dados.Plano("/erp/a.fdb", [&](TPlanoBackup& p) {
            p.EmpresaID = empresa;
            p.Descricao = "Banco Ação";
        });
        execucao.ID = dados.Execucao(plano, TStatusExecucao::seErro, TStatusTransferencia::stErro);
        execucao.ID_Backup = plano;
        // The failure text is set only on this object after the row was stored, so the text in the
        // mail comes from the argument.
        execucao.Observacao = "Falha: <gbak> & \"I/O\"";
        execucao.Inicio = EncodeDateTime(2026, 3, 14, 22, 5, 9, 0);
        for (const auto& endereco : Avisos) {
            TEmailNotificacao destinatario;
            destinatario.Nome = endereco.substr(0, 3);
            destinatario.Email = endereco;
            TEmailNotificacaoDAO(&banco.Conexao()).Insere(destinatario, "");
        }
        // A start value of 2 keeps the outcomes apart: 0 means it was reset, 2 that it was left
        // alone, and 3 would mean it was counted up.
        Contador("2");
    }

    void Define(const std::string& pNome, const std::string& pValor) {
        teste::DefineConfiguracao(banco.Conexao(), pNome, pValor);
    }
    // An empty pArquivoCA leaves the test server's certificate without a known authority, so a TLS
    // connection to it must fail.
    void Conta(int pPorta, bool pTls, const std::string& pSenha, const std::string& pArquivoCA) {
        teste::DefineContaSmtp(banco.Conexao(), {pPorta, pTls, Usuario, pSenha, Remetente, pArquivoCA});
    }
    // This is the account that works: the server's own port and authority with the right password.
    // Tests that need a wrong value call the longer overload.
    void Conta(const ServidorSmtpFalso& pServidor, bool pTls) {
        Conta(pServidor.Porta(), pTls, Senha, pServidor.ArquivoCA());
    }

    // MATCHING updates the row of that name if there is one and inserts it otherwise, so repeated
    // calls do not pile up rows. The value is pasted into the SQL and must hold no quote.
    void Contador(const std::string& pValor) {
        banco.Executa("UPDATE OR INSERT INTO CONFIGURACOES (NOMECONFIG, VALOR) VALUES ('EMAILSCOMERRO', '" + pValor +
                      "') MATCHING (NOMECONFIG)");
    }
    std::string Contador() {
        return teste::Valor(banco.Conexao(), "SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'EMAILSCOMERRO'");
    }

    teste::RegistroTeste registro;
    // The factory and the test data are built from the database, so it must be declared before
    // them. Members are destroyed in reverse order, so it also outlives them.
    teste::BancoServico banco;
    teste::FabricaApontada fabrica{banco.Caminho()};
    teste::DadosServico dados{banco.Conexao()};
    int32_t empresa = 0, plano = 0;
    TExecucaoBackup execucao;
};

// One failure notice must give two messages on encrypted connections, with the same body, and set
// the counter back. A success report through the same object then adds two more.
TEST_F(EnvioEmailBOTest, NoticesThenSupportWithStartTlsAndTheLoginOnlyAfterTls) {
    ServidorSmtpFalso servidor(TSegurancaFalso::StartTls, Usuario, Senha);
    Conta(servidor, true);
    teste::CapturaLog log;

    TEnvioEmailBO bo(&banco.Conexao());
    EXPECT_TRUE(bo.EnvioEmailFalhaBackup(execucao));
    EXPECT_EQ(bo.UltimoErro(), "");

    const auto mensagens = servidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 2u) << "one message to the notice list, then one to the support addresses";
    EXPECT_EQ(mensagens[0].Destinatarios, Avisos) << "table order";
    EXPECT_EQ(mensagens[1].Destinatarios, Suporte);
    for (const auto& mensagem : mensagens) {
        EXPECT_TRUE(mensagem.Tls);
        EXPECT_EQ(mensagem.Usuario, Usuario);
        EXPECT_EQ(mensagem.Remetente, Remetente);
    }
    // The loop covers the refused attempts too, so a password offered before encryption would be
    // noticed even if the server had turned it down.
    for (const auto& login : servidor.Autenticacoes()) {
        EXPECT_TRUE(login.Tls) << "no credential before TLS";
        EXPECT_TRUE(login.Aceita);
    }

    const auto avisos = teste::DecodificaEmail(mensagens[0].Conteudo);
    EXPECT_EQ(avisos.Assunto, "Tide Vault: Alerta de Falha");
    EXPECT_EQ(avisos.Tipo, "text/html");
    EXPECT_EQ(avisos.Charset, "utf-8");
    EXPECT_TRUE(avisos.CabecalhosAscii);
    EXPECT_TRUE(avisos.Defeitos.empty()) << avisos.Defeitos.front();
    EXPECT_EQ(avisos.Para, Avisos);
    // Only the address in angle brackets is searched for, which leaves room for a display name
    // before it.
    EXPECT_NE(avisos.De.find("<" + Remetente + ">"), std::string::npos) << avisos.De;
    EXPECT_FALSE(avisos.Data.empty());
    // The pieces show that company, plan and execution all reached the body, with accents intact
    // and markup in the failure text escaped.
    for (const char* trecho : {"Cliente: Padaria São João<br/>Código: 77<br/>CNPJ/CPF: 12.345.678/0001-90"
                               "<br/>IDENTIFICADOR: plano-1",
                               "<h2>Falha: &lt;gbak&gt; &amp; &quot;I/O&quot;</h2>", "Banco Ação",
                               "14/03/2026 22:05:09", "Atenção!"})
        EXPECT_NE(avisos.Corpo.find(trecho), std::string::npos) << trecho;
    const auto suporte = teste::DecodificaEmail(mensagens[1].Conteudo);
    EXPECT_EQ(suporte.Corpo, avisos.Corpo);
    EXPECT_EQ(suporte.Para, Suporte);

    EXPECT_EQ(Contador(), "0") << "the unsent counter starts again after a sent notice";
    // Each expected line is searched for on its own, so neither the order of the lines nor further
    // lines matter.
    const auto linhas = log.Linhas("TEnvioEmailBO");
    for (const teste::LinhaLog& esperada :
         {teste::LinhaLog{"DEBUG", "TEnvioEmailBO", "Preparando Email de falha."},
          teste::LinhaLog{"DEBUG", "TEnvioEmailBO", "Enviando Email: Tide Vault: Alerta de Falha"},
          teste::LinhaLog{"DEBUG", "TEnvioEmailBO", "Emails enviados."},
          teste::LinhaLog{"DEBUG", "TEnvioEmailBO", "Enviando Email a destinatários QVX: Tide Vault: Alerta de Falha"},
          teste::LinhaLog{"DEBUG", "TEnvioEmailBO", "Emails enviados aos destinatários QVX."}})
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), esperada), linhas.end()) << esperada.Texto;
    EXPECT_EQ(log.Texto().find(Senha), std::string::npos);

    // The success report: an accented subject reaches the reader intact
    // through RFC 2047, the headers stay ASCII.
    execucao.Conclusao = EncodeDateTime(2026, 3, 14, 23, 0, 0, 0);
    execucao.Tamanho_Arquivo = 0;
    EXPECT_TRUE(bo.EnvioEmailSucessoBackup(execucao));
    // The server keeps what it has received: two messages of the failure notice plus two of this
    // one make four, and index 2 is the first of the success report.
    ASSERT_EQ(servidor.Mensagens().size(), 4u);
    const auto sucesso = teste::DecodificaEmail(servidor.Mensagens()[2].Conteudo);
    EXPECT_EQ(sucesso.Assunto, "Tide Vault: Conclusão de backup");
    EXPECT_TRUE(sucesso.CabecalhosAscii);
    EXPECT_TRUE(sucesso.Defeitos.empty());
    EXPECT_NE(sucesso.Corpo.find("<td align=\"left\">Nenhum</td>"), std::string::npos);
}

// With TLS switched off in the settings the mail still goes out and the login is accepted over the
// plain connection. The same server then takes the notices about connected users.
TEST_F(EnvioEmailBOTest, WithoutTlsInTheSettingsTheLoginGoesInClear) {
    ServidorSmtpFalso servidor(TSegurancaFalso::Nenhuma, Usuario, Senha);
    Conta(servidor, false);

    TEnvioEmailBO bo(&banco.Conexao());
    // A notification belongs to no plan, so the company is passed by its key and the identifier as
    // plain text.
    EXPECT_TRUE(bo.EnvioEmailNotificacao(empresa, "Espaço < 10%", "id-7"));
    EXPECT_EQ(bo.UltimoErro(), "");
    const auto mensagens = servidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 2u);
    EXPECT_FALSE(mensagens[0].Tls);
    EXPECT_EQ(mensagens[0].Usuario, Usuario);
    // Two messages bring two logins: the notice list and the support addresses are served by
    // separate sessions.
    ASSERT_EQ(servidor.Autenticacoes().size(), 2u);
    EXPECT_TRUE(servidor.Autenticacoes()[0].Aceita);
    const auto email = teste::DecodificaEmail(mensagens[0].Conteudo);
    EXPECT_EQ(email.Assunto, "Tide Vault: Nova Notificação");
    EXPECT_NE(email.Corpo.find("<h1>Espaço &lt; 10%</h1>"), std::string::npos);
    EXPECT_NE(email.Corpo.find("IDENTIFICADOR: id-7"), std::string::npos);

    // Other connections on the plan's database: put off, or cancelled.
    TPlanoBackup planoLido;
    // The plan is filled by hand with just a company and a description, and that is enough for
    // this notice.
    planoLido.EmpresaID = empresa;
    planoLido.Descricao = "Banco Ação";
    // The time decides between the two subjects: "14:30" announces a postponement, an empty one a
    // cancellation. With the two messages from before, the postponement starts at index 2 and the
    // cancellation at index 4.
    EXPECT_TRUE(bo.EnvioEmailUsuariosConectados(planoLido, {"SYSDBA (10.0.0.5)"}, "14:30"));
    EXPECT_TRUE(bo.EnvioEmailUsuariosConectados(planoLido, {"SYSDBA (10.0.0.5)"}, ""));
    ASSERT_EQ(servidor.Mensagens().size(), 6u);
    const auto adiado = teste::DecodificaEmail(servidor.Mensagens()[2].Conteudo);
    EXPECT_EQ(adiado.Assunto, "Tide Vault: Adiamento de backup");
    EXPECT_NE(adiado.Corpo.find("Uma nova tentativa será realizada as 14:30"), std::string::npos);
    EXPECT_NE(adiado.Corpo.find("<tr><td>SYSDBA (10.0.0.5)</td></tr>"), std::string::npos);
    EXPECT_EQ(teste::DecodificaEmail(servidor.Mensagens()[4].Conteudo).Assunto,
              "Tide Vault: Cancelamento de backup agendado");
    EXPECT_EQ(bo.UltimoErro(), "");
}

// A notice a setting holds back opens no connection at all.
TEST_F(EnvioEmailBOTest, ASwitchedOffKeyOpensNoConnection) {
    // The listener counts connections, so even an attempt that was given up before any mail was
    // sent would show.
    teste::ServidorTcpFalso escuta(teste::ServidorTcpFalso::TComportamento::ParaDeLer);
    Conta(escuta.Porta(), true, Senha, "");
    Define("ENVIAEMAILSUCESSO", "0");
    Define("ENVIAEMAILNOTIFICACAO", "0");
    teste::CapturaLog log;

    TEnvioEmailBO bo(&banco.Conexao());
    // A notice held back by its setting returns false but leaves UltimoErro empty. A failed send
    // does the reverse: in SendingFailures the call returns true and the reason is in UltimoErro.
    EXPECT_FALSE(bo.EnvioEmailSucessoBackup(execucao));
    EXPECT_FALSE(bo.EnvioEmailNotificacao(empresa, "texto", ""));
    EXPECT_EQ(escuta.Conexoes(), 0);
    EXPECT_EQ(bo.UltimoErro(), "");
    const auto linhas = log.Linhas("TEnvioEmailBO");
    for (const char* texto : {"Conforme parametrização o envio de sucesso não será enviado.",
                              "Conforme parametrização o envio de notificação não será enviado."})
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), teste::LinhaLog{"INFO", "TEnvioEmailBO", texto}),
                  linhas.end())
            << texto;
}

// What each failure leaves: an Erro line with the reason, the reason in
// UltimoErro, the counter of unsent mails as it was unless the notice list got
// the mail, and nothing sent after a failed send.
TEST_F(EnvioEmailBOTest, SendingFailures) {
    // The server refuses the second support address, so the notice list can succeed while the
    // support message fails.
    ServidorSmtpFalso servidor(TSegurancaFalso::StartTls, Usuario, Senha, {Suporte[1]});
    int fechada;
    {
        // The listener lives only inside this block. It obtains a port that was free and gives it
        // up again, so a later connection to that port finds nobody listening.
        teste::ServidorTcpFalso temporario(teste::ServidorTcpFalso::TComportamento::Reinicia);
        fechada = temporario.Porta();
    }
    const std::string falhaEnvio = "Falha no envio de email [Tide Vault: Alerta de Falha]. Motivo: ";
    struct Caso {
        std::string nome;
        std::function<void()> prepara;
        std::string erro;  // the start of the Erro line (and of UltimoErro; "" for none)
        std::string motivo;  // found in it
        size_t mensagens;    // accepted by the server
        size_t logins;       // attempted
        std::string contador;
    };
    // The login counts tell how far each send got. An unknown certificate stops it before any
    // login, and a refused password stops it after one, with no second attempt for support. A
    // refused support address comes after the notices went out, hence two logins, one message and
    // a counter of 0. The text "onnect" fits the word with a capital or a small first letter.
    const std::vector<Caso> casos = {
        {"servidor fora do ar", [&] { Conta(fechada, true, Senha, servidor.ArquivoCA()); }, falhaEnvio, "onnect", 0,
         0, "2"},
        {"senha recusada", [&] { Conta(servidor.Porta(), true, "outra-senha", servidor.ArquivoCA()); }, falhaEnvio,
         "535", 0, 1, "2"},
        {"certificado de uma autoridade desconhecida", [&] { Conta(servidor.Porta(), true, Senha, ""); }, falhaEnvio,
         "certificate", 0, 0, "2"},
        {"tabela de avisos vazia",
         [&] {
             Conta(servidor, true);
             banco.Executa("DELETE FROM EMAILS_NOTIFICACAO");
         },
         "Nenhum destinatário localizado para envio de e-mail: Tide Vault: Alerta de Falha", "", 0, 0, "2"},
        {"um endereço de suporte recusado",
         [&] {
             Conta(servidor, true);
             banco.Executa("UPDATE EMPRESA SET EMAILRESPCLIENTE = '" + Suporte[1] + "'");
         },
         falhaEnvio, "550", 1, 2, "0"},
        {"empresa sem endereços de suporte",
         [&] {
             Conta(servidor, true);
             // A blank value and NULL must both count as no address.
             banco.Executa("UPDATE EMPRESA SET EMAILSUPORTE = ' ', EMAILRESPCLIENTE = NULL");
         },
         "", "", 1, 1, "0"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.prepara();
        // An earlier case may have left the counter at 0, so it is set again for each one.
        Contador("2");
        // All cases share one server whose lists keep growing, so each case is judged by the
        // difference from here.
        const auto mensagensAntes = servidor.Mensagens().size();
        const auto loginsAntes = servidor.Autenticacoes().size();
        teste::CapturaLog log;

        // A new object for each case keeps the error of the previous one out of UltimoErro.
        TEnvioEmailBO bo(&banco.Conexao());
        EXPECT_TRUE(bo.EnvioEmailFalhaBackup(execucao)) << "no caller acts on the result";
        EXPECT_EQ(servidor.Mensagens().size() - mensagensAntes, caso.mensagens);
        EXPECT_EQ(servidor.Autenticacoes().size() - loginsAntes, caso.logins);
        EXPECT_EQ(Contador(), caso.contador);

        std::vector<std::string> erros;
        for (const auto& linha : log.Linhas("TEnvioEmailBO"))
            if (linha.Nivel == "ERRO") erros.push_back(linha.Texto);
        // Having no support address is logged as an error, yet it does not count as a failed send:
        // UltimoErro stays empty and the counter is reset.
        if (caso.erro.empty()) {
            EXPECT_EQ(bo.UltimoErro(), "");
            EXPECT_EQ(erros, std::vector<std::string>{"Nenhum e-mail foi enviado aos destinatários da QVX. Motivo:  "
                                                      "número de destinatários igual a 0."});
        } else {
            // Exactly one error line also shows that nothing was tried after the first failure,
            // since a second attempt would have left a line of its own.
            ASSERT_EQ(erros.size(), 1u);
            EXPECT_EQ(erros[0].substr(0, caso.erro.size()), caso.erro) << erros[0];
            if (caso.erro == falhaEnvio) {
                EXPECT_GT(erros[0].size(), caso.erro.size()) << "the reason follows";
            }
            // An empty motivo is found in any text, so the case of the empty notice table is
            // judged by its opening words alone.
            EXPECT_NE(erros[0].find(caso.motivo), std::string::npos) << erros[0];
            EXPECT_EQ(bo.UltimoErro(), erros[0]);
        }
        EXPECT_EQ(log.Texto().find(Senha), std::string::npos);
        EXPECT_EQ(log.Texto().find("outra-senha"), std::string::npos);
        // The support addresses, and below them the notice rows, are restored because the next
        // case starts from the same tables.
        banco.Executa("UPDATE EMPRESA SET EMAILSUPORTE = '" + Suporte[0] + "', EMAILRESPCLIENTE = 'resp@cliente.test'");
        if (caso.nome == "tabela de avisos vazia")
            for (const auto& endereco : Avisos)
                banco.Executa("INSERT INTO EMAILS_NOTIFICACAO (NOME, EMAIL) VALUES ('x', '" + endereco + "')");
    }
}

// A recipient row (or a support address) that is not an address of the form
// local@domain is left out with an Erro line quoting it escaped; the others
// get the mail, and no value reaches the dialogue or the header as a command
// or a line of its own. With no valid address left the send fails.
TEST_F(EnvioEmailBOTest, AnInvalidAddressIsLeftOutAndTheOthersReceive) {
    // This server refuses no recipient, so an address left out was dropped before it reached the
    // server.
    ServidorSmtpFalso servidor(TSegurancaFalso::StartTls, Usuario, Senha);
    Conta(servidor, true);
    const std::string assunto = "Tide Vault: Alerta de Falha";
    // The reason quotes the value in its escaped form, so a line break inside an address cannot
    // split the log entry in two.
    const auto linhaErro = [&](const std::string& pEscapado) {
        return "Endereço de e-mail inválido deixado de fora do envio [" + assunto + "]: \"" + pEscapado + "\"";
    };
    struct Caso {
        std::string nome;
        std::vector<std::string> avisosExtras;  // rows added to the notice table
        bool soInvalidos;                       // the two valid rows removed first
        std::string suporteResp;                // EMAILRESPCLIENTE, as SQL
        std::vector<std::vector<std::string>> para;  // envelope recipients of each message sent
        std::vector<std::string> escapados;          // quoted in the Erro lines, in order
        std::string falha;                           // the Erro line of a failed send ("" for none)
        std::string contador;
    };
    // Put into a RCPT TO command unchanged, this value would close the bracket, end the line and
    // add a second recipient.
    const std::string injecao = "ana@empresa.test>\r\nRCPT TO:<intruso@fora.test";
    // Carriage return, line feed, tab, DEL and the double quote are escaped in the log, while the
    // accented letter is refused as an address but quoted as it is. Two addresses in one row are
    // not split: the whole row is left out. In the last case no valid notice address remains, so
    // the support addresses get nothing either and the counter stays at 2.
    const std::vector<Caso> casos = {
        {"linhas ruins entre as boas",
         {"x\r\nBcc: intruso@fora.test", injecao, "sem-arroba", "jo\xC3\xA3o@empresa.test",
          "c@empresa.test, d@empresa.test", "tab\t@empresa.test", "del\x7f@empresa.test"},
         false,
         "'" + Suporte[1] + "'",
         {{Avisos[0], Avisos[1]}, Suporte},
         {"x\\r\\nBcc: intruso@fora.test", "ana@empresa.test>\\r\\nRCPT TO:<intruso@fora.test", "sem-arroba",
          "jo\xC3\xA3o@empresa.test", "c@empresa.test, d@empresa.test", "tab\\t@empresa.test",
          "del\\x7f@empresa.test"},
         "",
         "0"},
        {"endereço de suporte com cabeçalho embutido",
         {},
         false,
         "'resp@cliente.test' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Bcc: intruso@fora.test'",
         {{Avisos[0], Avisos[1]}, {Suporte[0]}},
         {"resp@cliente.test\\r\\nBcc: intruso@fora.test"},
         "",
         "0"},
        {"nenhum aviso válido",
         {"\"aspas\"@empresa.test", "@empresa.test"},
         true,
         "'" + Suporte[1] + "'",
         {},
         {"\\\"aspas\\\"@empresa.test", "@empresa.test"},
         "Falha no envio de email [" + assunto + "]. Motivo: Nenhum destinatário com endereço de e-mail válido.",
         "2"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        banco.Executa("DELETE FROM EMAILS_NOTIFICACAO");
        for (const auto& endereco : caso.soInvalidos ? std::vector<std::string>{} : Avisos)
            banco.Executa("INSERT INTO EMAILS_NOTIFICACAO (NOME, EMAIL) VALUES ('x', '" + endereco + "')");
        for (const auto& endereco : caso.avisosExtras) {
            // The odd values go in through the DAO and are not pasted into an SQL text here, where
            // a quote or a control character could change the statement.
            TEmailNotificacao destinatario;
            destinatario.Nome = "ruim";
            destinatario.Email = endereco;
            TEmailNotificacaoDAO(&banco.Conexao()).Insere(destinatario, "");
        }
        // suporteResp is pasted without quotes because it is an SQL expression: the second case
        // uses ASCII_CHAR(13) and ASCII_CHAR(10) to put a real line break into the column.
        banco.Executa("UPDATE EMPRESA SET EMAILSUPORTE = '" + Suporte[0] + "', EMAILRESPCLIENTE = " +
                      caso.suporteResp);
        Contador("2");
        const auto antes = servidor.Mensagens().size();
        teste::CapturaLog log;

        TEnvioEmailBO bo(&banco.Conexao());
        EXPECT_TRUE(bo.EnvioEmailFalhaBackup(execucao));

        const auto mensagens = servidor.Mensagens();
        // The loop below reads mensagens[antes + i] for each expected message, so a wrong count
        // has to end the test here.
        ASSERT_EQ(mensagens.size() - antes, caso.para.size());
        // Rows come in the table's storage order, which the deletes above
        // may change: lists are compared sorted.
        const auto ordena = [](std::vector<std::string> pLista) {
            std::sort(pLista.begin(), pLista.end());
            return pLista;
        };
        for (size_t i = 0; i < caso.para.size(); ++i) {
            const auto& mensagem = mensagens[antes + i];
            // The envelope decides who gets the mail and the header is what the reader sees. A
            // dropped address must be absent from both, so each is compared with the same list.
            EXPECT_EQ(ordena(mensagem.Destinatarios), ordena(caso.para[i]));
            EXPECT_EQ(ordena(teste::DecodificaEmail(mensagem.Conteudo).Para), ordena(caso.para[i]));
            EXPECT_EQ(mensagem.Conteudo.find("intruso"), std::string::npos) << mensagem.Conteudo;
        }
        EXPECT_EQ(Contador(), caso.contador);

        // Log lines are written by threads of their own, so their order in
        // the file is not the order of the calls.
        std::vector<std::string> erros, esperados;
        for (const auto& linha : log.Linhas("TEnvioEmailBO"))
            if (linha.Nivel == "ERRO") erros.push_back(linha.Texto);
        for (const auto& escapado : caso.escapados) esperados.push_back(linhaErro(escapado));
        // The failure line is added after the address lines, because the checks on UltimoErro
        // below expect it at the end.
        if (!caso.falha.empty()) esperados.push_back(caso.falha);
        EXPECT_EQ(ordena(erros), ordena(esperados));
        // UltimoErro holds the texts joined by one blank, in an order that is not fixed. So the
        // total length is compared and then each text is searched for. In the last case that
        // length is three texts plus two blanks.
        std::string ultimo;
        for (const auto& erro : esperados) ultimo += (ultimo.empty() ? "" : " ") + erro;
        EXPECT_EQ(bo.UltimoErro().size(), ultimo.size());
        for (const auto& erro : esperados) EXPECT_NE(bo.UltimoErro().find(erro), std::string::npos) << erro;
        if (!caso.falha.empty()) {
            EXPECT_EQ(bo.UltimoErro().substr(bo.UltimoErro().size() - caso.falha.size()), caso.falha)
                << "the failed send comes last";
        }
    }
}

// The test mail goes to the notice list only, with one message and none for support, and its
// outcome is returned in retorno.
TEST_F(EnvioEmailBOTest, TestEmailOnlyToTheNotices) {
    ServidorSmtpFalso servidor(TSegurancaFalso::Nenhuma, Usuario, Senha);
    // The stored port is off by one and TLS is on, so the mail can arrive only if the arguments of
    // EnvioEmailTeste win. User, password and sender still come from the settings.
    Conta(servidor.Porta() + 1, true, Senha, "");  // the test's port and TLS flag replace these
    TEnvioEmailBO bo(&banco.Conexao());
    std::string retorno;
    EXPECT_TRUE(bo.EnvioEmailTeste(servidor.Porta(), false, retorno));
    EXPECT_EQ(retorno, "");
    ASSERT_EQ(servidor.Mensagens().size(), 1u);
    EXPECT_EQ(servidor.Mensagens()[0].Destinatarios, Avisos);
    const auto email = teste::DecodificaEmail(servidor.Mensagens()[0].Conteudo);
    // The test mail has the same subject as the success report, so only its body tells the two
    // apart.
    EXPECT_EQ(email.Assunto, "Tide Vault: Conclusão de backup");
    EXPECT_NE(email.Corpo.find("Email de teste do módulo Tide Vault. Não responder."), std::string::npos);
    EXPECT_NE(email.Corpo.find("QVX Zevevivezuz - https://www.qvxzevevivezuz.com.br"), std::string::npos)
        << "the maker's address of the installation defaults";
    EXPECT_EQ(Contador(), "2") << "the test mail leaves the counter alone";

    // When TLS is asked for and the server does not offer it, the call must report failure. The
    // reason comes back in retorno and must not contain the password.
    EXPECT_FALSE(bo.EnvioEmailTeste(servidor.Porta(), true, retorno)) << "the server offers no STARTTLS";
    EXPECT_FALSE(retorno.empty());
    EXPECT_EQ(retorno.find(Senha), std::string::npos);
}

}  // namespace
}  // namespace tv
