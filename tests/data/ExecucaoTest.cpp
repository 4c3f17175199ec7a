// Run records: their plan read on demand on a connection of its own, the
// activity rows and their queries, the counters and lists of the runs, the
// remark of any size, and the summary row written into an ERP database.
#include "data/model/BackupExecucao.h"

#include <gtest/gtest.h>

#include "data/bo/AtividadeBO.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/Criptografia.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/DadosServico.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using teste::BancoServico;

// Covers run and activity records from the object in memory to the stored row: the plan a run
// loads on demand, the remarks converted and cut on writing, the queries and counters that read
// them back, and the login and summary row used with an ERP database. Tests write through the DAOs
// or plain SQL and read back by the other way where the stored form matters. Those that load a
// plan through a run first point the shared connection factory at the test database, because the
// run opens its connection there. The fixture's database member is declared before dados, which is
// built on its connection.
class Execucoes : public ::testing::Test {
protected:
    // Attachments to the test database other than the fixture's own.
    std::string OutrasConexoes() {
        // Firebird's own background attachments have no remote protocol, so the filter keeps them
        // from shifting the count between two readings.
        return teste::Valor(banco.Conexao(),
                            "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                            "AND MON$REMOTE_PROTOCOL IS NOT NULL");
    }

    BancoServico banco;
    teste::DadosServico dados{banco.Conexao()};
};

using ExecucaoTest = Execucoes;

TEST_F(ExecucaoTest, PlanLoadedOnDemandOnAConnectionOfItsOwn) {
    teste::FabricaApontada fabrica(banco.Caminho());
    const int32_t um = dados.Plano("/erp/um.fdb"), dois = dados.Plano("/erp/dois.fdb");
    // Counted before any plan is read, so it already includes whatever the setup keeps open. Later
    // readings must return to this number, which shows that each plan read closes the connection
    // it opened.
    const std::string antes = OutrasConexoes();

    TExecucaoBackup execucao;
    EXPECT_EQ(execucao.Backup(), nullptr);
    execucao.ID_Backup = um;
    TPlanoBackup* plano = execucao.Backup();
    ASSERT_NE(plano, nullptr);
    EXPECT_EQ(plano->Origem, "/erp/um.fdb");
    EXPECT_EQ(plano->SenhaBD, "SENHA-CIFRADA");
    EXPECT_EQ(execucao.Backup(), plano) << "cached while ID_Backup stays";
    EXPECT_EQ(OutrasConexoes(), antes) << "the read's own connection is closed";

    // Changing ID_Backup is enough to make the next Backup() read again. The pointer obtained
    // earlier belongs to the run, so it should not be kept across such a change.
    execucao.ID_Backup = dois;
    ASSERT_NE(execucao.Backup(), nullptr);
    EXPECT_EQ(execucao.Backup()->Origem, "/erp/dois.fdb");
    execucao.ID_Backup = 0;
    EXPECT_EQ(execucao.Backup(), nullptr);
    // An ID with no row gives null just like ID 0, while a read that fails raises. A caller can
    // thus tell a plan that does not exist from a database that cannot answer.
    execucao.ID_Backup = 9999;
    EXPECT_EQ(execucao.Backup(), nullptr);

    TExecucaoRestore restauracao;
    restauracao.ID_Backup = dois;
    ASSERT_NE(restauracao.Backup(), nullptr);
    EXPECT_EQ(restauracao.Backup()->Origem, "/erp/dois.fdb");

    // A failed read raises and leaves nothing cached.
    execucao.ID_Backup = um;
    banco.Executa("DROP TABLE BACKUPS");
    EXPECT_THROW(execucao.Backup(), Exception);
    // The connection must be closed on the failing path too, or every failed read would leave one
    // attachment behind.
    EXPECT_EQ(OutrasConexoes(), antes);
}

TEST_F(ExecucaoTest, ThePlanReaderInstalledByTheServiceLayer) {
    teste::FabricaApontada fabrica(banco.Caminho());
    std::vector<int32_t> pedidos;
    // Taken before the reader is installed, so the lambda can check that the connection it
    // receives is open and is not the shared one.
    TSQLConnection* compartilhada = TConexao::get().getConn();
    DefineLeitorPlano([&](TSQLConnection* pConexao, int32_t pID) {
        EXPECT_NE(pConexao, nullptr);
        EXPECT_NE(pConexao, compartilhada);
        // The null test comes first so that a missing connection is reported as a failed
        // expectation and is not dereferenced.
        EXPECT_TRUE(pConexao && pConexao->Connected());
        pedidos.push_back(pID);
        auto plano = std::make_unique<TPlanoBackup>();
        plano->ID = pID;
        plano->Origem = "do leitor";
        return plano;
    });
    TExecucaoBackup execucao;
    execucao.ID_Backup = 42;
    EXPECT_EQ(execucao.Backup()->Origem, "do leitor");
    // This second call is answered from the cache, which is why pedidos ends up with a single 42.
    execucao.Backup();
    // The installed reader holds references to locals of this test, so it has to be removed before
    // they go out of scope; a later plan read would otherwise call into dead objects.
    DefineLeitorPlano({});
    EXPECT_EQ(pedidos, std::vector<int32_t>{42});
    execucao.ID_Backup = 43;
    EXPECT_EQ(execucao.Backup(), nullptr) << "the plain read again";
}

// Activities keep at most 499 characters, runs the whole text, both in
// WIN1252. gbak and gfix output arrives in raw chunks: bytes that are not
// UTF-8, a character cut at a chunk's edge, characters WIN1252 lacks; each
// becomes one "?" before the text is cut, so the row is never lost.
TEST_F(ExecucaoTest, ActivitiesCutAt499AndAreStoredInWin1252) {
    teste::GuardaRelogio relogio(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
    TAtividadeBO bo(&banco.Conexao());
    EXPECT_THROW(TAtividadeBO(nullptr), Exception);

    // The std::string constructor repeats a single byte, so characters of two or more bytes need
    // this loop.
    const auto vezes = [](const std::string& pPedaco, int pQuantas) {
        std::string s;
        for (int i = 0; i < pQuantas; ++i) s += pPedaco;
        return s;
    };
    struct Caso {
        const char* nome;
        std::string texto;
        std::string atividade;  // as stored
        std::string logado;     // the whole text in the Erro line; "" for none
        std::string execucao;   // as stored
    };
    const std::string a498(498, 'a'), a499(499, 'a');
    // Limits count characters, not bytes: 250 "a" plus 250 "é" is 750 bytes but 500 characters. A
    // text of 500 loses its last character with no log line; from 501 on the whole converted text
    // is logged as well. An emoji of four bytes becomes one "?", so 600 of them give 600 marks, of
    // which the activity keeps 499. The last literal is split after \xED because the "c" that
    // follows would be read as another hexadecimal digit.
    const std::vector<Caso> casos = {
        {"499", a499, a499, "", a499},
        {"500", std::string(500, 'b'), std::string(499, 'b'), "", std::string(500, 'b')},
        {"501", std::string(501, 'c'), std::string(499, 'c'), std::string(501, 'c'), std::string(501, 'c')},
        {"500 com acentos", std::string(250, 'a') + vezes("é", 250), std::string(250, 'a') + vezes("é", 249), "",
         std::string(250, 'a') + vezes("é", 250)},
        {"600 bytes de continuação soltos", std::string(600, '\x80'), std::string(499, '?'), std::string(600, '?'),
         std::string(600, '?')},
        {"bytes inválidos depois de texto", std::string(300, 'a') + std::string(300, '\xFF'),
         std::string(300, 'a') + std::string(199, '?'), std::string(300, 'a') + std::string(300, '?'),
         std::string(300, 'a') + std::string(300, '?')},
        {"caractere de dois bytes no corte", a498 + "éé", a498 + "é", "", a498 + "éé"},
        {"caractere cortado no fim do pedaço", a499 + "\xC3", a499, "", a499 + "?"},
        {"caracteres que o WIN1252 não tem", a498 + "中文", a498 + "?", "", a498 + "??"},
        {"emojis de quatro bytes", vezes("😀", 600), std::string(499, '?'), std::string(600, '?'),
         std::string(600, '?')},
        {"texto em WIN1252 cru", "In\xED" "cio", "In?cio", "", "In?cio"},
    };
    TExecucaoBackupDAO execucoes(&banco.Conexao());
    int32_t plano = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::CapturaLog log;
        // Every case gets a plan number of its own, from 101 upwards, so the select by ID_BACKUP
        // finds exactly the row this case wrote.
        ++plano;
        ASSERT_NO_THROW(bo.RegistraAtividade(plano, TStatusExecucao::seBackup, TTipoAcao::taInicio, c.texto));
        EXPECT_EQ(teste::Valor(banco.Conexao(),
                               "SELECT OBSERVACAO FROM ATIVIDADES WHERE ID_BACKUP = " + std::to_string(plano)),
                  c.atividade);
        // An empty logado means that no line at all is expected, and the full comparison also
        // fails if a line appears that should not.
        const std::vector<teste::LinhaLog> esperado =
            c.logado.empty() ? std::vector<teste::LinhaLog>{}
                             : std::vector<teste::LinhaLog>{{"ERRO", "TAtividadeDAO",
                                                             "Observação muito grande para ser salva na tabela de "
                                                             "Atividades: \r" +
                                                                 c.logado}};
        EXPECT_EQ(log.Linhas("TAtividadeDAO"), esperado);

        TExecucaoBackup execucao;
        execucao.ID_Backup = plano;
        execucao.Observacao = c.texto;
        // Insere fills execucao.ID, which the select below needs to find the row.
        ASSERT_NO_THROW(execucoes.Insere(execucao, ""));
        EXPECT_EQ(teste::Valor(banco.Conexao(), "SELECT OBSERVACAO FROM BACKUPS_EXECUCAO WHERE ID = " +
                                                    std::to_string(execucao.ID)),
                  c.execucao);
    }

    ASSERT_TRUE(bo.RegistraAtividade(7, TStatusExecucao::seCompactacao, TTipoAcao::taInicio, "seta → fora"));
    ASSERT_TRUE(bo.RegistraAtividade(7, TStatusExecucao::seErro, TTipoAcao::taNull, "sem ação"));
    TSQLQuery q(&banco.Conexao());
    // Casting to OCTETS returns the stored bytes without conversion, so the test sees the single
    // byte ED for "í" that WIN1252 uses, where UTF-8 would hold C3 AD. The second row, written
    // with taNull, must have an empty action.
    q.SetSQL("SELECT CAST(ACAO AS VARCHAR(100) CHARACTER SET OCTETS) AS BYTES, OBSERVACAO, TIPO, DATA_HORA "
             "FROM ATIVIDADES WHERE ID_BACKUP = 7 ORDER BY ID");
    q.Open();
    EXPECT_EQ(q.FieldByName("BYTES").AsString(), std::string("\x49\x6E\xED\x63\x69\x6F"));
    EXPECT_EQ(q.FieldByName("OBSERVACAO").AsString(), "seta ? fora");
    EXPECT_EQ(q.FieldByName("TIPO").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("DATA_HORA").AsDateTime(), EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
    q.Next();
    EXPECT_EQ(q.FieldByName("BYTES").AsString(), "");
}

TEST_F(ExecucaoTest, ActivityQueries) {
    banco.Executa("DELETE FROM ATIVIDADES");
    // The remark repeats the date text, so a result can be recognised by its remark alone without
    // reading the date column.
    const auto insere = [&](int plano, int tipo, const char* acao, const char* quando) {
        banco.Executa("INSERT INTO ATIVIDADES (ID_BACKUP, TIPO, ACAO, DATA_HORA, OBSERVACAO) VALUES (" +
                      std::to_string(plano) + ", " + std::to_string(tipo) + ", '" + acao + "', '" + quando +
                      "', '" + quando + "')");
    };
    insere(1, 2, "Início", "2024-05-01 08:00");
    insere(1, 2, "Conclusão", "2024-05-01 09:00");
    insere(1, 6, "Erro", "2024-05-02 23:59:59");
    insere(2, 2, "Início", "2024-05-03 00:00");
    TAtividadeBO bo(&banco.Conexao());
    // Takes month, day, hour and minute from each remark, for instance "05-02 23:59" out of
    // "2024-05-02 23:59:59", and joins them in the order returned, so one comparison checks both
    // content and sorting. A null list becomes "nulo", which keeps it apart from an empty one.
    const auto textos = [](const std::unique_ptr<TListaObjetos<TAtividadeModel>>& pLista) {
        if (!pLista) return std::string("nulo");
        std::string t;
        for (const auto& a : *pLista) t += (t.empty() ? "" : "|") + a->Observacao.substr(5, 11);
        return t;
    };
    const TDateTime dia1 = EncodeDate(2024, 5, 1), dia2 = EncodeDate(2024, 5, 2), dia3 = EncodeDate(2024, 5, 3);
    struct Caso {
        const char* nome;
        int plano;
        TDateTime ini, fim;
        TStatusExecucao tipo;
        TTipoAcao acao;
        std::string esperado;
    };
    // A date of 0, seNull and taNull each leave their filter out. The end date covers its whole
    // day: from day 2 to day 2 finds 23:59:59 but not midnight of day 3. When the start lies after
    // the end, the end is dropped, so day 2 to day 1 returns everything from day 2 onwards.
    const std::vector<Caso> casos = {
        {"tudo, mais novas primeiro", 0, 0, 0, TStatusExecucao::seNull, TTipoAcao::taNull,
         "05-03 00:00|05-02 23:59|05-01 09:00|05-01 08:00"},
        {"do plano 1 no dia 2 inteiro", 1, dia2, dia2, TStatusExecucao::seNull, TTipoAcao::taNull, "05-02 23:59"},
        {"início depois do fim: só o início", 0, dia2, dia1, TStatusExecucao::seNull, TTipoAcao::taNull,
         "05-03 00:00|05-02 23:59"},
        {"pela palavra da ação", 0, 0, 0, TStatusExecucao::seNull, TTipoAcao::taInicio, "05-03 00:00|05-01 08:00"},
        {"pelo estágio", 0, dia1, dia3, TStatusExecucao::seErro, TTipoAcao::taNull, "05-02 23:59"},
        {"nada: nulo", 3, 0, 0, TStatusExecucao::seNull, TTipoAcao::taNull, "nulo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(textos(bo.RetornaAtividades(c.plano, c.ini, c.fim, c.tipo, c.acao)), c.esperado);
    }
    EXPECT_EQ(bo.RetornaAtividades(1, 2)->size(), 2u);
    // A second argument of 0 does not narrow the result, so all three rows of plan 1 come back.
    EXPECT_EQ(bo.RetornaAtividades(1, 0)->size(), 3u);
    EXPECT_EQ(TAtividadeBO::RetornaTipoAtividade(3), "Compacatação");
    EXPECT_EQ(TAtividadeBO::RetornaTipoAtividade(9), "");
}

TEST_F(ExecucaoTest, CountersAndListsOfTheRuns) {
    using S = TStatusExecucao;
    using T = TStatusTransferencia;
    const auto manual = [](TExecucaoBackup& e) { e.Backup_Manual = true; };
    const int32_t plano = dados.Plano("/erp/contado.fdb"), unico = dados.Plano("/erp/unico.fdb");
    dados.Execucao(plano, S::seConcluido, T::stConcluido);
    dados.Execucao(plano, S::seConcluido, T::stConcluido, manual);
    dados.Execucao(plano, S::seErro, T::stConcluido);
    dados.Execucao(plano, S::seConcluido, T::stErro, manual);
    dados.Execucao(unico, S::seAdicionado, T::stNull);
    TExecucaoBackupDAO dao(&banco.Conexao());
    // The first figure is the number of runs. The four runs split two and two both by outcome (two
    // concluded in both stages, two with an error in one) and by the manual flag, so the remaining
    // figures are all 2. Counts come as text, and a plan without runs gives zeros, not an empty
    // list.
    EXPECT_EQ(dao.RetornaNumerosExecucoes(plano), (std::vector<std::string>{"4", "2", "2", "2"}));
    EXPECT_EQ(dao.RetornaNumerosExecucoes(9999), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_TRUE(dao.PossuiExecucoes(plano));
    // One run is not enough for a true answer here, so this method cannot be used to ask whether a
    // plan has run at all.
    EXPECT_FALSE(dao.PossuiExecucoes(unico)) << "exactly one run";
    EXPECT_EQ(dao.RetornaListaFirst(" ID_BACKUP = " + std::to_string(plano), 3)->size(), 3u);
    // No match gives a null pointer, so callers must test the result before asking for its size.
    EXPECT_EQ(dao.RetornaListaFirst(" 1 = 0", 3), nullptr);

    banco.Executa("INSERT INTO RESTORES_EXECUCAO (ID_BACKUP, ID_RESTORE_CLOUD, STATUS, STATUS_TRANSF) VALUES (" +
                  std::to_string(plano) + ", 1, 7, 3)");
    banco.Executa("INSERT INTO RESTORES_EXECUCAO (ID_BACKUP, ID_RESTORE_CLOUD, STATUS, STATUS_TRANSF) VALUES (" +
                  std::to_string(plano) + ", 2, 6, 4)");
    TExecucaoRestoreDAO restauracoes(&banco.Conexao());
    EXPECT_EQ(restauracoes.RetornaNumerosExecucoes(plano), (std::vector<std::string>{"2", "1", "1"}));
    EXPECT_EQ(restauracoes.RetornaListaFirst(TCondicao(), 1)->size(), 1u);

    // A failure is logged with its message alone; what was built is kept.
    banco.Executa("DROP TABLE RESTORES_EXECUCAO");
    teste::CapturaLog log;
    // A failed count returns an empty vector, unlike the row of zeros for a plan without runs, so
    // indexing the result needs a size check first.
    EXPECT_EQ(restauracoes.RetornaNumerosExecucoes(plano), std::vector<std::string>{});
    EXPECT_EQ(restauracoes.RetornaListaFirst(TCondicao(), 1), nullptr);
    const auto linhas = log.Linhas("TExecucaoRestoreDAO");
    ASSERT_EQ(linhas.size(), 2u);
    for (const auto& linha : linhas) {
        EXPECT_EQ(linha.Nivel, "ERRO");
        EXPECT_NE(linha.Texto.find("RESTORES_EXECUCAO"), std::string::npos) << "Firebird's own message";
        EXPECT_EQ(linha.Texto.find("Não foi possível"), std::string::npos) << "no phrase of its own";
    }
}

TEST_F(ExecucaoTest, RunRemarkInABlobOfAnySize) {
    TExecucaoBackupDAO dao(&banco.Conexao());
    TExecucaoBackup execucao;
    execucao.ID_Backup = 1;
    // At 40000 characters the text is past what a Firebird VARCHAR can hold, so it only survives
    // if it is written and read as a blob. The accents and the arrow at the end show that nothing
    // was cut and that the WIN1252 conversion still applies.
    execucao.Observacao = std::string(40000, 'x') + " çã → fim";
    ASSERT_TRUE(dao.Insere(execucao, ""));
    auto lida = dao.Retorna(" ID = " + std::to_string(execucao.ID));
    ASSERT_NE(lida, nullptr);
    EXPECT_EQ(lida->Observacao, std::string(40000, 'x') + " çã ? fim");
}

TEST_F(ExecucaoTest, SummaryRowInTheERPDatabase) {
    teste::BancoTeste erp;
    TExecucaoBackupDAO dao(&banco.Conexao());
    teste::CapturaLog log;
    // The table does not exist yet in this database, so the write fails; the failure must come
    // back as false with one logged line, not as an exception.
    EXPECT_FALSE(dao.AtualizaStatusBackupNoBancoDeOrigem(2, &erp.Conexao())) << "no PARADIV table";
    const auto linhas = log.Linhas("TExecucaoBackupDAO");
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].Nivel, "ERRO");
    EXPECT_NE(linhas[0].Texto.find("PARADIV"), std::string::npos);

    erp.Executa("CREATE TABLE PARADIV (ID_DESCRICAO VARCHAR(40) NOT NULL PRIMARY KEY, TIPO CHAR(1), "
                "CAMPOINTEGER INTEGER, OUTRO VARCHAR(10) DEFAULT 'x')");
    // A row that is not ours must come through both calls unchanged, which the listing of the
    // whole table verifies.
    erp.Executa("INSERT INTO PARADIV (ID_DESCRICAO, TIPO, CAMPOINTEGER) VALUES ('OUTRA_LINHA', 'S', 9)");
    const std::string linha =
        "SELECT LIST(ID_DESCRICAO || ':' || TIPO || ':' || CAMPOINTEGER, ' ') FROM "
        "(SELECT * FROM PARADIV ORDER BY ID_DESCRICAO)";
    ASSERT_TRUE(dao.AtualizaStatusBackupNoBancoDeOrigem(5, &erp.Conexao()));
    EXPECT_EQ(teste::Valor(erp.Conexao(), linha), "OUTRA_LINHA:S:9 TIDEVAULT_STATUSBACKUP:I:5");
    erp.Executa("UPDATE PARADIV SET TIPO = 'X' WHERE ID_DESCRICAO = 'TIDEVAULT_STATUSBACKUP'");
    ASSERT_TRUE(dao.AtualizaStatusBackupNoBancoDeOrigem(1, &erp.Conexao()));
    EXPECT_EQ(teste::Valor(erp.Conexao(), linha), "OUTRA_LINHA:S:9 TIDEVAULT_STATUSBACKUP:I:1");
}

// The plan keeps the ERP database's password scrambled, as the table holds
// it; the login it hands out carries it in clear, and that login opens the
// ERP database as it stands.
TEST_F(ExecucaoTest, ERPDatabaseLoginComesOutOfThePlanInClear) {
    // The key has to be installed before the password is scrambled below, and LoginOrigem needs
    // the same key to get the clear text back.
    teste::InstalaChaveCriptografiaPadrao();
    teste::BancoTeste erp;
    const TParametrosConexao servidor = erp.Parametros();
    const std::string cifrada =
        TCriptografia::get().encriptaString(servidor.Password, static_cast<int32_t>(servidor.Password.size()));
    const int32_t id = dados.Plano(servidor.Database, [&](TPlanoBackup& p) {
        p.UsuarioBD = servidor.User_Name;
        p.SenhaBD = cifrada;
    });
    TPlanoBackupDAO dao(&banco.Conexao());
    const auto lido = dao.Retorna(TCondicao(" ID = :ID").Parametro("ID", id));
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->SenhaBD, cifrada);

    const TParametrosConexao login = lido->LoginOrigem();
    EXPECT_EQ(login.Database, servidor.Database);
    EXPECT_EQ(login.User_Name, servidor.User_Name);
    EXPECT_EQ(login.Password, servidor.Password);
    // Opening a real connection proves that the decoded login works as a whole, beyond matching
    // field by field.
    auto conexao = TConexao().CreateConnection(login);
    ASSERT_NE(conexao, nullptr);
    // Firebird stores unquoted user names in capitals, so the name is raised before comparing.
    // RDB$DATABASE holds exactly one row, which makes it suitable for reading a single value.
    EXPECT_EQ(teste::Valor(*conexao, "SELECT CURRENT_USER FROM RDB$DATABASE"), MaiusculasAscii(servidor.User_Name));

    // No stored password: nothing to decode, the default login decides.
    lido->SenhaBD.clear();
    EXPECT_EQ(lido->LoginOrigem().Password, "");
}

}  // namespace
}  // namespace tv
