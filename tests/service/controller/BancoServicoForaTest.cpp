// The service database down (gfix -shut on the test's copy) when a worker
// starts or a run is handed between the queues: nothing is dropped. The
// transfer head and the backup worker wait for the database at their start
// and carry their run on once it is back; a hand-over answers true only when
// the other side holds the run (a hand-over whose save was refused queues
// nothing; a run sent back to the backup queue is held there even when its
// save could not be made). Each run ends in a final status once the
// database is back. A worker that waits says the failed open once, not at
// every try.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "service/controller/ApoioFilas.h"
#include "service/controller/BackupThread.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

class BancoServicoForaTest : public FilasComGbakFalso {
protected:
    BancoServicoForaTest() {
        PermiteTentativas(plano, 3, 1);
        Arquivo("pronto.zip", std::string(5000, 'p'), false);
    }

    // Waits (in real time) until the log shows that a worker met the
    // database down at its start: waiting for it, or giving its run up.
    static void AguardaInicioSemBanco(CapturaLog& pCaptura) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto viu = [&] {
            const std::string texto = pCaptura.Texto();
            return texto.find("Não foi possível iniciar a execução") != std::string::npos ||
                   texto.find("Execução/Backup não carregado") != std::string::npos;
        };
        while (!viu() && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(viu());
    }
    // Waits (in real time, at most 30 s) until a waiting worker has paused
    // between its tries pPausas times.
    void AguardaTentativas(size_t pPausas) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto pausas = [&] {
            const auto todas = relogio->Pausas();
            return static_cast<size_t>(std::count(todas.begin(), todas.end(), 5000));
        };
        while (pausas() < pPausas && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(pausas(), pPausas);
    }

    // The factory's line of a failed open while a worker waited from
    // pInicio: said once, and once more for each hour its waits took on the
    // clock (the waits pass at once: a worker tries as fast as the server
    // answers); once the database is back, one line says so.
    void ConfereLinhasDaConexao(CapturaLog& pCaptura, TInstante pInicio) {
        const auto linhas = pCaptura.Linhas("TConexao");
        const auto horas = static_cast<size_t>((relogio->Continuo() - pInicio) / std::chrono::hours(1));
        const size_t erros = Conta(linhas, "ERRO", "Ocorreu um erro ao ao tentar comunicar com o banco de dados.");
        EXPECT_GE(erros, 1u);
        EXPECT_LE(erros, 1 + horas) << pCaptura.Texto();
        EXPECT_EQ(Conta(linhas, "INFO", "A comunicação com o banco de dados "), 1u) << pCaptura.Texto();
    }

    // The database back, and the test's connection with it.
    void Volta() {
        Gfix({"-online"});
        ReabreConexaoDoTeste();
    }
};

TEST_F(BancoServicoForaTest, TheTransferHeadWaitsForTheDatabaseAtItsStart) {
    TExecucaoBackup execucao;
    execucao.ID = dados.Execucao(plano, TS::seCompactacao, TT::stNull);
    execucao.ID_Backup = plano;
    execucao.NomeArquivo = "pronto.zip";
    execucao.TamanhoArquivoEmBytes = 5000;
    CriaControladores();
    ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));

    CapturaLog captura;
    const TInstante inicio = relogio->Continuo();
    Gfix({"-shut", "full", "-force", "0"});
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    transferencia->VerificaFilaTransferencia();  // the head starts with no look at the database
    AguardaInicioSemBanco(captura);
    AguardaTentativas(3);
    Volta();
    AguardaTrabalhadores();
    ConfereLinhasDaConexao(captura, inicio);

    const auto linha = Execucao(execucao.ID);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Status_Transf, TT::stConcluido);
}

TEST_F(BancoServicoForaTest, TheBackupWorkerWaitsForTheDatabaseAtItsStart) {
    CriaControladores();
    // A queued run, given to a worker as the queue manager gives it (no
    // tick could start a head with the database down: it reads the gate).
    const int32_t id = dados.Execucao(plano, TS::seAdicionado, TT::stNull, [](TExecucaoBackup& e) {
        e.Inicio = Momento(2026, 6, 10, 10, 0, 5);
        e.Observacao = "Aguardando backup...";
    });
    std::shared_ptr<TExecucaoBackup> execucao = Execucao(id);

    CapturaLog captura;
    const TInstante inicio = relogio->Continuo();
    Gfix({"-shut", "full", "-force", "0"});
    std::atomic<bool> terminou{false};
    TBackupThread trabalhador(execucao, *backup, [&](TThreadFila&) { terminou = true; });
    execucao.reset();
    trabalhador.Start();
    AguardaInicioSemBanco(captura);
    AguardaTentativas(3);
    Volta();
    trabalhador.Junta();
    ASSERT_TRUE(terminou);
    ConfereLinhasDaConexao(captura, inicio);

    const auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seFilaTransferencia) << "carried on and handed over: " << linha->Observacao;
    EXPECT_EQ(transferencia->Retrato().Fila.size(), 1u);
}

TEST_F(BancoServicoForaTest, AHandOverAnswersTrueOnlyWhenTheOtherSideHoldsTheRun) {
    CriaControladores();
    // The save of the copy in the transfer queue is refused: nothing queued.
    banco.Executa("CREATE EXCEPTION E_RECUSA_TESTE 'gravação recusada pelo teste'");
    banco.Executa(
        "CREATE TRIGGER T_RECUSA_TESTE FOR BACKUPS_EXECUCAO BEFORE UPDATE AS BEGIN "
        "IF (NEW.STATUS = 8) THEN EXCEPTION E_RECUSA_TESTE; END");
    TExecucaoBackup pronta;
    pronta.ID = dados.Execucao(plano, TS::seCriptografia, TT::stNull);
    pronta.ID_Backup = plano;
    pronta.NomeArquivo = "pronto.zip";
    EXPECT_FALSE(transferencia->AdicionaBackupFilaTransferencia(pronta));
    EXPECT_TRUE(transferencia->Retrato().Fila.empty()) << "its row still shows the backup stage";
    EXPECT_EQ(Execucao(pronta.ID)->Status, TS::seCriptografia);
    banco.Executa("DROP TRIGGER T_RECUSA_TESTE");

    // A run whose archive vanished goes back to the backup queue with the
    // database down: the backup queue holds it.
    const int32_t id = dados.Execucao(plano, TS::seTransferencia, TT::stEmTransferencia, [](TExecucaoBackup& e) {
        e.Inicio = Momento(2026, 6, 10, 9, 30, 0);
        e.NomeArquivo = "sumiu.zip";
        e.Tentativa = 1;
    });
    std::shared_ptr<TExecucaoBackup> devolvida = Execucao(id);
    devolvida->Backup();  // the transfer worker read its plan at its start
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    Gfix({"-shut", "full", "-force", "0"});
    backup->RetornaBackupFilaNaoConcluido(devolvida);
    devolvida.reset();
    Volta();
    TRetratoFila retrato = backup->Retrato();
    ASSERT_EQ(retrato.Tentativas.size(), 1u) << "the run was dropped";
    EXPECT_EQ(retrato.Tentativas[0].ID_Execucao, id);

    // Due one minute plus the plan's minute later: the backup runs again.
    Hora(Momento(2026, 6, 10, 10, 2, 5));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();
    Hora(Momento(2026, 6, 10, 10, 3, 5));
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();
    const auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 1) << "a run sent back keeps its count";
}

}  // namespace
}  // namespace tv::teste
