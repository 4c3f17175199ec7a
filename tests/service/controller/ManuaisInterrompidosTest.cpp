// A run the desktop program started by hand, left in a backup stage: it
// holds the one-backup gate while that program is attached to the service
// database (the program's own process name, as the server lists it); once
// the program is gone, the next schedule tick ends the run failed (failed
// statuses, the interruption in Observacao, an Erro line, the failure
// notice, the failed status at the cloud, its work files removed), never
// tries it again, and the scheduled head starts.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/dao/PlanoBackupDAO.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/controller/ApoioFilas.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

class ManuaisInterrompidosTest : public FilasComGbakFalso {
protected:
    ManuaisInterrompidosTest() {
        Entrada(plano, Momento(2026, 6, 10), "10:00");
        Entrada(plano, Momento(2026, 6, 10), "10:02");
    }

    // The cloud's log records of a plan, as "<tipo>: <observacao>".
    std::vector<std::string> LogsDoPlano(const std::string& pUniqueID) const {
        std::vector<std::string> logs;
        for (const auto& corpo : nuvem.Logs()) {
            const auto& log = corpo.at("log");
            if (log.value("uniqueID", "") == pUniqueID)
                logs.push_back(log.value("tipo", "") + ": " + log.value("observacao", ""));
        }
        return logs;
    }
};

TEST_F(ManuaisInterrompidosTest, AManualRunHoldsTheGateOnlyWhileItsProgramIsAttached) {
    const auto smtp = LigaAvisos();
    CompanheiroFalso programa(banco.Parametros());
    const TDateTime inicio = Momento(2026, 6, 10, 9, 40, 12);
    const int32_t manual = dados.Execucao(planoPortao, TS::seCompactacao, TT::stNull, [&](TExecucaoBackup& e) {
        e.Backup_Manual = true;
        e.Inicio = inicio;
    });
    // What the program left in the work folder for that run.
    const std::string uniqueID =
        TPlanoBackupDAO(&banco.Conexao()).Retorna(" ID = " + std::to_string(planoPortao))->UniqueID;
    const std::string restos = "BACKUP_" + IdentificadorTrabalho(4321, uniqueID, inicio) + ".FBK";
    Arquivo(restos, std::string(2000, 'f'), false);
    Arquivo("de-outro-programa.txt", "fica", false);

    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    CapturaLog captura;
    backup->VerificaFilaBackup();
    backup->VerificaFilaBackup();  // every tick while the program is attached
    ASSERT_EQ(backup->Retrato().Trabalhadores.size(), 1u);
    EXPECT_FALSE(backup->Retrato().Trabalhadores[0].Iniciado) << "the program's run holds the gate";
    EXPECT_NE(captura.Texto().find("Não poderá ser iniciado pois existe outro backup em execução no momento."),
              std::string::npos);
    EXPECT_EQ(Execucao(manual)->Status, TS::seCompactacao);
    EXPECT_TRUE(smtp->Mensagens().empty());
    EXPECT_TRUE(std::filesystem::exists(trabalho / restos));

    programa.Encerra();  // the program crashed, or its machine restarted
    Hora(Momento(2026, 6, 10, 10, 1, 5));
    backup->VerificaFilaBackup();

    const auto linha = Execucao(manual);
    EXPECT_EQ(linha->Status, TS::seErro);
    EXPECT_EQ(linha->Status_Transf, TT::stErro);
    EXPECT_TRUE(linha->Observacao.starts_with("O backup manual foi interrompido")) << linha->Observacao;
    EXPECT_NE(linha->Observacao.find(RetornaDescricaoStatusExecucao(TS::seCompactacao)), std::string::npos)
        << "the stage it stopped in: " << linha->Observacao;
    bool erro = false;
    for (const auto& l : captura.Linhas("TBackupController"))
        erro = erro || (l.Nivel == "ERRO" && l.Texto.find(linha->Observacao) != std::string::npos);
    EXPECT_TRUE(erro) << "an Erro line";
    const auto corpos = CorposRecebidos(*smtp);
    ASSERT_EQ(corpos.size(), 1u) << "the failure notice";
    EXPECT_NE(corpos[0].find("O backup manual foi interrompido"), std::string::npos);
    const auto logs = LogsDoPlano(uniqueID);
    ASSERT_FALSE(logs.empty());
    EXPECT_TRUE(logs.back().starts_with(RetornaCodigoStatusExecucao(TS::seErro) + ": O backup manual foi interrompido"))
        << logs.back();
    EXPECT_FALSE(std::filesystem::exists(trabalho / restos)) << "the run's work files go";
    EXPECT_TRUE(std::filesystem::exists(trabalho / "de-outro-programa.txt"));

    // The gate is free: the scheduled head has started; the program's run
    // is never tried again by the service.
    const TRetratoFila retrato = backup->Retrato();
    ASSERT_EQ(retrato.Trabalhadores.size(), 1u);
    EXPECT_TRUE(retrato.Trabalhadores[0].Iniciado);
    EXPECT_TRUE(retrato.Tentativas.empty());
    AguardaTrabalhadores();
    Hora(Momento(2026, 6, 10, 10, 2, 5));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();
    EXPECT_EQ(Execucao(manual)->Status, TS::seErro);
    EXPECT_EQ(smtp->Mensagens().size(), 1u);
    for (const auto& t : backup->Retrato().Tentativas) EXPECT_NE(t.ID_Execucao, manual);
}

// Only the desktop program's attachment keeps its run: another client's
// (this test's own connections, isql) does not.
TEST_F(ManuaisInterrompidosTest, AnotherProgramAttachedDoesNotKeepTheManualRun) {
    const int32_t manual = dados.Execucao(planoPortao, TS::seBackup, TT::stNull,
                                          [](TExecucaoBackup& e) { e.Backup_Manual = true; });
    auto outra = banco.NovaConexao();
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    EXPECT_EQ(Execucao(manual)->Status, TS::seErro);
    const TRetratoFila retrato = backup->Retrato();
    ASSERT_EQ(retrato.Trabalhadores.size(), 1u);
    EXPECT_TRUE(retrato.Trabalhadores[0].Iniciado);
    AguardaTrabalhadores();
    outra->Close();
}

}  // namespace
}  // namespace tv::teste
