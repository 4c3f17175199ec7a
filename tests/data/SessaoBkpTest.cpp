// The session: settings snapshot and its reload rules, work folders, the
// unfinished runs and the one-backup gate.
#include "data/SessaoBkp.h"

#include <gtest/gtest.h>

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

using teste::BancoServico;
using R = TConfiguracoesRecord;

std::string Campo(const R& r, bool R::*pCampo) { return r.*pCampo ? "1" : "0"; }
std::string Campo(const R& r, std::string R::*pCampo) { return r.*pCampo; }
std::string Campo(const R& r, int32_t R::*pCampo) { return std::to_string(r.*pCampo); }
std::string Campo(const R& r, TDateTime R::*pCampo) { return r.*pCampo == 0 ? "0" : FormatDateTime("yyyy-mm-dd", r.*pCampo); }

// Waits (up to ten seconds) until another attachment of the database is
// running a statement whose text holds pTrecho, as a read held by a lock is.
bool OutraConexaoExecuta(TSQLConnection& pConexao, const std::string& pTrecho) {
    for (int i = 0; i < 1000; ++i) {
        if (teste::Valor(pConexao, "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
                                   "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING '" + pTrecho + "'") != "0")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Sessao : public ::testing::Test {
protected:
    Sessao() {
        banco.Executa("DELETE FROM CONFIGURACOES");
        banco.Executa("DELETE FROM PARALOGIN");
    }
    void Linha(const std::string& pNome, const std::string& pValor) {
        TSQLQuery q(&banco.Conexao());
        q.SetSQL("UPDATE OR INSERT INTO CONFIGURACOES (NOMECONFIG, VALOR) VALUES (:N, :V) MATCHING (NOMECONFIG)");
        q.ParamByName("N").AsString(pNome);
        q.ParamByName("V").AsString(pValor);
        q.ExecSQL();
    }

    BancoServico banco;
};

TEST_F(Sessao, CadaChaveTemUmCampoEUmaRegra) {
    struct Caso {
        std::string chave, valor;
        std::function<std::string(const R&)> campo;
        std::string esperado;
    };
    const auto c = [](auto pCampo) { return [pCampo](const R& r) { return Campo(r, pCampo); }; };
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
        banco.Executa("DELETE FROM CONFIGURACOES");
        Linha(caso.chave, caso.valor);
        TSessaoBkp sessao;
        const R r = sessao.getConfiguracoes(&banco.Conexao());
        EXPECT_TRUE(r.Loaded);
        EXPECT_EQ(caso.campo(r), caso.esperado);
    }
}

TEST_F(Sessao, ProxyVemDaLinhaDeParalogin) {
    Linha("UPLOADHTTP", "1");
    banco.Executa("INSERT INTO PARALOGIN (UTILIZAPROXY, PROXY, PORTAPROXY, AUTENTICACAOPROXY, USUARIOPROXY, SENHAPROXY) "
                  "VALUES ('S', 'proxy.local', 3128, 's', 'joao', 'CIFRADA')");
    TSessaoBkp sessao;
    const R r = sessao.getConfiguracoes(&banco.Conexao());
    EXPECT_TRUE(r.UsaProxy);
    EXPECT_EQ(r.EnderecoProxy, "proxy.local");
    EXPECT_EQ(r.PortaProxy, 3128);
    EXPECT_FALSE(r.AutenticacaoProxy) << "only S";
    EXPECT_EQ(r.UsuarioProxy, "joao");
    EXPECT_EQ(r.SenhaProxy, "CIFRADA");
}

TEST_F(Sessao, RegrasDeRecarga) {
    TSessaoBkp sessao;
    // Nothing in CONFIGURACOES: not loaded, and every read asks again.
    EXPECT_FALSE(sessao.CarregaConfiguracoes(&banco.Conexao()));
    banco.Executa("INSERT INTO PARALOGIN (UTILIZAPROXY) VALUES ('S')");
    R r = sessao.getConfiguracoes(&banco.Conexao());
    EXPECT_FALSE(r.Loaded);
    EXPECT_FALSE(r.UsaProxy) << "no proxy either";
    Linha("EMAIL_PORTA", "2525");
    Linha("ENVIAEMAILSUCESSO", "1");
    r = sessao.getConfiguracoes(&banco.Conexao());
    EXPECT_TRUE(r.Loaded);
    EXPECT_EQ(r.Email_Porta, 2525);
    EXPECT_TRUE(r.UsaProxy);

    // Loaded: the database is not read again until RecarregaDados.
    Linha("EMAIL_PORTA", "465");
    EXPECT_EQ(sessao.getConfiguracoes(&banco.Conexao()).Email_Porta, 2525);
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
    EXPECT_TRUE(r.EnviaEmailSucesso);
    EXPECT_TRUE(r.UsaProxy);
    EXPECT_EQ(r.SenhaProxy, "");

    // A read that fails half-way changes nothing and is not marked loaded.
    Linha("EMAIL_PORTA", "25");
    banco.Executa("DROP TABLE PARALOGIN");
    sessao.RecarregaDados();
    EXPECT_THROW(sessao.getConfiguracoes(&banco.Conexao()), Exception);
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
TEST_F(Sessao, MudancaFeitaDuranteUmaCargaValeDepoisDela) {
    Linha("EMAIL_PORTA", "25");
    banco.Executa("CREATE TABLE ESPERA (X INTEGER)");
    banco.Executa("INSERT INTO ESPERA VALUES (1)");
    banco.Executa("DROP TABLE PARALOGIN");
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
        std::unique_ptr<TSQLConnection> bloqueio = banco.NovaConexao();
        std::unique_ptr<TSQLConnection> leitura = banco.NovaConexao();
        bloqueio->StartTransaction();
        TSQLQuery trava(bloqueio.get());
        trava.SetSQL("UPDATE ESPERA SET X = 2");
        trava.ExecSQL();

        std::thread carga([&] { sessao.getConfiguracoes(leitura.get()); });
        EXPECT_TRUE(OutraConexaoExecuta(banco.Conexao(), "from PARALOGIN"));
        auto mudanca = std::async(std::launch::async, [&] { caso.mudanca(sessao); });
        // Time for a change that does not wait for the load to be made first.
        mudanca.wait_for(std::chrono::milliseconds(200));
        bloqueio->Rollback();
        carga.join();
        mudanca.get();

        EXPECT_TRUE(caso.valeDepois(sessao.getConfiguracoes(leitura.get())));
        leitura->Close();
        bloqueio->Close();
    }
}

TEST_F(Sessao, PastasDeTrabalho) {
    teste::PastaTemporaria app;
    DefinePastaAplicacao(app.Caminho());
    struct Caso {
        const char* valor;
        std::string tmp;
    };
    const std::vector<Caso> casos = {
        {"   ", app.Caminho() + "TMP/"},
        {"", app.Caminho() + "TMP/"},
        {"/dados/tmp", "/dados/tmp/"},
        {"/dados/tmp/", "/dados/tmp/"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("'") + c.valor + "'");
        Linha("DIRETORIOTMP", c.valor);
        TSessaoBkp sessao;
        EXPECT_EQ(sessao.DiretorioTMP(&banco.Conexao()), c.tmp);
        EXPECT_EQ(sessao.DiretorioRestore(&banco.Conexao()), c.tmp + "Restore/");
    }
    DefinePastaAplicacao("");
}

class SessaoExecucoes : public Sessao {
protected:
    int32_t Plano(const std::string& pOrigem) { return dados.Plano(pOrigem); }
    // Stages by their stored numbers; each run starts on 2024-01-01 + its stage.
    int32_t Execucao(int32_t pPlano, int pStatus, int pTransf, int32_t pAgendamento = 0) {
        return dados.Execucao(pPlano, static_cast<TStatusExecucao>(pStatus), static_cast<TStatusTransferencia>(pTransf),
                              [&](TExecucaoBackup& e) {
                                  e.ID_Agendamento = pAgendamento;
                                  e.Inicio = EncodeDate(2024, 1, 1) + pStatus;
                              });
    }
    static std::string Resumo(const std::vector<TInfoExecucaoBackup>& pItens) {
        std::string t;
        for (const auto& i : pItens)
            t += (t.empty() ? "" : " ") + std::to_string(static_cast<int>(i.Status)) + "/" +
                 std::to_string(static_cast<int>(i.Status_Transf)) + "@" + i.Origem_Backup;
        return t;
    }

    teste::FabricaApontada fabrica{banco.Caminho()};
    teste::DadosServico dados{banco.Conexao()};
};

TEST_F(SessaoExecucoes, ListaDasExecucoesNaoConcluidasEAPortaDeUmBackup) {
    const int32_t a = Plano("/erp/a.fdb"), b = Plano("/erp/b.fdb");
    for (int status = 0; status <= 8; ++status) Execucao(status % 2 ? a : b, status, status == 5 ? 2 : 1, 10 + status);
    Execucao(9999, 2, 0);  // a run whose plan is gone

    TSessaoBkp sessao;
    ASSERT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()));
    TInfoExecucaoBackupList& lista = sessao.InfoExecucoesBackup();
    EXPECT_EQ(Resumo(lista.Itens()),
              "1/1@/erp/a.fdb 2/1@/erp/b.fdb 3/1@/erp/a.fdb 4/1@/erp/b.fdb 5/2@/erp/a.fdb 8/1@/erp/b.fdb 2/0@");
    EXPECT_EQ(lista.CountOfBackupsEmExecucao(), 4) << "2, 3, 4 and the run of the missing plan";
    EXPECT_EQ(lista.CountOfBackupsEmTransferencia(), 1);
    const auto primeira = lista.Itens().front();
    EXPECT_EQ(primeira.TipoExecucaoBackup, TTipoExecucaoBackup::ebAgendado);
    EXPECT_EQ(primeira.ID_Agendamento, 11);
    EXPECT_EQ(primeira.Inicio, EncodeDate(2024, 1, 2));

    using S = TStatusExecucao;
    using T = TStatusTransferencia;
    EXPECT_EQ(Resumo(lista.ItemsByStatusExecucao({S::seBackup, S::seFilaTransferencia})->Itens()),
              "2/1@/erp/b.fdb 8/1@/erp/b.fdb 2/0@");
    EXPECT_EQ(lista.ItemsByStatusExecucao({})->Count(), 0);
    EXPECT_EQ(Resumo(lista.ItemsByStatusTransferencia({T::stEmTransferencia})->Itens()), "5/2@/erp/a.fdb");
    EXPECT_EQ(Resumo(lista.ItemsByStatus({S::seBackup}, {T::stNull})->Itens()), "2/0@");
    EXPECT_EQ(lista.ItemsByStatus({S::seBackup}, {})->Count(), 0);
    EXPECT_EQ(lista.ItemsByStatus({}, {T::stAdicionado})->Count(), 0);

    struct Caso {
        const char* nome;
        int esperado;
        std::function<int()> busca;
    };
    const std::vector<Caso> casos = {
        {"pelo plano", 1, [&] { return lista.CustomIndexOf(b, std::string("/outro")); }},
        {"pela origem com brancos", 0, [&] { return lista.CustomIndexOf(777, std::string("  /erp/a.fdb ")); }},
        {"origem vazia não casa com a entrada sem plano", -1, [&] { return lista.CustomIndexOf(777, std::string()); }},
        {"pelo registro", 2, [&] {
             TInfoExecucaoBackup info;
             info.ID_Backup = 0;
             info.Origem_Backup = "/erp/a.fdb";
             return lista.CustomIndexOf(info) == 0 ? 2 : -2;
         }},
        {"pelo tipo", 0, [&] { return lista.CustomIndexOf(TTipoExecucaoBackup::ebAgendado); }},
        {"tipo ausente", -1, [&] { return lista.CustomIndexOf(TTipoExecucaoBackup::ebManual); }},
        {"plano e agendamento", 2, [&] { return lista.CustomIndexOf(a, int32_t{13}); }},
        {"agendamento de outro plano", -1, [&] { return lista.CustomIndexOf(b, int32_t{13}); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.busca(), c.esperado);
    }
}

TEST_F(SessaoExecucoes, APortaNaoAbreQuandoALeituraFalha) {
    const int32_t a = Plano("/erp/a.fdb");
    Execucao(a, 2, 0);
    Execucao(a, 8, 1);
    TSessaoBkp sessao;
    ASSERT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(nullptr)) << "on a connection from the factory";
    ASSERT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);

    banco.Executa("ALTER TABLE BACKUPS_EXECUCAO ALTER COLUMN STATUS TO STATUS_ANTIGO");
    {
        teste::CapturaLog log;
        EXPECT_FALSE(sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()));
        EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1) << "the previous list stays";
        EXPECT_EQ(sessao.InfoExecucoesBackup().Count(), 2);
        const auto linhas = log.Linhas("TSessaoBkp");
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_EQ(linhas[0].Nivel, "ERRO");
        EXPECT_EQ(linhas[0].Texto.rfind("Não foi possível sincronizar os dados da sessão compartilhada. Motivo: "
                                        "Não foi possível retornar os registros da tabela BACKUPS_EXECUCAO. ",
                                        0),
                  0u)
            << linhas[0].Texto;
    }

    // Plans that cannot be read: each entry is kept, with an empty origin.
    banco.Executa("ALTER TABLE BACKUPS_EXECUCAO ALTER COLUMN STATUS_ANTIGO TO STATUS");
    banco.Executa("DROP TABLE BACKUPS");
    teste::CapturaLog log;
    EXPECT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()));
    EXPECT_EQ(Resumo(sessao.InfoExecucoesBackup().Itens()), "2/0@ 8/1@");
    EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);
    size_t avisos = 0;
    for (const auto& linha : log.Linhas("TSessaoBkp"))
        avisos += linha.Texto.rfind("Não foi possível carregar o plano do backup ID: " + std::to_string(a) +
                                        ". Motivo: ",
                                    0) == 0;
    EXPECT_EQ(avisos, 2u);
}

// Two rebuilds at once: the one that read the database first and finishes
// last must not bring back the older picture, in which the backup running
// now is missing and the gate would open. The first rebuild is held at the
// end of its read: the view's procedure, after returning the rows, waits
// until a sequence is raised (the rebuild reads in a read-only transaction,
// which may not write or wait on a lock; sequences stand outside
// transactions); each read takes a turn of its own from another sequence.
TEST_F(SessaoExecucoes, ReconstrucaoMaisAntigaNaoSubstituiAMaisNova) {
    const int32_t a = Plano("/erp/a.fdb");
    banco.Executa("CREATE TABLE EXECUCOES (ID INTEGER, ID_BACKUP INTEGER, ID_AGENDAMENTO INTEGER, DATA_INICIO "
                  "TIMESTAMP, STATUS INTEGER, STATUS_TRANSF INTEGER)");
    banco.Executa("CREATE SEQUENCE G_VEZ");
    banco.Executa("CREATE SEQUENCE G_SOLTA");
    banco.Executa("DROP TABLE BACKUPS_EXECUCAO");
    banco.Executa("CREATE PROCEDURE P_EXECUCOES RETURNS (ID INTEGER, ID_BACKUP INTEGER, ID_AGENDAMENTO INTEGER, "
                  "DATA_INICIO TIMESTAMP, STATUS INTEGER, STATUS_TRANSF INTEGER) AS DECLARE VARIABLE N INTEGER; "
                  "BEGIN FOR SELECT ID, ID_BACKUP, ID_AGENDAMENTO, DATA_INICIO, STATUS, STATUS_TRANSF FROM EXECUCOES "
                  "INTO :ID, :ID_BACKUP, :ID_AGENDAMENTO, :DATA_INICIO, :STATUS, :STATUS_TRANSF DO SUSPEND; "
                  "N = GEN_ID(G_VEZ, 1); "
                  "IF (N = 1) THEN WHILE (GEN_ID(G_SOLTA, 0) = 0) DO N = 1; END");
    banco.Executa("CREATE VIEW BACKUPS_EXECUCAO AS SELECT * FROM P_EXECUCOES");
    banco.Executa("INSERT INTO EXECUCOES VALUES (1, " + std::to_string(a) + ", 0, NULL, 8, 1)");

    TSessaoBkp sessao;
    std::thread primeira([&] { sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()); });
    EXPECT_TRUE(OutraConexaoExecuta(banco.Conexao(), "from BACKUPS_EXECUCAO"));
    // A backup starts meanwhile; the second rebuild sees it.
    banco.Executa("INSERT INTO EXECUCOES VALUES (2, " + std::to_string(a) + ", 0, NULL, 2, 0)");
    EXPECT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()));
    EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);

    banco.Executa("SELECT GEN_ID(G_SOLTA, 1) FROM RDB$DATABASE");
    primeira.join();
    EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);
    EXPECT_EQ(sessao.InfoExecucoesBackup().Count(), 2);
}

TEST_F(SessaoExecucoes, APortaVeUmSoEstadoEnquantoOutraConexaoMudaOBackupDeExecucao) {
    const int32_t a = Plano("/erp/a.fdb");
    const int32_t x = Execucao(a, 2, 0);
    banco.Executa("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN "
                  "INSERT INTO BACKUPS_EXECUCAO (ID_BACKUP, ID_DESTINO, STATUS, STATUS_TRANSF) VALUES (" +
                  std::to_string(a) + ", 0, 7, 3); I = I + 1; END END");
    const int32_t y = Execucao(a, 7, 0);

    std::atomic<bool> fim{false};
    std::atomic<int> trocas{0};
    std::string erroEscritor;
    std::thread escritor([&] {
        try {
            std::unique_ptr<TSQLConnection> conexao = banco.NovaConexao();
            TSQLQuery sai(conexao.get()), entra(conexao.get());
            sai.SetSQL("UPDATE BACKUPS_EXECUCAO SET STATUS = 7 WHERE ID = :ID");
            entra.SetSQL("UPDATE BACKUPS_EXECUCAO SET STATUS = 2 WHERE ID = :ID");
            for (int32_t de = x, para = y; !fim; std::swap(de, para), ++trocas) {
                conexao->StartTransaction();
                sai.ParamByName("ID").AsInteger(de);
                sai.ExecSQL();
                entra.ParamByName("ID").AsInteger(para);
                entra.ExecSQL();
                conexao->Commit();
            }
        } catch (const std::exception& e) {
            erroEscritor = e.what();
        }
    });

    TSessaoBkp sessao;
    std::vector<int> vistos;
    std::unique_ptr<TSQLConnection> leitura = banco.NovaConexao();
    while (vistos.size() < 40 || trocas < 40) {
        ASSERT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(leitura.get()));
        vistos.push_back(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao());
        if (vistos.size() > 400) break;
    }
    fim = true;
    escritor.join();
    leitura->Close();
    EXPECT_EQ(erroEscritor, "");
    EXPECT_GE(trocas, 40);
    EXPECT_EQ(std::count(vistos.begin(), vistos.end(), 1), static_cast<std::ptrdiff_t>(vistos.size()))
        << "leituras: " << vistos.size() << ", com 0: " << std::count(vistos.begin(), vistos.end(), 0)
        << ", com 2: " << std::count(vistos.begin(), vistos.end(), 2);
}

TEST_F(Sessao, UsuarioEPermissoes) {
    TSessaoBkp sessao;
    EXPECT_EQ(sessao.Usuario(), nullptr);
    EXPECT_FALSE(sessao.UsuarioPossuiPermissao(TPermissoesUsuario::puLOG, &banco.Conexao()));
    TUsuarioBO usuarios(&banco.Conexao());
    auto admin = usuarios.RetornaUsuario(std::string("ADMIN"));
    ASSERT_NE(admin, nullptr);
    sessao.setUsuario(admin.get(), &banco.Conexao());
    EXPECT_EQ(sessao.Usuario()->Nome, "ADMIN");
    EXPECT_TRUE(sessao.UsuarioPossuiPermissao(TPermissoesUsuario::puLOG, &banco.Conexao()));
    EXPECT_FALSE(sessao.UsuarioPossuiPermissao(TPermissoesUsuario::puNULL, &banco.Conexao()));
    sessao.setUsuario(nullptr, &banco.Conexao());
    EXPECT_FALSE(sessao.UsuarioPossuiPermissao(TPermissoesUsuario::puLOG, &banco.Conexao()));
}

TEST(SessaoUnica, UmaSoSessaoPorProcesso) {
    std::vector<TSessaoBkp*> vistas(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < vistas.size(); ++i) threads.emplace_back([&, i] { vistas[i] = &TSessaoBkp::get(); });
    for (auto& t : threads) t.join();
    for (TSessaoBkp* s : vistas) EXPECT_EQ(s, vistas[0]);
}

// Many threads on one session at once: reloads, in-memory changes, copies of
// the snapshot, rebuilds of the run list and the gate. Run under
// ThreadSanitizer by the TSan build (see tests/README or CMake option
// TIDEVAULT_TSAN).
TEST_F(SessaoExecucoes, UsoConcorrenteDaSessao) {
    Linha("EMAIL_PORTA", "2525");
    const int32_t a = Plano("/erp/a.fdb");
    Execucao(a, 2, 0);
    Execucao(a, 1, 0);
    TSessaoBkp sessao;
    std::atomic<int> falhas{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            std::unique_ptr<TSQLConnection> conexao = banco.NovaConexao();
            for (int i = 0; i < 8; ++i) {
                try {
                    switch ((t + i) % 4) {
                        case 0:
                            if (sessao.getConfiguracoes(conexao.get()).Email_Porta != 2525) ++falhas;
                            break;
                        case 1:
                            sessao.RecarregaDados();
                            sessao.setConfiguracoes("CIENCIAFALHA", i % 2 ? "1" : "0");
                            break;
                        case 2:
                            if (!sessao.SincronizaDadosSessaoCompartilhada(conexao.get())) ++falhas;
                            break;
                        case 3: {
                            const int emExecucao = sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao();
                            if (emExecucao != 0 && emExecucao != 1) ++falhas;
                            sessao.InfoExecucoesBackup().ItemsByStatusExecucao({TStatusExecucao::seBackup});
                            break;
                        }
                    }
                } catch (const std::exception&) {
                    ++falhas;
                }
            }
            conexao->Close();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(falhas.load(), 0);
    EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);
}

}  // namespace
}  // namespace tv
