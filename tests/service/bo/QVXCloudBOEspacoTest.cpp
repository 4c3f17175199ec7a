// The cloud rules that delete stored copies, beyond their tables of cases:
// freeing space with a status that never answers or a failing deletion,
// the deletion notice, deleting one file with each reply of the server,
// and the retention after confirmation, with its notice and failure.
#include "service/bo/QVXCloudBO.h"

#include <gtest/gtest.h>

#include "service/bo/ApoioCopiasNuvem.h"

#include <optional>

#include "platform/Excecao.h"
#include "service/bo/ApoioNuvem.h"

namespace tv::teste {
namespace {

using QVXCloudBOEspacoTest = CopiasNuvem;

// Freeing space starts from the cloud's status, so when every status query fails the method
// returns false before choosing a copy to delete.
TEST_F(QVXCloudBOEspacoTest, FreeingWithAStatusThatNeverAnswersDeletesNothing) {
    Guarda({A, B, C});
    // The fault uses a count of -1 because it has to outlast all the retries; a reply that got
    // through would let the deletions begin.
    nuvem.InjetaFalha("/api/consultarStatus", Vezes(Responde(404), -1));
    auto execucao = Execucao();
    execucao->TamanhoArquivoEmBytes = 20 * 1048576;
    EXPECT_FALSE(bo.LiberaEspacoBackup(execucao.get()));
    // The expected text holds two messages in one: the timeout, then after "Motivo:" the error of
    // the status query itself.
    EXPECT_EQ(bo.UltimoErro(), "Tempo de espera esgotado, não foi possível consultar a API. Motivo:Sem resposta do "
                               "servidor ao tentar consultar status.");
    EXPECT_EQ(Pedidos("/api/excluiArquivo"), 0u);
}

// A refused deletion ends the whole run. The method doesn't go on to the next oldest copy, and the
// server's messages reach UltimoErro, each one preceded by a carriage return.
TEST_F(QVXCloudBOEspacoTest, FreeingStopsWhenADeletionFails) {
    Guarda({A, B, C});
    nuvem.InjetaFalha("/api/excluiArquivo", Recusa({"Arquivo em uso.", "Tente mais tarde."}));
    auto execucao = Execucao();
    // The size is chosen to need more than one deletion, so that stopping after the first is
    // visible: b.qvx would be next and must not be asked for.
    execucao->TamanhoArquivoEmBytes = 45 * 1048576;
    EXPECT_FALSE(bo.LiberaEspacoBackup(execucao.get()));
    EXPECT_EQ(bo.UltimoErro(), "\rArquivo em uso.\rTente mais tarde.");
    // Excluidos lists the deletions that were requested, even refused ones, while NomesNaNuvem
    // shows what is still stored. Hence a.qvx appears here although all three copies remain.
    EXPECT_EQ(Excluidos(nuvem), std::vector<std::string>{"a.qvx"});
    EXPECT_EQ(NomesNaNuvem().size(), 3u);
}

// The notice must name the copy that was deleted and the date of that copy, not those of the
// archive that needs the room.
TEST_F(QVXCloudBOEspacoTest, ADeletionNotifiesWithNameAndDate) {
    const auto smtp = LigaAvisos();
    Guarda({A, B, C});
    auto execucao = Execucao();
    execucao->TamanhoArquivoEmBytes = 20 * 1048576;
    ASSERT_TRUE(bo.LiberaEspacoBackup(execucao.get())) << bo.UltimoErro();
    const auto corpos = CorposRecebidos(*smtp);
    // One deletion is enough for this size, so exactly one message is expected. The ASSERT also
    // protects the corpos[0] below from an empty list.
    ASSERT_EQ(corpos.size(), 1u);
    for (const char* trecho : {"Foi excluido o backup mais antigo para liberação de espaço para novo backup.",
                               "Backup: a.qvx", "Data do Backup: 10/01/2026 08:00:00"})
        EXPECT_NE(corpos[0].find(trecho), std::string::npos) << trecho << "\n" << corpos[0];
}

// ---- Deleting one file ------------------------------------------------------

TEST_F(QVXCloudBOEspacoTest, DeletesAFileWithEachReplyOfTheServer) {
    // All rows share this one cloud. The failing rows must leave a.qvx in place, so that the last
    // row can delete it and only b.qvx is left at the end.
    Guarda({A, B});
    struct Caso {
        const char* Nome;
        std::string Arquivo;
        // With no fault the fake cloud gives its own answer, which is how z.qvx gets its "não
        // encontrado" message.
        std::optional<FalhaInjetada> Falha;
        bool Resposta;
        // The row with the empty name expects an empty error right after the row for z.qvx, so it
        // also checks that a call doesn't keep the error of the previous one.
        std::string Erro;
        size_t Pedidos;
    };
    const std::vector<Caso> casos = {
        {"refused with two messages", "a.qvx", Recusa({"Primeira.", "Segunda."}), false,
         "\rPrimeira.\rSegunda.", 1},
        {"refused without a message", "a.qvx", Recusa({}), false,
         "Exclusão de arquivo não realizada: arquivo não encontrado no servidor.", 1},
        {"no reply", "a.qvx", Responde(404), false,
         "Sem resposta do servidor ao tentar excluir o arquivo de backup a.qvx.", 1},
        {"unknown to the cloud", "z.qvx", std::nullopt, false, "\rArquivo z.qvx não encontrado.", 1},
        {"empty name: nothing sent", "", std::nullopt, false, "", 0},
        {"deleted", "a.qvx", std::nullopt, true, "", 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // The object and the cloud live through the whole loop, so the request log is cleared to
        // make the counts below belong to this row alone.
        nuvem.LimpaRequisicoes();
        if (caso.Falha) nuvem.InjetaFalha("/api/excluiArquivo", *caso.Falha);
        EXPECT_EQ(bo.ExcluiAquivoServidor(empresa, caso.Arquivo, "", "Motivo", false), caso.Resposta);
        EXPECT_EQ(bo.UltimoErro(), caso.Erro);
        EXPECT_EQ(Pedidos("/api/excluiArquivo"), caso.Pedidos);
    }
    EXPECT_EQ(NomesNaNuvem(), std::vector<std::string>{"b.qvx"});
    // b.qvx is still stored at this point, so the false result comes from the company number and
    // not from a missing file.
    EXPECT_FALSE(bo.ExcluiAquivoServidor(9999, "b.qvx", "", "Motivo", false)) << "no such company";
}

// Retention deletes old copies only if this same object has confirmed the run's archive with the
// MD5 the run names now. The test tries each way of falling short of that, and only then the valid
// one.
TEST_F(QVXCloudBOEspacoTest, RetentionOnlyAfterTheFileIsConfirmed) {
    Guarda(Copias(6));
    auto execucao = Execucao("novo.qvx");
    Arquivo("novo.qvx", "conteúdo do arquivo novo", true);
    Arquivo("novo.001", "primeira parte", true);
    const std::string naoConfirmado =
        "Backups antigos não excluídos: o arquivo novo.qvx ainda não foi confirmado no servidor.";

    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "never confirmed";
    EXPECT_EQ(bo.UltimoErro(), naoConfirmado);

    // Confirming a part succeeds by itself but doesn't count for retention; an empty second
    // argument confirms the archive.
    ASSERT_TRUE(bo.ConfirmaBackup(execucao.get(), "novo.001"));
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "a part is not the archive";

    nuvem.InjetaFalha("/api/arquivoExiste", Recusa({"MD5 do arquivo novo.qvx divergente."}));
    EXPECT_FALSE(bo.ConfirmaBackup(execucao.get(), ""));
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "a failed confirmation";

    // The second object uses the same database connection, so its success shows that the
    // confirmation is remembered in the object and not read back from the database.
    TQVXCloudBO outro(&banco.Conexao());
    ASSERT_TRUE(outro.ConfirmaBackup(execucao.get(), ""));
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "confirmed by another object";
    EXPECT_EQ(bo.UltimoErro(), naoConfirmado);
    // Every refusal so far came before any contact about old copies: the list wasn't even
    // requested.
    EXPECT_EQ(Pedidos("/api/listaBackups"), 0u);
    EXPECT_EQ(Pedidos("/api/excluiArquivo"), 0u);

    ASSERT_TRUE(bo.ConfirmaBackup(execucao.get(), ""));
    // The confirmation just made was for the earlier MD5, so changing the field makes it useless
    // until the archive is confirmed again.
    execucao->MD5 = "0123456789ABCDEF0123456789ABCDEF";
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "the run now names another MD5";

    ASSERT_TRUE(bo.ConfirmaBackup(execucao.get(), ""));
    EXPECT_TRUE(bo.ControlaNumeroBkpsServidor(execucao.get())) << bo.UltimoErro();
    // The new archive counts among the five to keep: six old copies plus novo.qvx make seven, so
    // the two oldest go.
    EXPECT_EQ(Excluidos(nuvem), (std::vector<std::string>{"p1.qvx", "p2.qvx"}));
}

TEST_F(QVXCloudBOEspacoTest, RetentionNotifiesWhenThePlanAsks) {
    const auto smtp = LigaAvisos();
    // Five old copies and the confirmed archive make six, one over the limit of five, so only
    // p1.qvx is deleted and one notice is sent.
    Guarda(Copias(5));
    // The notice depends on this flag in the plan's row, which must be set before retention runs.
    banco.Executa("UPDATE BACKUPS SET ALERTAEXCLUSAOANTIGOS = 1 WHERE ID = " + std::to_string(plano));
    auto execucao = Confirmada(bo);
    ASSERT_TRUE(bo.ControlaNumeroBkpsServidor(execucao.get())) << bo.UltimoErro();
    const auto corpos = CorposRecebidos(*smtp);
    ASSERT_EQ(corpos.size(), 1u);
    for (const char* trecho : {"Realizado exclusão de backup mais antigo conforme configuração: Manter últimos 5 "
                               "arquivos.",
                               "Backup: p1.qvx", "Data do Backup: 01/05/2026 03:00:00"})
        EXPECT_NE(corpos[0].find(trecho), std::string::npos) << trecho << "\n" << corpos[0];
}

TEST_F(QVXCloudBOEspacoTest, RetentionStopsWhenTheDeletionFails) {
    Guarda(Copias(6));
    auto execucao = Confirmada(bo);
    nuvem.InjetaFalha("/api/excluiArquivo", Responde(404));
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get()));
    EXPECT_EQ(bo.UltimoErro(), "Sem resposta do servidor ao tentar excluir o arquivo de backup p1.qvx.");
    // With six old copies p2.qvx was due as well, but retention gives up at the first deletion
    // that fails.
    EXPECT_EQ(Excluidos(nuvem), std::vector<std::string>{"p1.qvx"});
}

}  // namespace
}  // namespace tv::teste
