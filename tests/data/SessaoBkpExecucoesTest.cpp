// The session's list of unfinished runs and the one-backup gate: a failed
// read keeps the gate shut, an older rebuild never replaces a newer one, one
// state is seen while another connection changes the running backup, and
// threads use the session at once.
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

// Tests of the session's list of runs, built from rows in a real database. Rows go in through the
// fixture's helpers or raw SQL, SincronizaDadosSessaoCompartilhada rebuilds the list from them,
// and the tests then read InfoExecucoesBackup() by counts, filters and searches. The list changes
// only through a rebuild, so a test must synchronise before it reads. The later tests put rebuilds
// beside other threads and connections, where the count of running backups must still match one
// committed state.
class SessaoBkpExecucoesTest : public Sessao {
protected:
    int32_t Plano(const std::string& pOrigem) { return dados.Plano(pOrigem); }
    // Stages by their stored numbers; each run starts on 2024-01-01 + its stage.
    int32_t Execucao(int32_t pPlano, int pStatus, int pTransf, int32_t pAgendamento = 0) {
        // The value returned is the row's ID, which the test with the two swapped runs uses in its
        // updates. The stages are cast from plain numbers, so a test can loop over them.
        return dados.Execucao(pPlano, static_cast<TStatusExecucao>(pStatus), static_cast<TStatusTransferencia>(pTransf),
                              [&](TExecucaoBackup& e) {
                                  e.ID_Agendamento = pAgendamento;
                                  e.Inicio = EncodeDate(2024, 1, 1) + pStatus;
                              });
    }
    // Flattens the list to one string, so a single comparison checks content and order. Status 5
    // with transfer 2 of /erp/a.fdb gives "5/2@/erp/a.fdb"; an entry with no origin ends at the
    // "@".
    static std::string Resumo(const std::vector<TInfoExecucaoBackup>& pItens) {
        std::string t;
        for (const auto& i : pItens)
            t += (t.empty() ? "" : " ") + std::to_string(static_cast<int>(i.Status)) + "/" +
                 std::to_string(static_cast<int>(i.Status_Transf)) + "@" + i.Origem_Backup;
        return t;
    }

    // Points the connection factory at this test's database, for the calls that pass a null
    // connection. banco comes from the base class, so it exists before these two members are
    // built.
    teste::FabricaApontada fabrica{banco.Caminho()};
    teste::DadosServico dados{banco.Conexao()};
};

TEST_F(SessaoBkpExecucoesTest, ListOfUnfinishedRunsAndTheOneBackupGate) {
    const int32_t a = Plano("/erp/a.fdb"), b = Plano("/erp/b.fdb");
    // Odd stages go to plan a and even ones to plan b. Stage 3, for example, becomes a run of a
    // with transfer 1 and schedule 13; only stage 5 gets transfer 2.
    for (int status = 0; status <= 8; ++status) Execucao(status % 2 ? a : b, status, status == 5 ? 2 : 1, 10 + status);
    Execucao(9999, 2, 0);  // a run whose plan is gone

    TSessaoBkp sessao;
    ASSERT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()));
    TInfoExecucaoBackupList& lista = sessao.InfoExecucoesBackup();
    // Ten rows went in and seven come out, in the order they were inserted: stages 0, 6 and 7 are
    // left out. The run without a plan stays, with an empty origin.
    EXPECT_EQ(Resumo(lista.Itens()),
              "1/1@/erp/a.fdb 2/1@/erp/b.fdb 3/1@/erp/a.fdb 4/1@/erp/b.fdb 5/2@/erp/a.fdb 8/1@/erp/b.fdb 2/0@");
    // Being listed is not enough to count as running: stages 1, 5 and 8 are in the list but not in
    // this number.
    EXPECT_EQ(lista.CountOfBackupsEmExecucao(), 4) << "2, 3, 4 and the run of the missing plan";
    EXPECT_EQ(lista.CountOfBackupsEmTransferencia(), 1);
    const auto primeira = lista.Itens().front();
    EXPECT_EQ(primeira.TipoExecucaoBackup, TTipoExecucaoBackup::ebAgendado);
    // The first entry is the run of stage 1, so its schedule is 10 + 1 and its start is one day
    // after 2024-01-01.
    EXPECT_EQ(primeira.ID_Agendamento, 11);
    EXPECT_EQ(primeira.Inicio, EncodeDate(2024, 1, 2));

    using S = TStatusExecucao;
    using T = TStatusTransferencia;
    // The result keeps the order of the list, whatever the order of the stages asked for.
    EXPECT_EQ(Resumo(lista.ItemsByStatusExecucao({S::seBackup, S::seFilaTransferencia})->Itens()),
              "2/1@/erp/b.fdb 8/1@/erp/b.fdb 2/0@");
    // An empty set matches nothing; it does not mean "no filter".
    EXPECT_EQ(lista.ItemsByStatusExecucao({})->Count(), 0);
    EXPECT_EQ(Resumo(lista.ItemsByStatusTransferencia({T::stEmTransferencia})->Itens()), "5/2@/erp/a.fdb");
    // Both sets must match: the run 2/1 has the right status but the wrong transfer stage, so only
    // 2/0 is left.
    EXPECT_EQ(Resumo(lista.ItemsByStatus({S::seBackup}, {T::stNull})->Itens()), "2/0@");
    EXPECT_EQ(lista.ItemsByStatus({S::seBackup}, {})->Count(), 0);
    EXPECT_EQ(lista.ItemsByStatus({}, {T::stAdicionado})->Count(), 0);

    // The search is held as a callable so that the different overloads of CustomIndexOf fit in one
    // table.
    struct Caso {
        const char* nome;
        int esperado;
        std::function<int()> busca;
    };
    // Indexes refer to the seven entries above, counted from 0. Plan b is found at 1 although the
    // origin given matches nothing, and an unknown plan falls back to the origin, trimmed of
    // blanks. An empty origin must not match the last entry, whose origin is empty too. Plan a
    // with schedule 13 is the run of stage 3, at index 2; the same schedule under plan b finds
    // nothing.
    const std::vector<Caso> casos = {
        {"pelo plano", 1, [&] { return lista.CustomIndexOf(b, std::string("/outro")); }},
        {"pela origem com brancos", 0, [&] { return lista.CustomIndexOf(777, std::string("  /erp/a.fdb ")); }},
        {"origem vazia não casa com a entrada sem plano", -1, [&] { return lista.CustomIndexOf(777, std::string()); }},
        {"pelo registro", 2, [&] {
             TInfoExecucaoBackup info;
             info.ID_Backup = 0;
             info.Origem_Backup = "/erp/a.fdb";
             // The 2 here is not an index: it stands for "found at 0", and any other answer
             // becomes -2 and fails the case.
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

TEST_F(SessaoBkpExecucoesTest, TheGateDoesNotOpenWhenTheReadFails) {
    const int32_t a = Plano("/erp/a.fdb");
    Execucao(a, 2, 0);
    Execucao(a, 8, 1);
    TSessaoBkp sessao;
    // This first rebuild sets the list that must survive the failed one: two entries, one of them
    // running.
    ASSERT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(nullptr)) << "on a connection from the factory";
    ASSERT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);

    // Renaming a column makes the read of the runs fail while the table and its rows stay, so the
    // same data can be read again once the name is put back.
    banco.Executa("ALTER TABLE BACKUPS_EXECUCAO ALTER COLUMN STATUS TO STATUS_ANTIGO");
    {
        // The capture lives in its own block, so the one below starts afresh and the two counts of
        // lines do not mix.
        teste::CapturaLog log;
        EXPECT_FALSE(sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()));
        EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1) << "the previous list stays";
        EXPECT_EQ(sessao.InfoExecucoesBackup().Count(), 2);
        const auto linhas = log.Linhas("TSessaoBkp");
        // Must stop the test on a wrong size, since the next lines index the first entry.
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_EQ(linhas[0].Nivel, "ERRO");
        // rfind with position 0 tests for a prefix; what follows "BACKUPS_EXECUCAO. " is left out
        // of the comparison.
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
    // Missing plans do not fail the rebuild. The running backup still counts, so the gate stays
    // shut even when its origin is unknown.
    EXPECT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()));
    EXPECT_EQ(Resumo(sessao.InfoExecucoesBackup().Itens()), "2/0@ 8/1@");
    EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);
    size_t avisos = 0;
    for (const auto& linha : log.Linhas("TSessaoBkp"))
        avisos += linha.Texto.rfind("Não foi possível carregar o plano do backup ID: " + std::to_string(a) +
                                        ". Motivo: ",
                                    0) == 0;
    // One warning per run, not per plan: both runs belong to plan a.
    EXPECT_EQ(avisos, 2u);
}

// Two rebuilds at once: the one that read the database first and finishes
// last must not bring back the older picture, in which the backup running
// now is missing and the gate would open. The first rebuild is held at the
// end of its read: the view's procedure, after returning the rows, waits
// until a sequence is raised (the rebuild reads in a read-only transaction,
// which may not write or wait on a lock; sequences stand outside
// transactions); each read takes a turn of its own from another sequence.
TEST_F(SessaoBkpExecucoesTest, AnOlderRebuildDoesNotReplaceANewerOne) {
    const int32_t a = Plano("/erp/a.fdb");
    banco.Executa("CREATE TABLE EXECUCOES (ID INTEGER, ID_BACKUP INTEGER, ID_AGENDAMENTO INTEGER, DATA_INICIO "
                  "TIMESTAMP, STATUS INTEGER, STATUS_TRANSF INTEGER)");
    banco.Executa("CREATE SEQUENCE G_VEZ");
    banco.Executa("CREATE SEQUENCE G_SOLTA");
    // The table makes way for a view of the same name, so the session's own query runs the
    // procedure without knowing it.
    banco.Executa("DROP TABLE BACKUPS_EXECUCAO");
    // The rows are handed out before the wait, so the held read already has the older picture. The
    // first read draws 1 from G_VEZ and loops while G_SOLTA is 0; the second draws 2 and ends at
    // once. GEN_ID with step 0 reads a sequence without raising it.
    banco.Executa("CREATE PROCEDURE P_EXECUCOES RETURNS (ID INTEGER, ID_BACKUP INTEGER, ID_AGENDAMENTO INTEGER, "
                  "DATA_INICIO TIMESTAMP, STATUS INTEGER, STATUS_TRANSF INTEGER) AS DECLARE VARIABLE N INTEGER; "
                  "BEGIN FOR SELECT ID, ID_BACKUP, ID_AGENDAMENTO, DATA_INICIO, STATUS, STATUS_TRANSF FROM EXECUCOES "
                  "INTO :ID, :ID_BACKUP, :ID_AGENDAMENTO, :DATA_INICIO, :STATUS, :STATUS_TRANSF DO SUSPEND; "
                  "N = GEN_ID(G_VEZ, 1); "
                  "IF (N = 1) THEN WHILE (GEN_ID(G_SOLTA, 0) = 0) DO N = 1; END");
    banco.Executa("CREATE VIEW BACKUPS_EXECUCAO AS SELECT * FROM P_EXECUCOES");
    // A run of stage 8 is listed but not running, so the older picture counts 0 running backups.
    banco.Executa("INSERT INTO EXECUCOES VALUES (1, " + std::to_string(a) + ", 0, NULL, 8, 1)");

    TSessaoBkp sessao;
    std::thread primeira([&] { sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()); });
    // The new run may be inserted only once the first rebuild is inside its read; earlier, both
    // rebuilds would see it and the test would prove nothing.
    EXPECT_TRUE(OutraConexaoExecuta(banco.Conexao(), "from BACKUPS_EXECUCAO"));
    // A backup starts meanwhile; the second rebuild sees it.
    banco.Executa("INSERT INTO EXECUCOES VALUES (2, " + std::to_string(a) + ", 0, NULL, 2, 0)");
    EXPECT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(&banco.Conexao()));
    EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);

    // Raises G_SOLTA from 0 to 1, which ends the loop. This must come before the join, which would
    // otherwise wait for ever.
    banco.Executa("SELECT GEN_ID(G_SOLTA, 1) FROM RDB$DATABASE");
    primeira.join();
    // Had the first rebuild replaced the list, the counts would be 0 running and 1 in all.
    EXPECT_EQ(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao(), 1);
    EXPECT_EQ(sessao.InfoExecucoesBackup().Count(), 2);
}

TEST_F(SessaoBkpExecucoesTest, TheGateSeesOneStateWhileAnotherConnectionChangesTheRunningBackup) {
    const int32_t a = Plano("/erp/a.fdb");
    const int32_t x = Execucao(a, 2, 0);
    // The 2000 finished runs lie between x and y, so a read takes longer to get from one to the
    // other and a commit is more likely to fall in between. A read without one steady view could
    // then see x before a swap and y after it, and count 0 or 2.
    banco.Executa("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN "
                  "INSERT INTO BACKUPS_EXECUCAO (ID_BACKUP, ID_DESTINO, STATUS, STATUS_TRANSF) VALUES (" +
                  std::to_string(a) + ", 0, 7, 3); I = I + 1; END END");
    const int32_t y = Execucao(a, 7, 0);

    // The flag and the counter are shared while both threads run, hence atomic. The error text is
    // a plain string, read only after the join.
    std::atomic<bool> fim{false};
    std::atomic<int> trocas{0};
    std::string erroEscritor;
    std::thread escritor([&] {
        // An exception that left the thread's function would end the whole process, so it is kept
        // as text and checked at the end.
        try {
            std::unique_ptr<TSQLConnection> conexao = banco.NovaConexao();
            TSQLQuery sai(conexao.get()), entra(conexao.get());
            sai.SetSQL("UPDATE BACKUPS_EXECUCAO SET STATUS = 7 WHERE ID = :ID");
            entra.SetSQL("UPDATE BACKUPS_EXECUCAO SET STATUS = 2 WHERE ID = :ID");
            // Each turn stops one run and starts the other, then the roles are swapped. Both
            // updates share a transaction, so each committed state has exactly one run at stage 2.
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
    // Goes on until there are 40 reads and 40 swaps, so that the two really overlap. The cap ends
    // the loop at 401 reads if the writer has stopped; the check of trocas below then reports it.
    while (vistos.size() < 40 || trocas < 40) {
        ASSERT_TRUE(sessao.SincronizaDadosSessaoCompartilhada(leitura.get()));
        vistos.push_back(sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao());
        if (vistos.size() > 400) break;
    }
    // The writer loops until it sees this flag, so it must be set before the join.
    fim = true;
    escritor.join();
    leitura->Close();
    EXPECT_EQ(erroEscritor, "");
    EXPECT_GE(trocas, 40);
    EXPECT_EQ(std::count(vistos.begin(), vistos.end(), 1), static_cast<std::ptrdiff_t>(vistos.size()))
        << "leituras: " << vistos.size() << ", com 0: " << std::count(vistos.begin(), vistos.end(), 0)
        << ", com 2: " << std::count(vistos.begin(), vistos.end(), 2);
}

// Many threads on one session at once: reloads, in-memory changes, copies of
// the snapshot, rebuilds of the run list and the gate. Run under
// ThreadSanitizer by the TSan build (see tests/README or CMake option
// TIDEVAULT_TSAN).
TEST_F(SessaoBkpExecucoesTest, ConcurrentUseOfTheSession) {
    Linha("EMAIL_PORTA", "2525");
    const int32_t a = Plano("/erp/a.fdb");
    Execucao(a, 2, 0);
    // A run of stage 1 is listed but not running, so a finished rebuild counts exactly one.
    Execucao(a, 1, 0);
    TSessaoBkp sessao;
    std::atomic<int> falhas{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            // Each thread has a connection of its own; what they share is the session.
            std::unique_ptr<TSQLConnection> conexao = banco.NovaConexao();
            for (int i = 0; i < 8; ++i) {
                try {
                    // Threads start at different steps and move on together, so different
                    // operations meet. In 8 turns each thread does each of the four twice.
                    switch ((t + i) % 4) {
                        case 0:
                            // The stored port does not change during the test, so a reload in
                            // progress must not let any other value show.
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
                            // Zero is right only until the first rebuild has finished; after that
                            // the count stays at 1.
                            if (emExecucao != 0 && emExecucao != 1) ++falhas;
                            sessao.InfoExecucoesBackup().ItemsByStatusExecucao({TStatusExecucao::seBackup});
                            break;
                        }
                    }
                } catch (const std::exception&) {
                    // Failures are counted here and asserted once, after the threads have been
                    // joined.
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
