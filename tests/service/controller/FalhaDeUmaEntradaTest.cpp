// A fault of one plan's entry, or of one day's reading, holds back no other
// plan: the schedule tick says it once a spell, goes on with the rest of its
// window and completes its check, so a plan due a minute later runs on time
// and the day after an unreadable day runs as it should. The backups run
// through the fake gbak, on the fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/dao/FeriadoDAO.h"
#include "service/bo/ApoioProcessos.h"
#include "service/controller/ApoioFilas.h"
#include "service/controller/TextosFila.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

class FalhaDeUmaEntradaTest : public FilasComGbakFalso {
protected:
    // Whether the fake gbak has backed up pOrigem.
    bool GbakDe(const std::string& pOrigem) const {
        for (const auto& chamada : Chamadas(registroGbak))
            for (const auto& argumento : chamada.Argumentos)
                if (argumento.find(pOrigem) != std::string::npos) return true;
        return false;
    }
    // Waits (in real time, at most 15 s) until the fake gbak backs up pOrigem.
    bool AguardaGbakDe(const std::string& pOrigem) const {
        const auto fim = std::chrono::steady_clock::now() + 15s;
        while (!GbakDe(pOrigem) && std::chrono::steady_clock::now() < fim) std::this_thread::sleep_for(20ms);
        return GbakDe(pOrigem);
    }
};

// Plan X's entries of 10:00 and 10:02 meet a fault, plan Y is due at 10:01;
// the fault is mended before X's entry of 10:03.
TEST_F(FalhaDeUmaEntradaTest, AFaultOfOnePlansEntryHoldsBackNoOtherPlan) {
    const auto smtp = LigaAvisos();
    Define("ALERTABKPPARALISADOCICLO", "1");
    // A backup holds its stage a while: a run of X, were one made, would
    // still hold the queue's head when Y is due.
    setenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "1500", 1);
    struct Caso {
        const char* nome;
        bool ativo;
        std::function<void(int32_t)> falha;
        std::vector<std::string> conserto;
        size_t execucoesDeX, avisosDeX;  // after the mend
    };
    const std::vector<Caso> casos = {
        {"um gatilho recusa o registro das execuções do plano X", true,
         [&](int32_t pX) {
             banco.Executa("CREATE EXCEPTION RECUSA_TESTE 'Registro recusado pelo teste.'");
             banco.Executa("CREATE TRIGGER RECUSA_TESTE FOR BACKUPS_EXECUCAO ACTIVE BEFORE INSERT AS BEGIN "
                           "IF (NEW.ID_BACKUP = " + std::to_string(pX) + ") THEN EXCEPTION RECUSA_TESTE; END");
         },
         {"DROP TRIGGER RECUSA_TESTE", "DROP EXCEPTION RECUSA_TESTE"}, 1, 0},
        {"o plano X, pausado, não pode ser lido com o aviso de plano pausado ligado", false,
         [&](int32_t pX) {
             banco.Executa("ALTER TABLE BACKUPS ADD FALHA_TESTE COMPUTED BY (IIF(ID = " + std::to_string(pX) +
                           ", 1 / 0, 0))");
         },
         {"ALTER TABLE BACKUPS DROP FALHA_TESTE"}, 0, 1},
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.nome);
        const int d = 10 + static_cast<int>(i);
        const TDateTime dia = Momento(2026, 6, d);
        const std::string origemX = "/erp/x-" + std::to_string(i) + ".fdb",
                          origemY = "/erp/y-" + std::to_string(i) + ".fdb";
        const int32_t x = OutroPlano(origemX, [&](TPlanoBackup& p) { p.Ativo = c.ativo; });
        const int32_t y = OutroPlano(origemY);
        const int32_t x1000 = Entrada(x, dia, "10:00");
        Entrada(y, dia, "10:01");
        Entrada(x, dia, "10:02");
        const int32_t x1003 = Entrada(x, dia, "10:03");
        c.falha(x);
        CriaControladores();
        Hora(Momento(2026, 6, d, 9, 59, 10));
        CapturaLog log;
        backup->VerificaFilaBackup();

        Tick(Momento(2026, 6, d, 10, 0, 10));
        Tick(Momento(2026, 6, d, 10, 1, 10));
        EXPECT_TRUE(AguardaGbakDe(origemY)) << "Y runs at its minute";
        const auto deY = Execucoes(y);
        ASSERT_EQ(deY.size(), 1u);
        EXPECT_EQ(FormatDateTime("hh:nn:ss", deY[0]->Inicio), "10:01:10");
        Tick(Momento(2026, 6, d, 10, 2, 10));
        EXPECT_TRUE(Execucoes(x).empty());
        EXPECT_FALSE(GbakDe(origemX)) << "a run of X without its row is never made";

        const size_t avisos = smtp->Mensagens().size();
        for (const auto& sql : c.conserto) banco.Executa(sql);
        Tick(Momento(2026, 6, d, 10, 3, 10));
        AguardaTrabalhadores();
        EXPECT_EQ(Execucoes(x).size(), c.execucoesDeX);
        EXPECT_EQ(smtp->Mensagens().size(), avisos + c.avisosDeX);

        // One line for the two entries the fault met, one when it cleared.
        const auto linhas = log.Linhas("TBackupController");
        EXPECT_EQ(Conta(linhas, "ERRO", ""), 1u) << log.Texto();
        EXPECT_EQ(Conta(linhas, "ERRO", IdsBackup(x, x1000) + ". Erro ao atender o agendamento das 10:00 do dia " +
                                            FormatDateTime("dd/mm/yyyy", dia) + "; os demais seguem. Motivo: "),
                  1u)
            << log.Texto();
        EXPECT_EQ(Conta(linhas, "INFO", IdsBackup(x, x1003) + ". Os agendamentos do backup voltaram a ser atendidos."),
                  1u)
            << log.Texto();
        LiberaControladores();
        EncerraExecucoes();
    }
}

// The holiday row of Tuesday cannot be read. Tuesday's entries are left
// out, said once; Wednesday's first entry runs at its minute, also in a
// tick whose window holds both days.
TEST_F(FalhaDeUmaEntradaTest, ADayThatCannotBeReadHoldsBackNoOtherDay) {
    const TDateTime terca = Momento(2026, 7, 14);
    const int32_t outro = OutroPlano("/erp/outro.fdb");
    Entrada(plano, terca, "23:58");
    Entrada(plano, terca, "23:59");
    Entrada(outro, Momento(2026, 7, 15), "00:00");
    TFeriado feriado("Feriado", terca);
    TFeriadoDAO(&banco.Conexao()).Insere(feriado, "");
    banco.Executa("ALTER TABLE FERIADOS ADD FALHA_TESTE COMPUTED BY (1 / 0)");
    CriaControladores();
    Hora(Momento(2026, 7, 14, 23, 58, 10));
    CapturaLog log;
    backup->VerificaFilaBackup();
    Hora(Momento(2026, 7, 15, 0, 0, 10));
    CapturaLog quarta;  // Wednesday's file
    backup->VerificaFilaBackup();  // covers 23:59 of Tuesday and 00:00 of Wednesday
    AguardaTrabalhadores();

    EXPECT_TRUE(Execucoes(plano).empty());
    const auto doOutro = Execucoes(outro);
    ASSERT_EQ(doOutro.size(), 1u);
    EXPECT_EQ(FormatDateTime("dd hh:nn:ss", doOutro[0]->Inicio), "15 00:00:10");
    const auto linhas = log.Linhas("TBackupController");
    EXPECT_EQ(Conta(linhas, "ERRO", ""), 1u) << log.Texto();
    EXPECT_EQ(Conta(linhas, "ERRO",
                    "Erro ao ler a agenda do dia 14/07/2026: os agendamentos desse dia não foram verificados; os "
                    "demais seguem. Motivo: "),
              1u)
        << log.Texto();
    EXPECT_EQ(Conta(quarta.Linhas("TBackupController"), "ERRO", ""), 0u) << quarta.Texto();
}

}  // namespace
}  // namespace tv::teste
