// Settings rows and the failed-e-mail counter, the PARALOGIN row, the local
// company, users and permissions, and the notice recipients.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

#include "data/bo/AtividadeBO.h"
#include "data/bo/EmpresaBO.h"
#include "data/bo/FeriadoBO.h"
#include "data/bo/UsuarioBO.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "data/dao/EmpresaDAO.h"
#include "platform/ClientDataSet.h"
#include "platform/Excecao.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/MensagemDaRecusa.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using teste::BancoServico;

// Exercises the settings, company, user and recipient classes against a real database and checks
// their answers against what plain SQL finds in the tables. A test that needs a database builds
// its own BancoServico, hands the connection to a DAO or BO, and then drops tables, columns or
// triggers to see how the class behaves when the database refuses. Failures that the counter
// methods swallow are checked through CapturaLog, since the caller sees only a fallback value. The
// counter row is read here directly, because the DAO's own read creates the row when it is missing
// and would hide that state.
std::string ValorContador(TSQLConnection& c) {
    return teste::Valor(c, "SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'EMAILSCOMERRO'");
}

// The steps share a single row and run in order, so each expected value depends on the step before
// it; moving or removing one changes those after it. Every step checks both the value returned and
// the row left behind, because the two differ when an increment has to create the row.
TEST(CadastrosTest, SequenceOfTheUnsentEmailCounter) {
    BancoServico banco;
    banco.Executa("DELETE FROM CONFIGURACOES WHERE NOMECONFIG = 'EMAILSCOMERRO'");
    TConfiguracoesDAO dao(&banco.Conexao());
    TSQLConnection& c = banco.Conexao();
    struct Passo {
        const char* nome;
        std::function<int32_t()> operacao;
        int32_t resultado;
        std::string linha;
    };
    // After the row is deleted, an increment stores '1' but returns 0, while a reset stores '0'.
    // The boolean of a reset is mapped to 1 or -1 so that a refusal cannot pass for a count of 0.
    // The text "<nenhuma linha>" is what Valor gives for an empty result, which keeps a missing
    // row apart from a stored "0".
    const std::vector<Passo> passos = {
        {"lê sem a linha: cria com 0", [&] { return dao.RetornaEmailsNaoEnviados(); }, 0, "0"},
        {"lê de novo", [&] { return dao.RetornaEmailsNaoEnviados(); }, 0, "0"},
        {"incrementa", [&] { return dao.IncrementaEmailsNaoEnviados(); }, 1, "1"},
        {"incrementa de novo", [&] { return dao.IncrementaEmailsNaoEnviados(); }, 2, "2"},
        {"e mais uma", [&] { return dao.IncrementaEmailsNaoEnviados(); }, 3, "3"},
        {"lê", [&] { return dao.RetornaEmailsNaoEnviados(); }, 3, "3"},
        {"zera", [&] { return dao.ZeraEmailsNaoEnviados() ? 1 : -1; }, 1, "0"},
        {"some a linha", [&] {
             banco.Executa("DELETE FROM CONFIGURACOES WHERE NOMECONFIG = 'EMAILSCOMERRO'");
             return 0;
         }, 0, "<nenhuma linha>"},
        {"incrementa sem a linha: cria com 1, dá 0", [&] { return dao.IncrementaEmailsNaoEnviados(); }, 0, "1"},
        {"some de novo", [&] {
             banco.Executa("DELETE FROM CONFIGURACOES WHERE NOMECONFIG = 'EMAILSCOMERRO'");
             return 0;
         }, 0, "<nenhuma linha>"},
        {"zera sem a linha: cria com 0", [&] { return dao.ZeraEmailsNaoEnviados() ? 1 : -1; }, 1, "0"},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        EXPECT_EQ(p.operacao(), p.resultado);
        EXPECT_EQ(ValorContador(c), p.linha);
    }

    // Failures are logged and give what the operation had: an increment
    // whose write is refused gives the count it read, not one never stored.
    banco.Executa("UPDATE CONFIGURACOES SET VALOR = '2' WHERE NOMECONFIG = 'EMAILSCOMERRO'");
    banco.Executa("CREATE EXCEPTION E_RECUSA 'alteração recusada'");
    // The trigger fires on updates alone, so the increment can still read its 2 and only its write
    // is refused. It has to be dropped before the later update that stores 'sete', which it would
    // refuse too.
    banco.Executa("CREATE TRIGGER RECUSA_CONTADOR FOR CONFIGURACOES BEFORE UPDATE AS BEGIN EXCEPTION E_RECUSA; END");
    // Capturing starts after the sequence above, so the lines counted below belong to the four
    // failing calls that follow: two increments, one read and one reset.
    teste::CapturaLog log;
    EXPECT_EQ(dao.IncrementaEmailsNaoEnviados(), 2);
    EXPECT_EQ(ValorContador(c), "2");
    banco.Executa("DROP TRIGGER RECUSA_CONTADOR");
    // A value that is not a number makes the read fail on conversion; it is logged and answered
    // with 0, just as if nothing had been counted.
    banco.Executa("UPDATE CONFIGURACOES SET VALOR = 'sete' WHERE NOMECONFIG = 'EMAILSCOMERRO'");
    EXPECT_EQ(dao.RetornaEmailsNaoEnviados(), 0);
    banco.Executa("DROP TABLE CONFIGURACOES");
    EXPECT_EQ(dao.IncrementaEmailsNaoEnviados(), 0);
    EXPECT_FALSE(dao.ZeraEmailsNaoEnviados());
    // The order is alphabetical, not that of the calls: the failed read happened before the second
    // increment yet comes third. The size is asserted first because the checks after it index the
    // vector directly. Each one tests only the start of the text, as the reason after "Motivo: "
    // comes from the failure itself.
    const auto linhas = log.Linhas("TConfiguracoesDAO");  // sorted by text
    ASSERT_EQ(linhas.size(), 4u);
    EXPECT_EQ(linhas[0].Texto.rfind("Erro em IncrementarEmailsNaoEnviados.\rMotivo: ", 0), 0u);
    EXPECT_EQ(linhas[1].Texto.rfind("Erro em IncrementarEmailsNaoEnviados.\rMotivo: ", 0), 0u);
    EXPECT_EQ(linhas[2].Texto.rfind("Erro em RetornaEmailsNaoEnviados.\rMotivo: ", 0), 0u);
    EXPECT_EQ(linhas[3].Texto.rfind("Erro em ZeraEmailsNaoEnviados.\rMotivo: ", 0), 0u);
}

// Callers in several threads (or processes) on connections of their own:
// every increment is stored and each caller sees a count of its own.
TEST(CadastrosTest, ConcurrentIncrementsAreNotLost) {
    BancoServico banco;
    // The row must exist at 0 before the threads start. An increment that finds no row creates it
    // with 1 and returns 0, which would put a 0 among the counts and break the expected run from 1
    // to 400.
    TConfiguracoesDAO(&banco.Conexao()).ZeraEmailsNaoEnviados();
    constexpr int Threads = 8, Incrementos = 50;
    teste::CapturaLog log;
    // Sized before the threads start, and each thread appends only to its own inner vector, so no
    // lock is needed. The vectors are read only after the joins.
    std::vector<std::vector<int32_t>> vistos(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            // Each thread opens a connection of its own, so the increments really compete in the
            // database instead of queueing on one attachment.
            std::unique_ptr<TSQLConnection> conexao = banco.NovaConexao();
            TConfiguracoesDAO dao(conexao.get());
            for (int i = 0; i < Incrementos; ++i) vistos[t].push_back(dao.IncrementaEmailsNaoEnviados());
            conexao->Close();
        });
    for (auto& t : threads) t.join();

    EXPECT_EQ(ValorContador(banco.Conexao()), std::to_string(Threads * Incrementos));
    std::vector<int32_t> todos;
    for (const auto& v : vistos) todos.insert(todos.end(), v.begin(), v.end());
    std::sort(todos.begin(), todos.end());
    std::vector<int32_t> esperados(Threads * Incrementos);
    // With 8 threads of 50 increments the merged counts must be exactly 1 to 400 once sorted. A
    // count returned twice or skipped breaks the equality, even if the stored total came out
    // right.
    std::iota(esperados.begin(), esperados.end(), 1);
    EXPECT_EQ(todos, esperados) << "each caller gets the count its own increment made";
    EXPECT_TRUE(log.Linhas("TConfiguracoesDAO").empty());
}

// A reset (after a mail went out) racing increments (failed mails, on other
// connections) is made, never dropped with an Erro line: the counter would
// keep counting failures from before the success.
TEST(CadastrosTest, AResetConcurrentWithIncrementsIsNotLost) {
    BancoServico banco;
    constexpr int Pares = 3, Vezes = 40;
    teste::CapturaLog log;
    std::atomic<int> zeragensRecusadas{0};
    std::vector<std::thread> threads;
    // Six threads run 40 rounds each: the even ones (0, 2, 4) increment and the odd ones (1, 3, 5)
    // reset. The results of the increments are ignored here, since they depend on how the threads
    // interleave.
    for (int t = 0; t < 2 * Pares; ++t)
        threads.emplace_back([&, t] {
            std::unique_ptr<TSQLConnection> conexao = banco.NovaConexao();
            TConfiguracoesDAO dao(conexao.get());
            for (int i = 0; i < Vezes; ++i) {
                if (t % 2 == 0)
                    dao.IncrementaEmailsNaoEnviados();
                else if (!dao.ZeraEmailsNaoEnviados())
                    ++zeragensRecusadas;
            }
            conexao->Close();
        });
    for (auto& t : threads) t.join();

    EXPECT_EQ(zeragensRecusadas.load(), 0);
    EXPECT_TRUE(log.Linhas("TConfiguracoesDAO").empty());
    // The value left by the race depends on which thread came last, so it is not checked. One more
    // reset with no competition gives a known end state.
    TConfiguracoesDAO dao(&banco.Conexao());
    ASSERT_TRUE(dao.ZeraEmailsNaoEnviados());
    EXPECT_EQ(ValorContador(banco.Conexao()), "0");
}

// Looking up a blank or unknown key gives an empty string, not an error, so a caller cannot tell a
// missing row from an empty value by this method alone.
TEST(CadastrosTest, ValuesByKey) {
    BancoServico banco;
    TConfiguracoesDAO dao(&banco.Conexao());
    EXPECT_EQ(dao.RetornaCampoValor("EMAIL_PORTA"), "587");
    EXPECT_EQ(dao.RetornaCampoValor("   "), "");
    EXPECT_EQ(dao.RetornaCampoValor("NAO_EXISTE"), "");

    TConfiguracoes linha;
    linha.Nome = "NOVA";
    linha.Valor = "um";
    ASSERT_TRUE(dao.Atualiza(linha));  // inserts
    linha.Valor = "dois";
    ASSERT_TRUE(dao.Atualiza(linha));  // updates
    EXPECT_EQ(dao.RetornaCampoValor("NOVA"), "dois");

    ASSERT_TRUE(dao.AtualizaCampoValor("NOVA", "três"));
    // Updating a key that has no row still reports success. Atualiza is the call that inserts when
    // the row is missing.
    ASSERT_TRUE(dao.AtualizaCampoValor("AUSENTE", "x"));
    EXPECT_EQ(dao.RetornaCampoValor("NOVA"), "três");
    EXPECT_EQ(dao.RetornaCampoValor("AUSENTE"), "") << "no row is created";

    // UPDATE OR INSERT leaves the row with the old year whether or not it was there before, so the
    // change to 2031 can only come from the call under test, which takes the year from the faked
    // clock.
    banco.Executa("UPDATE OR INSERT INTO CONFIGURACOES (NOMECONFIG, VALOR) VALUES ('ANO_FERIADO_NACIONAL', '2000') MATCHING (NOMECONFIG)");
    teste::GuardaRelogio relogio(EncodeDate(2031, 7, 1));
    ASSERT_TRUE(dao.AtualizaParamFeriadoNacional());
    EXPECT_EQ(dao.RetornaCampoValor("ANO_FERIADO_NACIONAL"), "2031");

    const auto todas = dao.RetornaConfiguracoes();
    EXPECT_GT(todas.size(), 20u);
    banco.Executa("DELETE FROM CONFIGURACOES");
    EXPECT_TRUE(dao.RetornaConfiguracoes().empty());
}

TEST(CadastrosTest, ProxyRow) {
    BancoServico banco;
    banco.Executa("DELETE FROM PARALOGIN");
    TParaLoginDAO dao(&banco.Conexao());
    EXPECT_EQ(dao.Retorna(TCondicao()), nullptr);
    // PORTA and IP are filled with real values on purpose: the 0 and the empty string expected
    // below then show that the read skips these columns, not that they were empty.
    banco.Executa("INSERT INTO PARALOGIN (PORTA, UTILIZAPROXY, PROXY, PORTAPROXY, AUTENTICACAOPROXY, USUARIOPROXY, "
                  "SENHAPROXY, DIASVENCIMENTO, LINKWEBSERVICEQVX, IP) VALUES (3050, 'S', 'proxy.local', 8080, 'N', "
                  "'joao', 'CIFRADA', 12, 'http://ws', '10.0.0.1')");
    auto linha = dao.Retorna(TCondicao());
    ASSERT_NE(linha, nullptr);
    EXPECT_EQ(linha->Utilizaproxy, "S");
    EXPECT_EQ(linha->Proxy, "proxy.local");
    EXPECT_EQ(linha->Portaproxy, 8080);
    EXPECT_EQ(linha->Autenticacaoproxy, "N");
    EXPECT_EQ(linha->Usuarioproxy, "joao");
    EXPECT_EQ(linha->Senhaproxy, "CIFRADA");
    EXPECT_EQ(linha->Diasvencimento, 12);
    EXPECT_EQ(linha->Linkwebserviceqvx, "http://ws");
    EXPECT_EQ(linha->Porta, 0) << "PORTA is not read";
    EXPECT_EQ(linha->Ip, "");

    // Both fields change in memory but only the due days reach the table, so the joined text must
    // read "30 proxy.local" with the old proxy.
    linha->Diasvencimento = 30;
    linha->Proxy = "não é gravado";
    ASSERT_TRUE(dao.Atualiza(*linha, TCondicao::TodasLinhas()));
    EXPECT_EQ(teste::Valor(banco.Conexao(), "SELECT DIASVENCIMENTO || ' ' || PROXY FROM PARALOGIN"),
              "30 proxy.local");

    // Unlike the upload columns of EMPRESA, which may be absent, a column missing here makes the
    // read raise.
    banco.Executa("ALTER TABLE PARALOGIN DROP SENHAPROXY");
    EXPECT_THROW(dao.Retorna(TCondicao()), Exception) << "a missing column fails the read";
}

TEST(CadastrosTest, SavesFindsAndChecksTheCNPJ) {
    BancoServico banco;
    banco.Executa("DELETE FROM EMPRESA");
    TEmpresaBO bo(&banco.Conexao());
    EXPECT_THROW(TEmpresaBO(nullptr), Exception);
    EXPECT_EQ(bo.retornaFirst(), nullptr);
    EXPECT_EQ(bo.RetornaLista(), nullptr);
    EXPECT_FALSE(bo.GravaEmpresa(nullptr));

    TEmpresa empresa;
    empresa.Nome = "Padaria D'Ouro";
    empresa.CNPJ = "12.345.678/0001-90";
    empresa.QVXCLOUD_Senha = "SENHA-CIFRADA";
    // With no ID set the save inserts and writes the new ID back into the object. The second save
    // finds that ID and updates the same row, which is why the list further down holds one
    // company.
    ASSERT_TRUE(bo.GravaEmpresa(&empresa));
    EXPECT_GT(empresa.ID, 0) << "inserted, ID from the database";
    empresa.RazaoSocial = "Padaria D'Ouro Ltda";
    ASSERT_TRUE(bo.GravaEmpresa(&empresa));

    auto porCNPJ = bo.RetornaEmpresa(std::string("12.345.678/0001-90"));
    ASSERT_NE(porCNPJ, nullptr);
    EXPECT_EQ(porCNPJ->ID, empresa.ID);
    EXPECT_EQ(porCNPJ->RazaoSocial, "Padaria D'Ouro Ltda");
    EXPECT_TRUE(bo.EmpresaExiste("12.345.678/0001-90"));
    // The quotes must travel as part of the value. Pasted into the SQL text, this string would
    // make the condition true for every row and the answer would be true.
    EXPECT_FALSE(bo.EmpresaExiste("x' OR '1' = '1"));
    EXPECT_EQ(bo.RetornaEmpresa(empresa.ID)->Nome, "Padaria D'Ouro");
    EXPECT_EQ(bo.Retorna()->ID, empresa.ID);
    EXPECT_EQ(bo.RetornaListaObjetos()->size(), 1u);

    // An older EMPRESA without the upload columns still loads.
    banco.Executa("ALTER TABLE EMPRESA DROP USUARIOUPLOAD");
    banco.Executa("ALTER TABLE EMPRESA DROP SENHAUPLOAD");
    auto antiga = bo.retornaFirst();
    ASSERT_NE(antiga, nullptr);
    EXPECT_EQ(antiga->UsuarioUpload, "");
    EXPECT_EQ(antiga->CNPJ, "12.345.678/0001-90");
}

TEST(CadastrosTest, PermissionsByRole) {
    BancoServico banco;
    TUsuarioBO bo(&banco.Conexao());
    EXPECT_THROW(TUsuarioBO(nullptr), Exception);
    auto admin = bo.RetornaUsuario(std::string("ADMIN"));
    ASSERT_NE(admin, nullptr) << "the data scripts create ADMIN";
    EXPECT_TRUE(bo.UsuarioExiste("ADMIN"));
    EXPECT_FALSE(bo.UsuarioExiste("ADMIN' OR '1' = '1"));

    auto doAdmin = bo.PreencheListaPermissoes(nullptr, admin->ID);
    ASSERT_EQ(doAdmin->Itens.size(), 10u);
    EXPECT_TRUE(doAdmin->VerificaPermissao(TPermissoesUsuario::puNOVOPLANO));
    EXPECT_TRUE(doAdmin->VerificaPermissao(TPermissoesUsuario::puGERENCIASERVICO));
    EXPECT_FALSE(doAdmin->VerificaPermissao(TPermissoesUsuario::puNULL));
    // The list is moved into the call and handed back refilled, so doAdmin must not be used
    // afterwards. Ten entries again, not twenty, show that the old ones were cleared; user 0 is
    // granted none of them.
    auto ninguem = bo.PreencheListaPermissoes(std::move(doAdmin), 0);
    ASSERT_EQ(ninguem->Itens.size(), 10u) << "the list given is cleared and refilled";
    for (const auto& p : ninguem->Itens) EXPECT_FALSE(p->PossuiPermissao);
    EXPECT_FALSE(TPermissaoList().VerificaPermissao(TPermissoesUsuario::puLOG));

    // A new user: its permissions come from the screen's table.
    TUsuario novo;
    novo.Nome = "MARIA";
    novo.Senha = "123";
    TClientDataSet permissoes;
    bo.PreencheCDSPermissoes(&permissoes, 0);
    ASSERT_EQ(permissoes.RecordCount(), 9);
    permissoes.First();
    EXPECT_EQ(permissoes.FieldByName("ID_FUNC").AsString(), RetornaCodigoPermissao(TPermissoesUsuario::puNOVOPLANO));
    EXPECT_EQ(permissoes.FieldByName("FUNCIONALIDADE").AsString(),
              RetornaDescricaoPermissao(TPermissoesUsuario::puNOVOPLANO));
    permissoes.EmptyDataSet();
    // The values follow the order of the columns: function code, description and the flag, where 1
    // grants. Emptying the data set removes the rows but keeps these columns.
    permissoes.AppendRecord({RetornaCodigoPermissao(TPermissoesUsuario::puLOG), std::string("Log"), int64_t{1}});
    ASSERT_TRUE(bo.GravaUsuario(&novo, &permissoes));
    EXPECT_GT(novo.ID, 0);
    EXPECT_EQ(bo.RetornaPermissao(RetornaCodigoPermissao(TPermissoesUsuario::puLOG), novo.ID), 1);
    EXPECT_EQ(bo.RetornaPermissao(RetornaCodigoPermissao(TPermissoesUsuario::puLOG), 0), 0);

    // Saved again with an empty table: every function written, all denied.
    permissoes.EmptyDataSet();
    novo.Ativo = false;
    ASSERT_TRUE(bo.GravaUsuario(&novo, &permissoes));
    EXPECT_EQ(bo.RetornaPermissao(RetornaCodigoPermissao(TPermissoesUsuario::puLOG), novo.ID), 0);
    // The count is still nine after two saves, so a save replaces the user's rows instead of
    // adding to them, and functions absent from the table are stored as denied.
    EXPECT_EQ(teste::Valor(banco.Conexao(),
                           "SELECT COUNT(*) FROM USUARIOS_PERMISSOES WHERE ID_USUARIO = " + std::to_string(novo.ID)),
              "9");
    EXPECT_FALSE(bo.RetornaUsuario(novo.ID)->Ativo);
    EXPECT_EQ(bo.RetornaLista()->size(), 2u);
}

TEST(CadastrosTest, RequireAConnection) {
    const std::string motivo = "\rMotivo: É necessário fornecer uma conexão com o banco de dados!";
    // Each constructor sits inside a lambda so that it throws only when the helper calls it. The
    // opening phrase differs from class to class, and the whole message is compared, article and
    // final mark included.
    const std::vector<std::pair<std::function<void()>, std::string>> casos = {
        {[] { TFeriadoBO bo(nullptr); }, "Não foi possível criar FeriadoBO." + motivo},
        {[] { TAtividadeBO bo(nullptr); }, "Não foi possível criar o AtividadeBO." + motivo},
        {[] { TEmpresaBO bo(nullptr); }, "Não foi possível criar EmpresaBO." + motivo},
        {[] { TUsuarioBO bo(nullptr); }, "Não foi possível criar UsuarioBO." + motivo},
    };
    for (const auto& [cria, mensagem] : casos) EXPECT_EQ(teste::MensagemDaRecusaComo<Exception>(cria), mensagem);
}

TEST(CadastrosTest, ListOwnsItsItems) {
    BancoServico banco;
    TEmailNotificacaoDAO dao(&banco.Conexao());
    TEmailList lista;
    lista.Adiciona(0, "Suporte", "suporte@exemplo.com");
    lista.Adiciona(0, "Dono", "dono@exemplo.com");
    // Inserting writes the generated IDs back into the items the list holds, in list order, so the
    // second ID is the larger. The condition text of the read below carries its own ORDER BY to
    // make positions predictable.
    ASSERT_TRUE(dao.InsereLista(lista.Itens));
    EXPECT_GT(lista.Itens[0]->ID, 0);
    EXPECT_GT(lista.Itens[1]->ID, lista.Itens[0]->ID);
    auto lidos = dao.RetornaLista(" 1 = 1 ORDER BY ID");
    ASSERT_NE(lidos, nullptr);
    ASSERT_EQ(lidos->size(), 2u);
    EXPECT_EQ((*lidos)[1]->Email, "dono@exemplo.com");
}

}  // namespace
}  // namespace tv
