// Another attempt of a run: the recovery at start of the rows a previous
// process left in each status (an attempt counted only for a run that was
// in a backup or transfer stage when the process ended; the desktop
// program's manual runs left alone), the moment of the attempt with its
// date (10:05:30 with 0 minutes gives 10:11; 23:59 still runs after a tick
// gap across midnight), and the duplicate rule of each queue; an attempt
// due after midnight still finds the archive the day's first scheduler tick
// would have taken for old.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "data/dao/PlanoBackupDAO.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/controller/ApoioFilas.h"
#include "service/controller/TextosFila.h"
#include "support/ArquivosDeTeste.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

class Tentativas : public FilasDeBackup {
protected:
    Tentativas() { FechaPortao(); }

    static std::vector<int32_t> IdsTentativas(const TRetratoFila& pRetrato) {
        std::vector<int32_t> ids;
        for (const auto& t : pRetrato.Tentativas) ids.push_back(t.ID_Execucao);
        return ids;
    }
    static std::vector<int32_t> IdsTrabalhadores(const TRetratoFila& pRetrato) {
        std::vector<int32_t> ids;
        for (const auto& t : pRetrato.Trabalhadores) ids.push_back(t.ID_Execucao);
        return ids;
    }
};

using TentativasTest = Tentativas;

TEST_F(TentativasTest, RecoveryOfTheRowsLeftInEachStatus) {
    const int32_t comTentativas = plano;
    PermiteTentativas(comTentativas, 3, 2);
    const int32_t semTentativas = OutroPlano("/erp/sem-tentativas.fdb");
    Arquivo("presente.qvx", "arquivo pronto", false);

    enum class Fila { Nenhuma, Backup, Transferencia };
    struct Caso {
        const char* nome;
        int32_t plano;
        TS status;
        TT transf;
        bool manual;
        int32_t tentativa;
        const char* arquivo;
        TS statusFinal;
        TT transfFinal;
        int32_t tentativaFinal;
        const char* observacao;  // beginning of the final Observacao; "" when unchanged
        Fila fila;
        const char* hora = "10:08";  // HoraTentativa of a run queued again
        const char* horaAntes = "";  // HoraTentativa the previous process left
        int32_t id = 0;
    };
    const std::string semRetentativa = "O backup não está configurado para novas tentativas em caso de falhas.";
    std::vector<Caso> casos = {
        // Still waiting in the queue when the process ended (behind another
        // backup, or for its retry time): it had not started, so no attempt
        // is counted, also when its plan allows no retry; a retry keeps what
        // is left of its pause when that ends within the hour.
        {"na fila", comTentativas, TS::seAdicionado, TT::stNull, false, 0, "", TS::seAdicionado, TT::stNull, 0,
         "Aguardando backup...", Fila::Backup, "10:05"},
        {"na fila sem novas tentativas", semTentativas, TS::seAdicionado, TT::stNull, false, 0, "",
         TS::seAdicionado, TT::stNull, 0, "Aguardando backup...", Fila::Backup, "10:05"},
        {"na fila aguardando nova tentativa", comTentativas, TS::seAdicionado, TT::stNull, false, 2, "",
         TS::seAdicionado, TT::stNull, 2, "Aguardando backup... Tentativa: 2", Fila::Backup, "10:07", "10:07"},
        {"na fila com tentativa vencida", comTentativas, TS::seAdicionado, TT::stNull, false, 1, "",
         TS::seAdicionado, TT::stNull, 1, "Aguardando backup... Tentativa: 1", Fila::Backup, "10:05", "09:40"},
        {"na fila com hora ilegível", comTentativas, TS::seAdicionado, TT::stNull, false, 1, "", TS::seAdicionado,
         TT::stNull, 1, "Aguardando backup... Tentativa: 1", Fila::Backup, "10:05", "1x:07"},
        {"no backup", comTentativas, TS::seBackup, TT::stNull, false, 0, "", TS::seAdicionado, TT::stNull, 1,
         "Aguardando backup... Tentativa: 1", Fila::Backup},
        {"na compactação", comTentativas, TS::seCompactacao, TT::stNull, false, 1, "", TS::seAdicionado, TT::stNull,
         2, "Aguardando backup... Tentativa: 2", Fila::Backup},
        {"na criptografia", comTentativas, TS::seCriptografia, TT::stNull, false, 0, "", TS::seAdicionado,
         TT::stNull, 1, "Aguardando backup... Tentativa: 1", Fila::Backup},
        // Cut short by the service's own stop: taken up at once, its
        // attempts as they were, also when its plan allows no retry.
        {"interrompida pela parada", comTentativas, TS::seAdicionado, TT::stNull, false, 1, "", TS::seAdicionado,
         TT::stNull, 1, "Aguardando backup... Tentativa: 1", Fila::Backup, "10:05"},
        {"interrompida pela parada sem novas tentativas", semTentativas, TS::seAdicionado, TT::stNull, false, 0, "",
         TS::seAdicionado, TT::stNull, 0, "Aguardando backup...", Fila::Backup, "10:05"},
        {"manual no backup", comTentativas, TS::seCompactacao, TT::stNull, true, 0, "", TS::seCompactacao,
         TT::stNull, 0, "", Fila::Nenhuma},
        {"sem novas tentativas", semTentativas, TS::seBackup, TT::stNull, false, 0, "", TS::seErro, TT::stNull, 0,
         "Não foi possível adicionar o backup na fila de backups não concluídos para nova tentativa. Motivo: O "
         "backup não está configurado",
         Fila::Nenhuma},
        {"tentativas esgotadas", comTentativas, TS::seCriptografia, TT::stNull, false, 3, "", TS::seErro,
         TT::stNull, 4,
         "Não foi possível adicionar o backup na fila de backups não concluídos para nova tentativa. Motivo: O "
         "backup atingiu o número máximo",
         Fila::Nenhuma},
        // Waiting in the transfer queue (for its first transfer or its retry
        // time) it had not started either: no attempt counted, also when its
        // plan allows no retry; a retry keeps what is left of its pause.
        {"aguardando transferência", comTentativas, TS::seFilaTransferencia, TT::stAdicionado, false, 0,
         "presente.qvx", TS::seFilaTransferencia, TT::stAdicionado, 0, "Aguardando transferência...",
         Fila::Transferencia, "10:05"},
        {"aguardando nova tentativa de transferência", comTentativas, TS::seFilaTransferencia, TT::stAdicionado,
         false, 2, "presente.qvx", TS::seFilaTransferencia, TT::stAdicionado, 2,
         "Aguardando transferência... Tentativa: 2", Fila::Transferencia, "10:30", "10:30"},
        {"aguardando transferência sem o arquivo", comTentativas, TS::seFilaTransferencia, TT::stAdicionado, false,
         1, "sumiu.qvx", TS::seAdicionado, TT::stNull, 1,
         "Arquivo de BKP não encontrado. Retornando ao processo inicial. Tentativa: 1", Fila::Backup},
        // A transfer cut short by the service's own stop: at once, its
        // attempts as they were.
        {"transferência interrompida pela parada", comTentativas, TS::seFilaTransferencia, TT::stAdicionado, false,
         1, "presente.qvx", TS::seFilaTransferencia, TT::stAdicionado, 1, "Aguardando transferência... Tentativa: 1",
         Fila::Transferencia, "10:05", "10:40"},
        {"transferência interrompida pela parada sem novas tentativas", semTentativas, TS::seFilaTransferencia,
         TT::stAdicionado, false, 0, "presente.qvx", TS::seFilaTransferencia, TT::stAdicionado, 0,
         "Aguardando transferência...", Fila::Transferencia, "10:05"},
        {"em transferência", comTentativas, TS::seTransferencia, TT::stEmTransferencia, false, 0, "presente.qvx",
         TS::seFilaTransferencia, TT::stAdicionado, 1, "Aguardando transferência... Tentativa: 1",
         Fila::Transferencia},
        {"em transferência sem o arquivo", comTentativas, TS::seTransferencia, TT::stEmTransferencia, false, 0,
         "sumiu.qvx", TS::seAdicionado, TT::stNull, 1,
         "Arquivo de BKP não encontrado. Retornando ao processo inicial. Tentativa: 1", Fila::Backup},
        {"transferência manual", comTentativas, TS::seTransferencia, TT::stEmTransferencia, true, 0, "presente.qvx",
         TS::seTransferencia, TT::stEmTransferencia, 0, "", Fila::Nenhuma},
        {"aguardando transferência sem novas tentativas", semTentativas, TS::seFilaTransferencia, TT::stAdicionado,
         false, 0, "presente.qvx", TS::seFilaTransferencia, TT::stAdicionado, 0, "Aguardando transferência...",
         Fila::Transferencia, "10:05"},
        {"em transferência sem novas tentativas", semTentativas, TS::seTransferencia, TT::stEmTransferencia, false,
         0, "presente.qvx", TS::seErro, TT::stErro, 0,
         "Não foi possível adicionar o backup na fila de transferências não concluídas para nova tentativa. "
         "Motivo: O backup não está configurado",
         Fila::Nenhuma},
        {"concluída", comTentativas, TS::seConcluido, TT::stConcluido, false, 0, "presente.qvx", TS::seConcluido,
         TT::stConcluido, 0, "", Fila::Nenhuma},
        {"com erro", comTentativas, TS::seErro, TT::stErro, false, 0, "", TS::seErro, TT::stErro, 0, "",
         Fila::Nenhuma},
    };
    for (auto& c : casos) {
        c.id = dados.Execucao(c.plano, c.status, c.transf, [&](TExecucaoBackup& e) {
            e.Backup_Manual = c.manual;
            e.Tentativa = c.tentativa;
            e.NomeArquivo = c.arquivo;
            const std::string nome = c.nome;
            e.Observacao = nome.starts_with("interrompida")                ? TextoBackupInterrompido
                           : nome.starts_with("transferência interrompida") ? TextoTransferenciaInterrompida
                                                                            : "antes";
            e.HoraTentativa = c.horaAntes;
        });
    }
    Hora(Momento(2026, 6, 10, 10, 5, 30));
    CriaControladores();

    const auto naFilaBackup = IdsTentativas(backup->Retrato());
    const auto naFilaTransf = IdsTentativas(transferencia->Retrato());
    for (const auto& c : casos) {
        const auto linha = Execucao(c.id);
        ASSERT_TRUE(linha) << c.nome;
        EXPECT_EQ(linha->Status, c.statusFinal) << c.nome;
        EXPECT_EQ(linha->Status_Transf, c.transfFinal) << c.nome;
        EXPECT_EQ(linha->Tentativa, c.tentativaFinal) << c.nome;
        if (*c.observacao)
            EXPECT_TRUE(linha->Observacao.starts_with(c.observacao)) << c.nome << ": " << linha->Observacao;
        else
            EXPECT_EQ(linha->Observacao, "antes") << c.nome;
        const bool backupTem = std::count(naFilaBackup.begin(), naFilaBackup.end(), c.id) == 1;
        const bool transfTem = std::count(naFilaTransf.begin(), naFilaTransf.end(), c.id) == 1;
        EXPECT_EQ(backupTem, c.fila == Fila::Backup) << c.nome;
        EXPECT_EQ(transfTem, c.fila == Fila::Transferencia) << c.nome;
        if (c.fila != Fila::Nenhuma) {
            // Two minutes after 10:05:30 plus one: due from 10:08 (a backup
            // sent back keeps the plan's 2 minutes too).
            EXPECT_EQ(linha->HoraTentativa, c.hora) << c.nome;
        }
    }
    EXPECT_EQ(Execucao(execucaoPortao)->Status, TS::seBackup) << "the desktop program's run";
}

TEST_F(TentativasTest, AttemptMomentWithDateAndDefaultDelay) {
    PermiteTentativas(plano, 2, 0);
    const int32_t id = dados.Execucao(plano, TS::seCompactacao, TT::stNull);
    Hora(Momento(2026, 6, 10, 10, 5, 30));
    CriaControladores();  // the recovery asks for another attempt
    EXPECT_EQ(Execucao(id)->HoraTentativa, "10:11");

    Hora(Momento(2026, 6, 10, 10, 10, 59));
    backup->VerificaFilaBackup();
    EXPECT_EQ(IdsTentativas(backup->Retrato()), std::vector<int32_t>{id});
    Hora(Momento(2026, 6, 10, 10, 11, 4));
    backup->VerificaFilaBackup();
    EXPECT_TRUE(backup->Retrato().Tentativas.empty());
    EXPECT_EQ(IdsTrabalhadores(backup->Retrato()), std::vector<int32_t>{id});
}

TEST_F(TentativasTest, TheAttemptOf2359RunsAfterTheMidnightGap) {
    const int32_t id = dados.Execucao(plano, TS::seTransferencia, TT::stEmTransferencia, [](TExecucaoBackup& e) {
        e.Backup_Manual = true;  // the recovery leaves it to this test
        e.Tentativa = 1;
    });
    CriaControladores();
    Hora(Momento(2026, 6, 10, 23, 58, 10));
    backup->VerificaFilaBackup();
    std::shared_ptr<TExecucaoBackup> execucao = Execucao(id);
    execucao->Backup_Manual = false;
    backup->RetornaBackupFilaNaoConcluido(execucao);  // the plan's 0 minutes stay 0: 23:59

    const auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seAdicionado);
    EXPECT_EQ(linha->Status_Transf, TT::stNull);
    EXPECT_EQ(linha->Tentativa, 1);
    EXPECT_EQ(linha->HoraTentativa, "23:59");
    EXPECT_EQ(linha->Observacao, "Arquivo de BKP não encontrado. Retornando ao processo inicial. Tentativa: 1");

    Hora(Momento(2026, 6, 10, 23, 58, 40));
    backup->VerificaFilaBackup();
    EXPECT_EQ(IdsTentativas(backup->Retrato()), std::vector<int32_t>{id});
    Hora(Momento(2026, 6, 11, 0, 1, 40));
    backup->VerificaFilaBackup();
    EXPECT_EQ(IdsTrabalhadores(backup->Retrato()), std::vector<int32_t>{id});
}

// The same row sent back twice (a transfer recovery and a transfer worker
// racing for it) is held once: two attempts of one row would make two
// workers carry one run.
TEST_F(TentativasTest, ARunSentBackTwiceIsHeldOnce) {
    CriaControladores();
    const int32_t id = dados.Execucao(plano, TS::seTransferencia, TT::stEmTransferencia,
                                      [](TExecucaoBackup& e) { e.NomeArquivo = "sumiu.qvx"; });
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->RetornaBackupFilaNaoConcluido(Execucao(id));
    backup->RetornaBackupFilaNaoConcluido(Execucao(id));
    EXPECT_EQ(IdsTentativas(backup->Retrato()), std::vector<int32_t>{id});
}

TEST_F(TentativasTest, ATransferAttemptAfterMidnightFindsItsArchive) {
    PermiteTentativas(plano, 3, 30);
    const std::string uniqueID = TPlanoBackupDAO(&banco.Conexao()).Retorna(" ID = " + std::to_string(plano))->UniqueID;
    const std::string arquivo = IdentificadorTrabalho(4321, uniqueID, Momento(2026, 6, 9, 23, 0, 0)) + ".qvx";
    Arquivo(arquivo, std::string(3000, 'a'), false);
    DefineAlteracao(trabalho / arquivo, Momento(2026, 6, 9, 23, 40, 0));
    const int32_t id = dados.Execucao(plano, TS::seTransferencia, TT::stEmTransferencia, [&](TExecucaoBackup& e) {
        e.Inicio = Momento(2026, 6, 9, 23, 0, 0);
        e.NomeArquivo = arquivo;
    });
    Hora(Momento(2026, 6, 9, 23, 41, 0));
    CriaControladores();  // the failed transfer is due again at 00:12
    ASSERT_EQ(Execucao(id)->HoraTentativa, "00:12");

    Hora(Momento(2026, 6, 10, 0, 5, 0));
    backup->VerificaFilaBackup();  // the day's first clean-up
    EXPECT_TRUE(std::filesystem::exists(trabalho / arquivo));

    Hora(Momento(2026, 6, 10, 0, 12, 1));
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();
    const auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Status_Transf, TT::stConcluido);
    EXPECT_EQ(linha->Tentativa, 1);
    EXPECT_FALSE(std::filesystem::exists(trabalho / arquivo)) << "the concluded run's files go";
}

TEST_F(TentativasTest, ADuplicateBackupAttemptEndsWithAnErrorAndANotice) {
    const auto smtp = LigaAvisos();
    PermiteTentativas(plano, 3, 2);
    const int32_t antiga = dados.Execucao(plano, TS::seCompactacao, TT::stNull);
    Hora(Momento(2026, 6, 10, 10, 5, 30));
    CriaControladores();  // the attempt is due at 10:08
    Entrada(plano, Momento(2026, 6, 10), "10:08");
    Hora(Momento(2026, 6, 10, 10, 8, 2));
    backup->VerificaFilaBackup();

    const auto linha = Execucao(antiga);
    EXPECT_EQ(linha->Status, TS::seErro);
    EXPECT_EQ(linha->Observacao,
              "Foi identificado que já existe um backup com o mesmo ID em execução ou aguardando na fila para "
              "execução.");
    EXPECT_TRUE(backup->Retrato().Tentativas.empty());
    const auto execucoes = Execucoes(plano);
    ASSERT_EQ(execucoes.size(), 2u);
    EXPECT_EQ(IdsTrabalhadores(backup->Retrato()), std::vector<int32_t>{execucoes[1]->ID});
    EXPECT_EQ(smtp->Mensagens().size(), 1u) << "the failure notice";
}

TEST_F(TentativasTest, ADuplicateTransferAttemptWaitsForTheOtherToEnd) {
    PermiteTentativas(plano, 3, 2);
    Arquivo("primeira.qvx", std::string(3000, 'a'), false);
    const int32_t primeira = dados.Execucao(plano, TS::seTransferencia, TT::stEmTransferencia,
                                            [](TExecucaoBackup& e) { e.NomeArquivo = "primeira.qvx"; });
    Hora(Momento(2026, 6, 10, 10, 5, 30));
    CriaControladores();  // the first transfer is due again at 10:08
    EXPECT_EQ(IdsTentativas(transferencia->Retrato()), std::vector<int32_t>{primeira});

    // Another backup of the plan reaches the transfer queue; its archive is
    // gone by the time it would be sent, so it goes back to the backup queue.
    TExecucaoBackup segunda;
    segunda.ID = dados.Execucao(plano, TS::seCriptografia, TT::stNull);
    segunda.ID_Backup = plano;
    segunda.NomeArquivo = "segunda.qvx";
    ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(segunda));
    Hora(Momento(2026, 6, 10, 10, 8, 1));
    transferencia->VerificaFilaTransferencia();
    EXPECT_EQ(IdsTentativas(transferencia->Retrato()), std::vector<int32_t>{primeira}) << "it waits";
    EXPECT_EQ(Execucao(primeira)->Status, TS::seFilaTransferencia);

    AguardaTrabalhadores();
    EXPECT_EQ(Execucao(segunda.ID)->Status, TS::seAdicionado) << "back to the backup queue";
    Hora(Momento(2026, 6, 10, 10, 9, 1));
    transferencia->VerificaFilaTransferencia();
    EXPECT_TRUE(transferencia->Retrato().Tentativas.empty());
    AguardaTrabalhadores();
    const auto linha = Execucao(primeira);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Status_Transf, TT::stConcluido);
}

}  // namespace
}  // namespace tv::teste
