// The cloud rules around one archive and the service's reports: the join of
// parts, the MD5 confirmation, the registration with its attempts, the cloud
// log, the daily plan report, the look-ups, and no secret in the log.
#include "service/bo/QVXCloudBO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "data/dao/ConfiguracoesDAO.h"
#include "foundation/Criptografia.h"
#include "foundation/GlobalVAR.h"
#include "platform/Excecao.h"
#include "service/bo/ApoioNuvem.h"
#include "service/bo/BackupBO.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {
namespace {

// The JSON bodies the route received, in order.
std::vector<JsonFalso> Corpos(const ServidorNuvemFalso& pNuvem, const std::string& pCaminho) {
    // Built from the requests the fake cloud has kept for the route, so a test that wants just its
    // own calls runs LimpaRequisicoes first; index 0 is then the first call since that clearing.
    std::vector<JsonFalso> corpos;
    for (const auto& pedido : pNuvem.Requisicoes(pCaminho)) corpos.push_back(JsonFalso::parse(pedido.Corpo));
    return corpos;
}

// Fixture for the tests of one archive and of the reports. They run the real rules against the
// fake cloud and check three things: the answer with UltimoErro, the requests that reached the
// cloud, and what was written back into the run or the database.
class QVXCloudBOArquivoTest : public RegrasNuvem {
protected:
    // The base class is built first, so the connection exists when this member takes its address,
    // and the member is destroyed before it. What the object reads and keeps, such as the cloud's
    // address, lasts for one test.
    TQVXCloudBO bo{&banco.Conexao()};
};

// ---- Join and confirmation ------------------------------------------------------

TEST_F(QVXCloudBOArquivoTest, JoinsThePartsAndConfirmsAfterTheMerge) {
    auto execucao = Execucao("novo.qvx");
    Arquivo("novo.001", "primeira parte, ", true);
    Arquivo("novo.002", "segunda parte", true);
    // The text is exactly the two parts run together, so the local archive has the same MD5 as the
    // file the cloud joins from them. One byte of difference would turn the confirmation below
    // into a divergence.
    Arquivo("novo.qvx", "primeira parte, segunda parte", false);
    // Two answers that the merge is still running; the loop below takes exactly these two, and the
    // third confirmation gets the final answer. The two numbers must change together.
    nuvem.DefineRespostasMerge(2);

    ASSERT_TRUE(bo.UnificaBackupServidor(execucao.get(), "novo", "MD5-INTEIRO")) << bo.UltimoErro();
    const auto juncao = Corpos(nuvem, "/api/upload/joint");
    ASSERT_EQ(juncao.size(), 1u);
    // The join goes out under the name without its extension and with the MD5 as the caller gave
    // it; the confirmation further down uses the full name novo.qvx.
    EXPECT_EQ(juncao[0], (JsonFalso{{"nomeArquivo", "novo"}, {"cnpj", CnpjNuvem}, {"md5", "MD5-INTEIRO"},
                                    {"thread", true}}));

    // A merge still running is answered with false and a text holding MERGE., not with an
    // exception, so a caller can ask again. The empty name makes the method take the run's own
    // archive.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(bo.ConfirmaBackup(execucao.get(), ""));
        EXPECT_NE(bo.UltimoErro().find("MERGE."), std::string::npos) << bo.UltimoErro();
    }
    EXPECT_TRUE(bo.ConfirmaBackup(execucao.get(), "")) << bo.UltimoErro();
    // The MD5 in the run is the one worked out from the local file during the confirmation, not
    // the MD5-INTEIRO handed to the join.
    EXPECT_EQ(execucao->MD5, nuvem.Md5Arquivo(CnpjNuvem, "novo"));
    EXPECT_EQ(Corpos(nuvem, "/api/arquivoExiste").back(),
              (JsonFalso{{"nomeArquivo", "novo.qvx"}, {"cnpj", CnpjNuvem}, {"md5", execucao->MD5}, {"thread", false}}));
}

TEST_F(QVXCloudBOArquivoTest, JoinRefusedOrUnanswered) {
    auto execucao = Execucao("novo.qvx");
    // With no name the run's archive is asked for, and no part of it is at the cloud. The \r at
    // the start belongs to the text: a message from the cloud is put after one, as the refusal
    // with two messages in the registration table shows.
    EXPECT_FALSE(bo.UnificaBackupServidor(execucao.get(), "", ""));
    EXPECT_EQ(bo.UltimoErro(), "\rPartes do arquivo novo.qvx não encontradas.") << "the run's name when none given";

    // A 404 counts as no reply and gives false with a text, while the 500 that follows carries a
    // reason and is thrown as an exception. A caller of the join has to handle both ways of
    // failing.
    nuvem.InjetaFalha("/api/upload/joint", Responde(404));
    EXPECT_FALSE(bo.UnificaBackupServidor(execucao.get(), "novo", ""));
    EXPECT_EQ(bo.UltimoErro(), "Sem resposta do servidor ao tentar unificar o arquivo de backup.");

    nuvem.InjetaFalha("/api/upload/joint", Responde(500, R"({"error":"disco cheio"})"));
    try {
        bo.UnificaBackupServidor(execucao.get(), "novo", "");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Falha ao unificar arquivo: disco cheio");
    }

    // A null run gives false with an empty text; the text left by the 404 case above must not show
    // through.
    EXPECT_FALSE(bo.UnificaBackupServidor(nullptr, "novo", ""));
    EXPECT_EQ(bo.UltimoErro(), "");
}

TEST_F(QVXCloudBOArquivoTest, ConfirmationComparesTheMD5OfTheLocalFile) {
    // Local and NaNuvem are optional so that a row can tell a missing file from one with content.
    // Pedidos at 0 marks the rows that must be turned down before the cloud is asked.
    struct Caso {
        const char* Nome;
        std::string Arquivo;  // asked for
        std::optional<std::string> Local, NaNuvem;
        std::optional<FalhaInjetada> Falha;
        bool Resposta;
        std::string Erro;
        size_t Pedidos;
    };
    // Each row has a file name of its own, because the files of earlier rows stay in the folder
    // and at the cloud. Row b differs from its local file in one character and not in length, so a
    // comparison of sizes would not notice it.
    const std::vector<Caso> casos = {
        {"same bytes", "a.qvx", "abc", "abc", std::nullopt, true, "", 1},
        {"other bytes at the cloud", "b.qvx", "abc", "abd", std::nullopt, false, "\rMD5 do arquivo b.qvx divergente.",
         1},
        {"not at the cloud", "c.qvx", "abc", std::nullopt, std::nullopt, false, "\rArquivo c.qvx não encontrado.", 1},
        {"refused without a reason", "d.qvx", "abc", "abc", Recusa({}), false,
         "Validação de arquivo não realizada. Motivo desconhecido.", 1},
        {"no reply", "e.qvx", "abc", "abc", Responde(404), false,
         "Sem resposta do servidor ao tentar validar o arquivo de backup.", 1},
        {"no local file: nothing to compare", "f.qvx", std::nullopt, "abc", std::nullopt, false,
         "Arquivo f.qvx não localizado na pasta temporária para validação no servidor.", 0},
        {"a path is not a name", "../g.qvx", std::nullopt, std::nullopt, std::nullopt, false,
         "Nome de arquivo inválido para validação no servidor: ../g.qvx", 0},
        {"a folder inside the name, though the file is there", "sub/h.qvx", "abc", std::nullopt, std::nullopt, false,
         "Nome de arquivo inválido para validação no servidor: sub/h.qvx", 0},
    };
    auto execucao = Execucao("novo.qvx");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        nuvem.LimpaRequisicoes();
        if (caso.Local) {
            // For sub/h.qvx the folder is really made and the file written, so the refusal can
            // come from the name alone and not from a file that is absent.
            std::filesystem::create_directories(std::filesystem::path(trabalho / caso.Arquivo).parent_path());
            EscreveArquivo(trabalho / caso.Arquivo, *caso.Local);
        }
        // One run serves the whole table. Without this an MD5 kept from an earlier row would pass
        // the length check below even if the method had stored nothing.
        execucao->MD5.clear();
        if (caso.NaNuvem) nuvem.AdicionaArquivo(CnpjNuvem, caso.Arquivo, *caso.NaNuvem);
        // An injected failure without Vezes is used up by one request, and the rows that inject
        // one make exactly one, so nothing is left over for the next row.
        if (caso.Falha) nuvem.InjetaFalha("/api/arquivoExiste", *caso.Falha);
        EXPECT_EQ(bo.ConfirmaBackup(execucao.get(), caso.Arquivo), caso.Resposta);
        EXPECT_EQ(bo.UltimoErro(), caso.Erro);
        EXPECT_EQ(Pedidos("/api/arquivoExiste"), caso.Pedidos);
        if (caso.Pedidos > 0) {
            // The MD5 is stored before the cloud's verdict counts, so it is there also after a
            // divergence, a refusal or no reply. It is 128 bits written as hexadecimal, four bits
            // a digit: 32 characters.
            EXPECT_EQ(execucao->MD5.size(), 32u) << "the local file's MD5, kept in the run";
            // Local is read here without a test of its own: the rows that expect a request all
            // have a local file, and a new row must keep to that.
            if (caso.NaNuvem && *caso.NaNuvem == *caso.Local) {
                EXPECT_EQ(execucao->MD5, nuvem.Md5Arquivo(CnpjNuvem, caso.Arquivo));
            }
        }
    }
}

TEST_F(QVXCloudBOArquivoTest, ALinkAtTheArchivesNameIsNeverReadNorConfirmed) {
    // The same bytes as the cloud's copy, but elsewhere: a link planted in
    // the shared work folder must not stand for the service's archive.
    const PastaTemporaria fora;
    const std::string alheio = fora / "alheio.qvx";
    EscreveArquivo(alheio, "abc");
    std::filesystem::create_symlink(alheio, trabalho / "i.qvx");
    nuvem.AdicionaArquivo(CnpjNuvem, "i.qvx", "abc");
    auto execucao = Execucao("i.qvx");

    // The bytes behind the link match the cloud's copy, so a method that followed it would answer
    // true. The count of zero requests shows that the refusal comes while the local file is being
    // opened, before the cloud is asked.
    EXPECT_FALSE(bo.ConfirmaBackup(execucao.get(), ""));
    EXPECT_NE(bo.UltimoErro().find("recusado na pasta temporária"), std::string::npos) << bo.UltimoErro();
    EXPECT_EQ(Pedidos("/api/arquivoExiste"), 0u);
}

// ---- Registration ------------------------------------------------------------------

TEST_F(QVXCloudBOArquivoTest, RegistrationTriesFiveTimesWithOneSecondPauses) {
    struct Caso {
        const char* Nome;
        std::optional<FalhaInjetada> Falha;
        bool Resposta;
        size_t Pedidos;
        std::string Erro;
    };
    // Vezes(f, 2) fails two requests and lets the third through, hence 3 in Pedidos; with -1 the
    // failure does not run out and the method stops at its own limit of 5. A refusal is a real
    // answer and ends the attempts at 1.
    const std::vector<Caso> casos = {
        {"accepted at once", std::nullopt, true, 1, ""},
        {"two no-replies, then accepted", Vezes(Responde(404), 2), true, 3, ""},
        {"never a reply", Vezes(Responde(404), -1), false, 5, "Sem resposta do servidor ao tentar registrar o backup."},
        // A failure at the cloud is tried again like no reply: the archive
        // is confirmed, and a failed registration costs the whole transfer.
        {"a 500 with an HTML page once, then accepted",
         Responde(500, "<html><body>Internal Server Error</body></html>", "text/html"), true, 2, ""},
        {"the connection dropped once, then accepted", teste::DerrubaConexao(), true, 2, ""},
        {"always 500: the last failure is the reason", Vezes(Responde(500, R"({"error":"fora do ar"})"), -1), false,
         5, "Falha ao consultar API: fora do ar"},
        {"refused: a reply ends the attempts", Recusa({"Plano vencido.", "Regularize."}), false, 1,
         "\rPlano vencido.\rRegularize."},
        {"refused without a reason", Recusa({}), false, 1, "Registro de backup não realizado. Motivo desconhecido."},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // The rows with -1 leave a failure that would go on into the next row, and the request
        // count and the recorded pauses would add up across rows; the three are cleared together.
        nuvem.LimpaFalhas();
        nuvem.LimpaRequisicoes();
        relogio->Limpa();
        if (caso.Falha) nuvem.InjetaFalha("/api/registrarBackup", *caso.Falha);
        // An archive of its own per row, as every run has.
        auto execucao = Execucao("backup-" + std::to_string(++n) + ".qvx");
        EXPECT_EQ(bo.RegistraBackup(execucao.get()), caso.Resposta);
        EXPECT_EQ(bo.UltimoErro(), caso.Erro);
        EXPECT_EQ(Pedidos("/api/registrarBackup"), caso.Pedidos);
        // The vector holds one entry of 1000 ms per request: {1000} for the row accepted at once,
        // five entries, or five seconds in sum, for the row without a reply.
        EXPECT_EQ(relogio->Pausas(), std::vector<long long>(caso.Pedidos, 1000)) << "after each attempt, the last too";
        // The cloud's id is filled in just when the registration was accepted; a positive id
        // therefore tells that the cloud has the backup.
        EXPECT_EQ(execucao->ID_Backup_Cloud > 0, caso.Resposta);
    }
}

// A registration that may have landed though its answer did not (a try
// that failed, a try without an answer in its time, an earlier attempt of
// the run) is looked for in the plan's list before it is sent again: an
// archive is never registered twice.
TEST_F(QVXCloudBOArquivoTest, ARegistrationThatMayHaveLandedIsLookedForBeforeItIsSentAgain) {
    // An earlier attempt of the run registered it: found, nothing sent.
    {
        auto execucao = Execucao("ja-registrado.qvx");
        execucao->MD5 = "0123456789abcdef0123456789abcdef";
        // Tentativa above zero tells the method that an earlier attempt of this run may have
        // registered the archive, so it reads the plan's list before it sends. The MD5 below is
        // the run's in capitals: the comparison must not depend on the case of the letters.
        execucao->Tentativa = 1;
        const double id = nuvem.AdicionaBackup(CnpjNuvem, {{"nomeArquivo", "ja-registrado.qvx"},
                                                           {"uniqueID", "plano-1"},
                                                           {"md5", "0123456789ABCDEF0123456789ABCDEF"},
                                                           {"data", "2026-06-10 14:00:00"}});
        nuvem.LimpaRequisicoes();
        EXPECT_TRUE(bo.RegistraBackup(execucao.get())) << bo.UltimoErro();
        // The id of the entry found in the list goes into the run just as the id of a new
        // registration would, so the steps after it need not know which of the two happened.
        EXPECT_EQ(execucao->ID_Backup_Cloud, static_cast<int32_t>(id));
        EXPECT_EQ(Pedidos("/api/registrarBackup"), 0u);
        EXPECT_EQ(Pedidos("/api/listaBackups"), 1u);
    }
    // The same name with another MD5 is another archive: registered.
    {
        auto execucao = Execucao("ja-registrado.qvx");
        // The name matches the entry registered above and the MD5 does not. A search by name alone
        // would give this run the id of the older archive and leave the new one unregistered.
        execucao->MD5 = "ffffffffffffffffffffffffffffffff";
        execucao->Tentativa = 1;
        nuvem.LimpaRequisicoes();
        EXPECT_TRUE(bo.RegistraBackup(execucao.get())) << bo.UltimoErro();
        EXPECT_EQ(Pedidos("/api/registrarBackup"), 1u);
    }
    // A first attempt is not looked for; a failed try is, before the next.
    {
        auto execucao = Execucao("novo.qvx");
        nuvem.LimpaRequisicoes();
        nuvem.InjetaFalha("/api/registrarBackup", Vezes(Responde(502, "", "text/html"), 2));
        EXPECT_TRUE(bo.RegistraBackup(execucao.get())) << bo.UltimoErro();
        EXPECT_EQ(Pedidos("/api/registrarBackup"), 3u);
        // Three sends and two look-ups: send, fail, look, send, fail, look, send. The look-up
        // comes between tries, so the first send of a first attempt costs no extra request.
        EXPECT_EQ(Pedidos("/api/listaBackups"), 2u);
    }
    // A try without an answer in its time is not sent again (the server
    // registers it late); the run's next attempt finds it.
    {
        auto& api = cloud::TQVXCloudAPI::get();
        cloud::TTemposLimiteQVXCloud curtos;
        // The limit of 300 ms is well under the 1500 ms the fake waits before it answers: the
        // client gives up first, and the registration still lands at the server afterwards.
        curtos.Padrao = std::chrono::milliseconds(300);
        api.DefineTemposLimite(curtos);
        auto execucao = Execucao("lento.qvx");
        nuvem.LimpaRequisicoes();
        nuvem.InjetaFalha("/api/registrarBackup", teste::Atrasa(std::chrono::milliseconds(1500)));
        const bool registrado = bo.RegistraBackup(execucao.get());
        // The limits belong to the API object shared through get(), not to this test. The default
        // ones are put back before the checks, and the result is held in a variable for that; left
        // at 300 ms they would apply to later calls too.
        api.DefineTemposLimite({});
        EXPECT_FALSE(registrado);
        EXPECT_EQ(bo.UltimoErro(), "Falha ao consultar API: Verifique a conectividade com a internet.");
        // Unlike a 404, a 500 or a dropped connection, a time-out ends the tries at once. The
        // request may still be at work in the server, and the list cannot show it yet.
        EXPECT_EQ(Pedidos("/api/registrarBackup"), 1u);
        // The server's late registration lands.
        const auto registros = [&] {
            const auto nomes = NomesNaNuvem();
            return std::count(nomes.begin(), nomes.end(), "lento.qvx");
        };
        // The late registration lands on the server's own time, so this waits in real time: up to
        // 1000 turns of 20 ms, 20 seconds at most, leaving as soon as the entry shows. If it does
        // not come, the assertion after the loop ends the test.
        for (int i = 0; i < 1000 && registros() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(registros(), 1);
        // Stands for the run's next attempt. Without it the method would take this as a first
        // attempt, skip the look-up and send the archive a second time.
        execucao->Tentativa = 1;
        EXPECT_TRUE(bo.RegistraBackup(execucao.get())) << bo.UltimoErro();
        EXPECT_EQ(Pedidos("/api/registrarBackup"), 1u);
        EXPECT_EQ(registros(), 1) << "registered once";
    }
}

TEST_F(QVXCloudBOArquivoTest, RegistrationCarriesTheRunsDataAndKeepsTheCloudId) {
    Define("PERMITE_BKP_FERIADO", "0");
    dados.Agendamento(plano, TTipoAgendamentoBkp::taDiario, 0, 3, "22:00");
    // The reply is written by hand so that the id can carry a fraction. It is accepted because the
    // validation object says so and has no messages.
    const JsonFalso resposta = {{"retornoStatus", nullptr},
                                {"retornoValidacao", {{"dadosValidos", true}, {"mensagens", {}}, {"sucesso", true}}},
                                {"retornoObjeto", {{"id", 1234.9}}}};
    nuvem.InjetaFalha("/api/registrarBackup", Responde(200, resposta.dump()));
    auto execucao = Execucao("padaria-20260610.qvx");
    execucao->Tamanho_Arquivo = 2048.5;
    execucao->MD5 = "0123456789ABCDEF0123456789ABCDEF";
    execucao->Inicio = EncodeDateTime(2026, 6, 10, 3, 0, 0, 0);
    execucao->Backup_Manual = true;

    ASSERT_TRUE(bo.RegistraBackup(execucao.get())) << bo.UltimoErro();
    // The cloud's 1234.9 is cut to a whole number, not rounded; rounding would give 1235.
    EXPECT_EQ(execucao->ID_Backup_Cloud, 1234);
    const auto corpo = Corpos(nuvem, "/api/registrarBackup").at(0);
    // The expected date comes from the same rule the service uses, so the test checks that the
    // date is carried, not how it is worked out. The check below keeps it meaningful: with no
    // schedule both sides could be the text of date zero and still agree.
    const std::string proximo =
        cloud::TextoDeData(TBackupBO(&banco.Conexao()).RetornaDataProximoBackupID(plano, true));
    EXPECT_NE(proximo, cloud::TextoDeData(0)) << "the plan has a schedule";
    // The whole body is compared, so a field added, dropped or renamed fails here. dataAgendado
    // comes from the run's Inicio, 03:00, and not from the 14:30 of data; tipoBackup follows
    // Backup_Manual.
    EXPECT_EQ(corpo, (JsonFalso{{"backup",
                                 {{"id", 0},
                                  {"data", "2026-06-10 14:30:00"},
                                  {"descricao", "Banco da Padaria"},
                                  {"uniqueID", "plano-1"},
                                  {"nomeArquivo", "padaria-20260610.qvx"},
                                  {"senhaCripto", SenhaArquivo},
                                  {"status", "CONCLUIDO"},
                                  {"tamanhoArquivo", 2048.5},
                                  {"md5", "0123456789ABCDEF0123456789ABCDEF"},
                                  {"tipoBackup", "MANUAL"},
                                  {"dataAgendado", "2026-06-10 03:00:00"}}},
                                {"cnpj", CnpjNuvem},
                                {"dataProximoBackup", proximo}}));
}

// ---- Cloud log -----------------------------------------------------------------------

TEST_F(QVXCloudBOArquivoTest, TheRunsLogMirrorsTheStatus) {
    struct Caso {
        TStatusExecucao Status;
        TStatusTransferencia Transferencia;
        const char* Tipo;
    };
    // The third row is the one that sets the order of the two states: the run is still at the
    // transfer stage, but a transfer in error wins and the entry goes out as ERRO.
    for (const Caso& caso : {Caso{TStatusExecucao::seCompactacao, TStatusTransferencia::stNull, "COMPACTACAO"},
                             Caso{TStatusExecucao::seConcluido, TStatusTransferencia::stConcluido, "CONCLUIDO"},
                             Caso{TStatusExecucao::seTransferencia, TStatusTransferencia::stErro, "ERRO"}}) {
        SCOPED_TRACE(caso.Tipo);
        nuvem.LimpaRequisicoes();
        auto execucao = Execucao();
        execucao->Status = caso.Status;
        execucao->Status_Transf = caso.Transferencia;
        // The socket's English text with its number is replaced by a Portuguese sentence before it
        // is sent, while the words in front of it, here "Falha: ", are kept.
        execucao->Observacao = "Falha: Socket Error # 10054 Connection reset by peer";
        ASSERT_TRUE(bo.RegistraLog(execucao.get())) << bo.UltimoErro();
        EXPECT_EQ(Corpos(nuvem, "/api/registrarLog").at(0),
                  (JsonFalso{{"log",
                              {{"id", 0},
                               {"data", "2026-06-10 14:30:00"},
                               {"tipo", caso.Tipo},
                               {"uniqueID", "plano-1"},
                               {"observacao", "Falha: Conexão reiniciada pelo servidor ou por um equipamento da rede"},
                               {"versao", VersaoSistema}}},
                             {"cnpj", CnpjNuvem}}));
    }

    // A server that forgot the held token: the entry is sent again with a new
    // one, not lost.
    {
        nuvem.LimpaRequisicoes();
        nuvem.EsqueceTokens();
        auto execucao = Execucao();
        execucao->Observacao = "Entrada após o reinício do servidor";
        ASSERT_TRUE(bo.RegistraLog(execucao.get())) << bo.UltimoErro();
        // Two requests for one entry: the one refused for its token and the one sent again with a
        // new token. The last entry at the cloud is checked as well, since the count alone would
        // not show that the second was taken.
        EXPECT_EQ(Pedidos("/api/registrarLog"), 2u);
        EXPECT_EQ(nuvem.Logs().back()["log"]["observacao"], "Entrada após o reinício do servidor");
        nuvem.LimpaRequisicoes();
        nuvem.InjetaFalha("/api/registrarLog", Responde(401));
        execucao->Observacao = "Entrada com o token recusado";
        ASSERT_TRUE(bo.RegistraLog(execucao.get())) << bo.UltimoErro();
        EXPECT_EQ(Pedidos("/api/registrarLog"), 2u);
        EXPECT_EQ(nuvem.Logs().back()["log"]["observacao"], "Entrada com o token recusado");
    }

    auto execucao = Execucao();
    // For a log entry a refusal, no reply and a null run all end in false, without an exception.
    nuvem.InjetaFalha("/api/registrarLog", Recusa({"Log duplicado."}));
    EXPECT_FALSE(bo.RegistraLog(execucao.get()));
    EXPECT_EQ(bo.UltimoErro(), "\rLog duplicado.");
    nuvem.InjetaFalha("/api/registrarLog", Responde(404));
    EXPECT_FALSE(bo.RegistraLog(execucao.get()));
    EXPECT_EQ(bo.UltimoErro(), "Sem resposta do servidor ao tentar registrar o backup.");
    EXPECT_FALSE(bo.RegistraLog(nullptr));
}

TEST_F(QVXCloudBOArquivoTest, TheEventLogGoesThroughTheFirstCompany) {
    // A second company gives the rule a choice to make: the entry must still go out under the
    // first one's CNPJ. This overload has no run, so the event's code stands in uniqueID, where a
    // run's entry has its plan.
    EmpresaNaNuvem("22333444000155", "conta-segunda", "senha-segunda");
    ASSERT_TRUE(bo.RegistraLog("ERRO-ATUALIZACAO-AUTO-BD", "Falha no script 12.", TStatusExecucao::seErro))
        << bo.UltimoErro();
    const auto corpo = Corpos(nuvem, "/api/registrarLog").at(0);
    EXPECT_EQ(corpo["cnpj"], CnpjNuvem);
    EXPECT_EQ(corpo["log"]["uniqueID"], "ERRO-ATUALIZACAO-AUTO-BD");
    EXPECT_EQ(corpo["log"]["observacao"], "Falha no script 12.");
    EXPECT_EQ(corpo["log"]["tipo"], "ERRO");

    // Without a company nothing is sent.
    nuvem.LimpaRequisicoes();
    // The plans point to their company through EmpresaID, so they are deleted before it.
    banco.Executa("DELETE FROM BACKUPS");
    banco.Executa("DELETE FROM EMPRESA");
    // With no company there is no account to send under, and this overload throws instead of
    // returning false; its caller must be ready for that.
    EXPECT_THROW(bo.RegistraLog("EXCEPTION-ATUALIZACAO-AUTO-BD", "x", TStatusExecucao::seErro), Exception);
    EXPECT_EQ(Pedidos("/api/registrarLog"), 0u);
}

// ---- Daily plan report -------------------------------------------------------------

TEST_F(QVXCloudBOArquivoTest, DailyReportOneRequestPerCompanyWithOnlyItsPlans) {
    const int32_t segunda = EmpresaNaNuvem("22333444000155", "conta-segunda", "senha-segunda");
    EmpresaNaNuvem("33444555000166", "conta-terceira", "senha-terceira");  // no plans: no report
    // An inactive plan of the first company: it is reported too, with ativo false, and not left
    // out.
    dados.Plano("/erp/padaria2.fdb", [&](TPlanoBackup& p) {
        p.EmpresaID = empresa;
        p.Ativo = false;
    });
    dados.Plano("/erp/mercado.fdb", [&](TPlanoBackup& p) { p.EmpresaID = segunda; });
    dados.Execucao(plano, TStatusExecucao::seConcluido, TStatusTransferencia::stConcluido,
                   [](TExecucaoBackup& e) { e.Conclusao = EncodeDateTime(2026, 6, 9, 23, 10, 0, 0); });

    EXPECT_TRUE(bo.AtualizaBackupsCadastrados());
    const auto relatorios = nuvem.Requisicoes("/api/atualizarBackupsCadastrados");
    ASSERT_EQ(relatorios.size(), 2u);
    // One pause of a second for each request sent. The third company, which has no plans, adds
    // neither a request nor a pause.
    EXPECT_EQ(relogio->Pausas(), (std::vector<long long>{1000, 1000}));

    // Reduces a report to its plans and the CNPJ each one carries, so that a plan placed in
    // another company's report shows up as a plain difference between lists.
    auto planos = [](const RequisicaoRegistrada& pPedido) {
        std::vector<std::pair<std::string, std::string>> lista;  // (uniqueID, cnpj)
        const JsonFalso corpo = JsonFalso::parse(pPedido.Corpo);
        for (const auto& b : corpo["backups"]) lista.emplace_back(b["uniqueID"], b["empresa"]["cnpj"]);
        return lista;
    };
    using Lista = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(planos(relatorios[0]), (Lista{{"plano-1", CnpjNuvem}, {"plano-2", CnpjNuvem}}));
    EXPECT_EQ(planos(relatorios[1]), (Lista{{"plano-3", "22333444000155"}}));
    // Each report went under its own company's account (each account may act
    // for its own company only).
    EXPECT_EQ(nuvem.UsuarioDoToken(relatorios[0].Cabecalho("Authorization").substr(7)), UsuarioNuvem);
    // The first seven characters of the header are "Bearer "; what remains is the token, which the
    // fake traces back to the account it was issued to.
    EXPECT_EQ(nuvem.UsuarioDoToken(relatorios[1].Cabecalho("Authorization").substr(7)), "conta-segunda");

    const auto primeiro = JsonFalso::parse(relatorios[0].Corpo)["backups"];
    EXPECT_EQ(primeiro[0]["ativo"], true);
    EXPECT_EQ(primeiro[0]["dataAgendado"], "2026-06-09 23:10:00") << "the last complete run";
    EXPECT_EQ(primeiro[1]["ativo"], false);

    // A refused report: the others still go, and the answer tells it.
    nuvem.LimpaRequisicoes();
    // The 404 is used up by the first company's report. The second is still sent, which makes two
    // requests, and the one that failed is not repeated; one failure is enough for the answer to
    // be false.
    nuvem.InjetaFalha("/api/atualizarBackupsCadastrados", Responde(404));
    EXPECT_FALSE(bo.AtualizaBackupsCadastrados());
    EXPECT_EQ(nuvem.Requisicoes("/api/atualizarBackupsCadastrados").size(), 2u);
}

// ---- Look-ups ------------------------------------------------------------------------

TEST_F(QVXCloudBOArquivoTest, ListOfBackupsByCompanyOrByPlan) {
    BackupNaNuvem(CnpjNuvem, "plano-1", "a.qvx", "2026-01-01 00:00:00", 10);
    BackupNaNuvem(CnpjNuvem, "plano-9", "b.qvx", "2026-01-02 00:00:00", 10);
    auto nomes = [](const cloud::TListaBackup& pLista) {
        std::vector<std::string> lista;
        for (const auto& b : pLista.backups()) lista.push_back(b->nomeArquivo());
        return lista;
    };
    // An empty plan id asks for the backups of the whole company; with an id the list is narrowed
    // to that plan.
    auto todos = bo.RetornaListaBackup(empresa, "");
    ASSERT_NE(todos, nullptr);
    EXPECT_EQ(nomes(*todos), (std::vector<std::string>{"a.qvx", "b.qvx"}));
    auto doPlano = bo.RetornaListaBackup(empresa, "plano-1");
    ASSERT_NE(doPlano, nullptr);
    EXPECT_EQ(nomes(*doPlano), std::vector<std::string>{"a.qvx"});

    nuvem.InjetaFalha("/api/listaBackups", Responde(404));
    EXPECT_EQ(bo.RetornaListaBackup(empresa, ""), nullptr);
    EXPECT_EQ(bo.UltimoErro(), "Sem resposta do servidor ao tentar obter lista de backups.");
    nuvem.LimpaRequisicoes();
    // A company that does not exist gives null before a request is made and sets no text of its
    // own, so the text read next is still the one from the call before.
    EXPECT_EQ(bo.RetornaListaBackup(9999, ""), nullptr);
    EXPECT_EQ(bo.UltimoErro(), "Sem resposta do servidor ao tentar obter lista de backups.") << "left as it was";
    EXPECT_EQ(Pedidos("/api/listaBackups"), 0u);
}

TEST_F(QVXCloudBOArquivoTest, PlanByCnpj) {
    const auto local = TEmpresaBO(&banco.Conexao()).RetornaEmpresa(empresa);
    auto plano = bo.RetornaPlanoPorCnpj(*local);
    ASSERT_NE(plano, nullptr);
    EXPECT_EQ(plano->tamanho(), 100);

    // The answer has a size of 100 but the id 0, and the id decides: such a plan counts as none.
    // An empty 204 answer, set next, ends in the same null.
    nuvem.DefinePlano(CnpjNuvem, {{"id", 0}, {"tamanho", 100}});
    EXPECT_EQ(bo.RetornaPlanoPorCnpj(*local), nullptr) << "plan id 0";
    nuvem.DefinePlano(CnpjNuvem, nullptr);
    EXPECT_EQ(bo.RetornaPlanoPorCnpj(*local), nullptr) << "204";

    // A failing cloud is kept apart from a company without a plan: it throws, with the API's text
    // placed after the method's own, where the other two cases return null.
    nuvem.InjetaFalha("/api/planos/buscaPorCnpj", Responde(500, R"({"error":"manutenção"})"));
    try {
        bo.RetornaPlanoPorCnpj(*local);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Não foi possível consultar o plano.\rMotivo: Falha ao consultar API: manutenção");
    }
}

TEST_F(QVXCloudBOArquivoTest, TheCloudAddressIsReadFromTheSettings) {
    EXPECT_EQ(bo.getURL(), nuvem.Url());
    banco.Executa("DELETE FROM CONFIGURACOES WHERE NOMECONFIG = 'URLQVXCLOUD'");
    EXPECT_EQ(bo.getURL(), nuvem.Url()) << "read once and kept";

    // The address is kept per object, so a new one has to read the table and finds no row. An
    // empty address is not kept, which lets the same object pick up the setting once it exists; an
    // object that already holds an address goes on with it.
    TQVXCloudBO outro(&banco.Conexao());
    EXPECT_EQ(outro.getURL(), "");
    Define("URLQVXCLOUD", "https://nuvem.test");
    EXPECT_EQ(outro.getURL(), "https://nuvem.test") << "a missing row is read again";
}

// ---- Secrets ------------------------------------------------------------------------------

TEST_F(QVXCloudBOArquivoTest, NoPasswordInTheLog) {
    // The capture has to be in place before the first call, since the test judges what the calls
    // below write to the log.
    CapturaLog log;
    nuvem.DefineDadosConta(CnpjNuvem, {{"senhaUpload", SenhaUpload}, {"usuarioUpload", "envio"}});
    ASSERT_NE(bo.SincronizarQVXCloud(empresa), nullptr);
    auto execucao = Execucao();
    ASSERT_TRUE(bo.RegistraBackup(execucao.get()));
    // The failure lines of a registration the cloud keeps failing (it is
    // tried five times, then answers false with the last failure's text).
    nuvem.InjetaFalha("/api/registrarBackup", Vezes(Responde(500, R"({"error":"falhou"})"), -1));
    execucao = Execucao("outro.qvx");
    EXPECT_FALSE(bo.RegistraBackup(execucao.get()));
    EXPECT_EQ(bo.UltimoErro(), "Falha ao consultar API: falhou");
    // The lasting 500 is removed first, so that the failure that follows comes from the token
    // route alone.
    nuvem.LimpaFalhas();
    nuvem.InjetaFalha("/oauth/token", Vezes(Responde(401), -1));
    // The token already held must stop working too. Otherwise the call could go through on it, and
    // the lines logged for a refused login would not be among those searched.
    nuvem.EsqueceTokens();
    EXPECT_EQ(bo.SincronizarQVXCloud(empresa), nullptr);

    const std::string texto = log.Texto();
    // A log that holds no request bodies would pass the search below without proving a thing, so
    // their presence is checked first.
    ASSERT_NE(texto.find("Registro Backup enviado: "), std::string::npos) << "the bodies were logged";
    const auto cifrada = TEmpresaBO(&banco.Conexao()).RetornaEmpresa(empresa)->QVXCLOUD_Senha;
    // SenhaArquivo travels in the registration body as senhaCripto, so the logged body must differ
    // from the sent one at that field. The company's password is looked for in both forms, plain
    // and encrypted as the database keeps it.
    for (const std::string& segredo : {SenhaNuvem, cifrada, SenhaArquivo, SenhaUpload})
        EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
}

// ---- Operations without a caller in the service -----------------------------------------

TEST_F(QVXCloudBOArquivoTest, RestoreRecordedAndConfirmed) {
    TExecucaoRestore restauracao;
    restauracao.ID_Backup = plano;
    restauracao.Inicio = EncodeDateTime(2026, 6, 10, 9, 0, 0, 0);
    restauracao.Conclusao = EncodeDateTime(2026, 6, 10, 9, 20, 0, 0);
    restauracao.ID_Backup_Cloud = 77;
    ASSERT_TRUE(bo.RegistraRestore(&restauracao)) << bo.UltimoErro();
    // The registration writes the cloud's id into the restore, and the confirmation finds its
    // record by that id: the two calls work in this order on the same object.
    EXPECT_GT(restauracao.ID_Restore_Cloud, 0);
    const auto registro = Corpos(nuvem, "/api/registrarRestore").at(0);
    // backupId is the cloud's number for the backup, 77, not the local plan's ID_Backup. Although
    // Conclusao is already set, the record starts as SOLICITADO; the end time reaches the cloud
    // with the confirmation.
    EXPECT_EQ(registro["backupId"], 77);
    EXPECT_EQ(registro["status"], "SOLICITADO");
    EXPECT_EQ(registro["dataInicio"], "2026-06-10 09:00:00");
    ASSERT_TRUE(bo.ConfirmaRestore(&restauracao)) << bo.UltimoErro();
    EXPECT_EQ(nuvem.Restauracoes().at(0)["dataFim"], "2026-06-10 09:20:00");

    restauracao.ID_Restore_Cloud = 4444;
    EXPECT_FALSE(bo.ConfirmaRestore(&restauracao));
    EXPECT_EQ(bo.UltimoErro(), "\rRestauração não encontrada.");
    EXPECT_FALSE(bo.RegistraRestore(nullptr));
}

TEST_F(QVXCloudBOArquivoTest, TheThirdUnsentEmailGoesToTheCloudLog) {
    TConfiguracoesDAO configuracoes(&banco.Conexao());
    configuracoes.ZeraEmailsNaoEnviados();
    // The first three calls just raise the counter, 1, 2, 3, and nothing is sent. The fourth finds
    // it at 3, sends the log entry and sets it back to 0. The answer is false in both cases, so it
    // does not tell whether an entry was sent.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(bo.RegistraLogEmail("plano-1", "Falha no envio."));
        EXPECT_EQ(configuracoes.RetornaEmailsNaoEnviados(), i);
    }
    EXPECT_EQ(Pedidos("/api/registrarLog"), 0u);
    EXPECT_FALSE(bo.RegistraLogEmail("plano-1", "Falha no envio."));
    EXPECT_EQ(configuracoes.RetornaEmailsNaoEnviados(), 0);
    const auto corpo = Corpos(nuvem, "/api/registrarLog").at(0);
    EXPECT_EQ(corpo["log"]["observacao"], "Falha no envio. Envio paralizado.");
    EXPECT_EQ(corpo["log"]["tipo"], "ERRO");
}

TEST_F(QVXCloudBOArquivoTest, TokenAndSeparatePlan) {
    // The method asks the server each time instead of handing out a token it holds: the 401
    // injected next would otherwise go unnoticed. A refusal gives an empty text, not an exception.
    EXPECT_FALSE(bo.getToken(empresa).empty());
    nuvem.InjetaFalha("/oauth/token", Responde(401));
    EXPECT_EQ(bo.getToken(empresa), "");
    EXPECT_EQ(bo.UltimoErro(), "Sem resposta do servidor ao tentar obter token de acesso.");

    const auto local = TEmpresaBO(&banco.Conexao()).RetornaEmpresa(empresa);
    // An empty plan id is turned down. The first plan reported at the cloud, read below, is the
    // one from the second call, so this one left nothing there.
    EXPECT_FALSE(bo.AtualizaBackupCadastrado("", true, *local, 0, 0));
    EXPECT_TRUE(bo.AtualizaBackupCadastrado("plano-1", false, *local, EncodeDateTime(2026, 6, 11, 3, 0, 0, 0), 0));
    const auto reportado = nuvem.PlanosReportados().at(0);
    EXPECT_EQ(reportado["uniqueID"], "plano-1");
    EXPECT_EQ(reportado["ativo"], false);
    EXPECT_EQ(reportado["empresa"]["razaoSocial"], local->RazaoSocial);
    EXPECT_EQ(reportado["dataProximoBackup"], "2026-06-11 03:00:00");
}

}  // namespace
}  // namespace tv::teste
