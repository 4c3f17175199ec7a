// The session's settings snapshot: each key's field and rule, the proxy,
// the reload rules and a change made during a load, the work folders, and
// the user and permissions.
#include "data/SessaoBkp.h"

#include <gtest/gtest.h>

#include "data/ApoioSessaoBkp.h"

#include <atomic>
#include <chrono>
#include <future>
#include <functional>
#include <thread>

#include "data/bo/UsuarioBO.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/DadosServico.h"

namespace tv {
namespace {
using R = TConfiguracoesRecord;

// These overloads turn a field into text, so that fields of different types fit in one table of
// cases. The type of the member pointer picks the overload.
std::string Campo(const R& r, bool R::*pCampo) { return r.*pCampo ? "1" : "0"; }
std::string Campo(const R& r, std::string R::*pCampo) { return r.*pCampo; }
std::string Campo(const R& r, int32_t R::*pCampo) { return std::to_string(r.*pCampo); }
// A date of 0 is one that was not set; it is shown as "0" rather than formatted as a calendar day.
std::string Campo(const R& r, TDateTime R::*pCampo) { return r.*pCampo == 0 ? "0" : FormatDateTime("yyyy-mm-dd", r.*pCampo); }

using SessaoBkpTest = Sessao;

TEST_F(SessaoBkpTest, EachKeyHasAFieldAndARule) {
    struct Caso {
        std::string chave, valor;
        std::function<std::string(const R&)> campo;
        std::string esperado;
    };
    // Binds a member pointer into a function that reads that field from a record, whatever the
    // field's type.
    const auto c = [](auto pCampo) { return [pCampo](const R& r) { return Campo(r, pCampo); }; };
    // A flag is on only for exactly "1", and keys are case-sensitive. A number that cannot be read
    // takes its key's default, such as 587 for EMAIL_PORTA "25.5", but a key with no row leaves 0,
    // as the OUTRA_CHAVE case shows. Texts are kept as stored, blanks included. The date is read
    // as day/month/year. UTILIZAPROXY has no effect here, since the proxy comes from another
    // table.
    const std::vector<Caso> casos = {
        {"UPLOADHTTP", "1", c(&R::UploadHTTP), "1"},
        {"UPLOADHTTP", "S", c(&R::UploadHTTP), "0"},
        {"UPLOADHTTP", "true", c(&R::UploadHTTP), "0"},
        {"uploadhttp", "1", c(&R::UploadHTTP), "0"},
        {"ALERTABKPPARALISADOCICLO", "1", c(&R::AlertaBkpParalisadoCiclo), "1"},
        {"PERMITE_BKP_FERIADO", "1", c(&R::PermiteBkpFeriado), "1"},
        {"EMAIL_CRIPTOGRAFIATLS", "1", c(&R::Email_UsaTLS), "1"},
        {"EXCLUIBKPANTIGOESPACO", "1", c(&R::ExcluiBksAntigoEspaco), "1"},
        {"ATUALIZA_FERIADO_NACIONAL", "1", c(&R::AtualizaFeriadoNacional), "1"},
        {"EMAIL_PORTA", "2525", c(&R::Email_Porta), "2525"},
        {"EMAIL_PORTA", "25.5", c(&R::Email_Porta), "587"},
        {"EMAIL_PORTA", "", c(&R::Email_Porta), "587"},
        {"OUTRA_CHAVE", "1", c(&R::Email_Porta), "0"},
        {"PERCENTUALESPACO", "dez", c(&R::PercentualEspaco), "10"},
        {"TEMPOUPQVX", "x", c(&R::TempoUpQVX), "0"},
        {"TEMPOUPQVX", "15", c(&R::TempoUpQVX), "15"},
        {"PORTAFTP", "-21", c(&R::PortaFTP), "-21"},
        {"EMAIL_EMAILREMENTE", "a@b.c", c(&R::Email_EmailRemetente), "a@b.c"},
        {"EMAIL_EMAILREMETENTE", "a@b.c", c(&R::Email_EmailRemetente), ""},
        {"EMAIL_RESTAURACAO", "r@b.c", c(&R::Email_Recuperacao), "r@b.c"},
        {"EMAIL_SENHA", "CIFRADA", c(&R::Email_Senha), "CIFRADA"},
        {"DIRETORIOTMP", " /tmp/x ", c(&R::DiretorioTMP), " /tmp/x "},
        {"URLHISTORICOVERSAO", "http://h", c(&R::UrlHistoricoVersao), "http://h"},
        {"DATASINCVERSAO", "15/03/2024", c(&R::DataSincVersao), "2024-03-15"},
        {"DATASINCVERSAO", "2024-03-15", c(&R::DataSincVersao), "0"},
        {"UTILIZAPROXY", "S", c(&R::UsaProxy), "0"},
        {"ALERTAFALHAFTP", "1", c(&R::AlertaFalhaFTP), "0"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.chave + " = " + caso.valor);
        // Leaves the case's row as the only one, and the new session below starts with no snapshot
        // from the case before.
        banco.Executa("DELETE FROM CONFIGURACOES");
        Linha(caso.chave, caso.valor);
        TSessaoBkp sessao;
        const R r = sessao.getConfiguracoes(&banco.Conexao());
        // One row is enough to count as loaded, even when its key is unknown.
        EXPECT_TRUE(r.Loaded);
        EXPECT_EQ(caso.campo(r), caso.esperado);
    }
}

TEST_F(SessaoBkpTest, ProxyComesFromTheParaloginRow) {
    // The proxy is read only if CONFIGURACOES has rows, so one setting is needed first.
    Linha("UPLOADHTTP", "1");
    banco.Executa("INSERT INTO PARALOGIN (UTILIZAPROXY, PROXY, PORTAPROXY, AUTENTICACAOPROXY, USUARIOPROXY, SENHAPROXY) "
                  "VALUES ('S', 'proxy.local', 3128, 's', 'joao', 'CIFRADA')");
    TSessaoBkp sessao;
    const R r = sessao.getConfiguracoes(&banco.Conexao());
    EXPECT_TRUE(r.UsaProxy);
    EXPECT_EQ(r.EnderecoProxy, "proxy.local");
    EXPECT_EQ(r.PortaProxy, 3128);
    // The column holds a lower-case 's', which does not switch authentication on.
    EXPECT_FALSE(r.AutenticacaoProxy) << "only S";
    EXPECT_EQ(r.UsuarioProxy, "joao");
    // The password stays in the snapshot as it is stored, still encrypted.
    EXPECT_EQ(r.SenhaProxy, "CIFRADA");
}

TEST_F(SessaoBkpTest, ReloadRules) {
    TSessaoBkp sessao;
    // Nothing in CONFIGURACOES: not loaded, and every read asks again.
    EXPECT_FALSE(sessao.CarregaConfiguracoes(&banco.Conexao()));
    // The proxy row alone does not make a load: with CONFIGURACOES empty, the snapshot stays
    // without a proxy.
    banco.Executa("INSERT INTO PARALOGIN (UTILIZAPROXY) VALUES ('S')");
    R r = sessao.getConfiguracoes(&banco.Conexao());
    EXPECT_FALSE(r.Loaded);
    EXPECT_FALSE(r.UsaProxy) << "no proxy either";
    Linha("EMAIL_PORTA", "2525");
    Linha("ENVIAEMAILSUCESSO", "1");
    // No RecarregaDados is needed here, because the earlier attempts did not count as loaded.
    r = sessao.getConfiguracoes(&banco.Conexao());
    EXPECT_TRUE(r.Loaded);
    EXPECT_EQ(r.Email_Porta, 2525);
    EXPECT_TRUE(r.UsaProxy);

    // Loaded: the database is not read again until RecarregaDados.
    Linha("EMAIL_PORTA", "465");
    EXPECT_EQ(sessao.getConfiguracoes(&banco.Conexao()).Email_Porta, 2525);
    // These calls change the snapshot in memory. Proxy keys are accepted here although a load
    // takes them from PARALOGIN, and an unknown key is ignored without an error.
    sessao.setConfiguracoes("CIENCIAFALHA", "1");
    sessao.setConfiguracoes("UTILIZAPROXY", "N");
    sessao.setConfiguracoes("SENHAPROXY", "OUTRA");
    sessao.setConfiguracoes("DATASINCVERSAO", "01/01/2020");
    sessao.setConfiguracoes("NAO_EXISTE", "1");
    r = sessao.getConfiguracoes(&banco.Conexao());
    EXPECT_TRUE(r.CienciaFalha);
    EXPECT_FALSE(r.UsaProxy);
    EXPECT_EQ(r.SenhaProxy, "OUTRA");
    EXPECT_EQ(r.DataSincVersao, 0) << "not a key of setConfiguracoes";
    EXPECT_TRUE(r.Loaded);

    // A key that vanished keeps its earlier value; the in-memory changes go.
    banco.Executa("DELETE FROM CONFIGURACOES WHERE NOMECONFIG = 'ENVIAEMAILSUCESSO'");
    sessao.RecarregaDados();
    r = sessao.getConfiguracoes(&banco.Conexao());
    EXPECT_EQ(r.Email_Porta, 465);
    // A load overwrites only the fields whose keys it finds, so the earlier 1 stays. The proxy
    // fields are set again from the PARALOGIN row: its 'S' replaces the "N" and its null password
    // clears "OUTRA".
    EXPECT_TRUE(r.EnviaEmailSucesso);
    EXPECT_TRUE(r.UsaProxy);
    EXPECT_EQ(r.SenhaProxy, "");

    // A read that fails half-way changes nothing and is not marked loaded.
    Linha("EMAIL_PORTA", "25");
    // The settings can still be read and the proxy cannot, so the load breaks after its first
    // part.
    banco.Executa("DROP TABLE PARALOGIN");
    sessao.RecarregaDados();
    EXPECT_THROW(sessao.getConfiguracoes(&banco.Conexao()), Exception);
    // The second call throws as well: it tries the database again instead of answering from a
    // snapshot marked loaded.
    EXPECT_THROW(sessao.CarregaConfiguracoes(&banco.Conexao()), Exception);
    banco.Executa("CREATE TABLE PARALOGIN (DIASVENCIMENTO INTEGER, LINKWEBSERVICEQVX VARCHAR(100), "
                  "USUARIOWEBSERVICEQVX VARCHAR(100), SENHAWEBSERVICEQVX VARCHAR(100), UTILIZAPROXY VARCHAR(1), "
                  "PROXY VARCHAR(100), PORTAPROXY INTEGER, AUTENTICACAOPROXY VARCHAR(1), USUARIOPROXY VARCHAR(100), "
                  "SENHAPROXY VARCHAR(100))");
    // Before the next successful load the snapshot is still the old one.
    sessao.setConfiguracoes("EMAIL_PORTA", "x");
    EXPECT_EQ(sessao.getConfiguracoes(&banco.Conexao()).Email_Porta, 25);
}

// A change made while another thread's load is reading the database is not
// undone by that load. The load is held inside its read of PARALOGIN (a view
// whose procedure updates a row another transaction has locked) until the
// change has been asked for.
TEST_F(SessaoBkpTest, AChangeMadeDuringALoadHoldsAfterIt) {
    Linha("EMAIL_PORTA", "25");
    banco.Executa("CREATE TABLE ESPERA (X INTEGER)");
    banco.Executa("INSERT INTO ESPERA VALUES (1)");
    banco.Executa("DROP TABLE PARALOGIN");
    // The UPDATE waits for as long as another transaction holds the row of ESPERA. The procedure
    // then returns no rows, because SUSPEND is never reached, so the load finds no proxy.
    banco.Executa("CREATE PROCEDURE P_PARALOGIN RETURNS (DIASVENCIMENTO INTEGER, LINKWEBSERVICEQVX VARCHAR(100), "
                  "USUARIOWEBSERVICEQVX VARCHAR(100), SENHAWEBSERVICEQVX VARCHAR(100), UTILIZAPROXY VARCHAR(1), "
                  "PROXY VARCHAR(100), PORTAPROXY INTEGER, AUTENTICACAOPROXY VARCHAR(1), USUARIOPROXY VARCHAR(100), "
                  "SENHAPROXY VARCHAR(100)) AS BEGIN UPDATE ESPERA SET X = X; IF (1 = 0) THEN SUSPEND; END");
    banco.Executa("CREATE VIEW PARALOGIN AS SELECT * FROM P_PARALOGIN");

    struct Caso {
        const char* nome;
        std::function<void(TSessaoBkp&)> mudanca;
        std::function<bool(const R&)> valeDepois;
    };
    // The first case changes the snapshot in memory, and the load must not overwrite it. In the
    // second the load may already have read port 25 when the row becomes 26, so the request to
    // reload must outlive that load.
    const std::vector<Caso> casos = {
        {"setConfiguracoes", [](TSessaoBkp& s) { s.setConfiguracoes("CIENCIAFALHA", "1"); },
         [](const R& r) { return r.CienciaFalha; }},
        {"RecarregaDados depois de a linha mudar",
         [&](TSessaoBkp& s) {
             Linha("EMAIL_PORTA", "26");
             s.RecarregaDados();
         },
         [](const R& r) { return r.Email_Porta == 26; }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TSessaoBkp sessao;
        // The lock and the load need separate connections: a transaction does not wait for its own
        // lock.
        std::unique_ptr<TSQLConnection> bloqueio = banco.NovaConexao();
        std::unique_ptr<TSQLConnection> leitura = banco.NovaConexao();
        bloqueio->StartTransaction();
        TSQLQuery trava(bloqueio.get());
        trava.SetSQL("UPDATE ESPERA SET X = 2");
        // The row must be locked before the load starts, or the load could run to its end without
        // being held.
        trava.ExecSQL();

        std::thread carga([&] { sessao.getConfiguracoes(leitura.get()); });
        // Makes sure the load has reached PARALOGIN, after its read of the settings, before the
        // change is asked for.
        EXPECT_TRUE(OutraConexaoExecuta(banco.Conexao(), "from PARALOGIN"));
        // The change runs on its own thread because it may have to wait for the load, and the load
        // waits for the rollback below. Made here directly, it could block the test for ever.
        auto mudanca = std::async(std::launch::async, [&] { caso.mudanca(sessao); });
        // Time for a change that does not wait for the load to be made first.
        mudanca.wait_for(std::chrono::milliseconds(200));
        // A rollback rather than a commit: the row goes back to its old version, so the waiting
        // update finds no newer one to conflict with.
        bloqueio->Rollback();
        carga.join();
        // get() also rethrows an exception raised inside the change.
        mudanca.get();

        EXPECT_TRUE(caso.valeDepois(sessao.getConfiguracoes(leitura.get())));
        leitura->Close();
        bloqueio->Close();
    }
}

TEST_F(SessaoBkpTest, WorkFolders) {
    teste::PastaTemporaria app;
    // The application folder is set for the whole process, so the end of the test puts back the
    // empty one.
    DefinePastaAplicacao(app.Caminho());
    struct Caso {
        const char* valor;
        std::string tmp;
    };
    // An empty or blank setting falls back to TMP/ under the application folder. A final slash is
    // added only where it is missing: "/dados/tmp" gives "/dados/tmp/", and the restore folder is
    // then "/dados/tmp/Restore/".
    const std::vector<Caso> casos = {
        {"   ", app.Caminho() + "TMP/"},
        {"", app.Caminho() + "TMP/"},
        {"/dados/tmp", "/dados/tmp/"},
        {"/dados/tmp/", "/dados/tmp/"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("'") + c.valor + "'");
        Linha("DIRETORIOTMP", c.valor);
        // A new session per case, because a loaded one would go on answering with the folder of
        // the case before.
        TSessaoBkp sessao;
        EXPECT_EQ(sessao.DiretorioTMP(&banco.Conexao()), c.tmp);
        EXPECT_EQ(sessao.DiretorioRestore(&banco.Conexao()), c.tmp + "Restore/");
    }
    DefinePastaAplicacao("");
}

TEST_F(SessaoBkpTest, UserAndPermissions) {
    TSessaoBkp sessao;
    EXPECT_EQ(sessao.Usuario(), nullptr);
    // With no user set, the answer is no rather than an error.
    EXPECT_FALSE(sessao.UsuarioPossuiPermissao(TPermissoesUsuario::puLOG, &banco.Conexao()));
    TUsuarioBO usuarios(&banco.Conexao());
    auto admin = usuarios.RetornaUsuario(std::string("ADMIN"));
    // The test must stop here if the user is missing, since the pointer is used below.
    ASSERT_NE(admin, nullptr);
    sessao.setUsuario(admin.get(), &banco.Conexao());
    EXPECT_EQ(sessao.Usuario()->Nome, "ADMIN");
    EXPECT_TRUE(sessao.UsuarioPossuiPermissao(TPermissoesUsuario::puLOG, &banco.Conexao()));
    // puNULL is refused even to ADMIN, who holds puLOG.
    EXPECT_FALSE(sessao.UsuarioPossuiPermissao(TPermissoesUsuario::puNULL, &banco.Conexao()));
    // Setting a null user ends the login, and the permissions of the one before must go with it.
    sessao.setUsuario(nullptr, &banco.Conexao());
    EXPECT_FALSE(sessao.UsuarioPossuiPermissao(TPermissoesUsuario::puLOG, &banco.Conexao()));
}

}  // namespace
}  // namespace tv
