// The records of the backup steps (a run saved and mirrored to the cloud,
// the failure acknowledgement) and the check for other programs attached to
// the ERP database before gfix.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "data/SessaoBkp.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/Criptografia.h"
#include "platform/ProcessoFilho.h"
#include "platform/SqlConsulta.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ProcessosBO.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

using ProcessosBORegistrosTest = PassosBackup;

TEST_F(ProcessosBORegistrosTest, ARunIsSavedAndMirroredToTheCloudAndFailuresStayInTheLog) {
    TExecucaoBackupDAO execucoes(&banco.Conexao());
    const auto lida = [&](int32_t pID) { return execucoes.Retorna(TCondicao(" ID = " + std::to_string(pID))); };

    // A new run is inserted and gets its id.
    TExecucaoBackup nova;
    nova.ID_Backup = planoErp;
    nova.Status = TStatusExecucao::seAdicionado;
    nova.Observacao = "Na fila";
    TProcessosBO passos(&banco.Conexao());
    passos.RegistraExecucaoBackup(&nova);
    ASSERT_GT(nova.ID, 0);
    EXPECT_EQ(lida(nova.ID)->Observacao, "Na fila");
    ASSERT_EQ(nuvem.Logs().size(), 1u);
    EXPECT_EQ(nuvem.Logs()[0]["log"].value("observacao", ""), "Na fila");

    // A stored run is updated, not inserted again.
    const int32_t id = nova.ID;
    nova.Status = TStatusExecucao::seCompactacao;
    nova.Observacao = "Realizando compactação do backup...";
    passos.RegistraExecucaoBackup(&nova);
    EXPECT_EQ(nova.ID, id);
    EXPECT_EQ(lida(id)->Status, TStatusExecucao::seCompactacao);
    ASSERT_EQ(nuvem.Logs().size(), 2u);
    EXPECT_EQ(nuvem.Logs()[1]["log"].value("observacao", ""), "Realizando compactação do backup...");

    // Nothing for no run or a run without status.
    TExecucaoBackup semStatus;
    semStatus.ID_Backup = planoErp;
    passos.RegistraExecucaoBackup(&semStatus);
    passos.RegistraExecucaoBackup(nullptr);
    EXPECT_EQ(semStatus.ID, -1);
    EXPECT_EQ(nuvem.Logs().size(), 2u);

    // A cloud that does not answer: the run is saved, the caller carries on.
    Define("URLQVXCLOUD", "http://127.0.0.1:1/qvxcloud");
    CapturaLog log;
    nova.Observacao = "Sem nuvem";
    TProcessosBO semNuvem(&banco.Conexao());
    EXPECT_NO_THROW(semNuvem.RegistraExecucaoBackup(&nova));
    EXPECT_EQ(lida(id)->Observacao, "Sem nuvem");
    bool registrado = false;
    for (const auto& linha : log.Linhas("TProcessosBO"))
        registrado |= linha.Nivel == "ERRO" && linha.Texto.starts_with("Erro ao gravar status de execuções: ");
    EXPECT_TRUE(registrado);

    // A database that fails: logged, never raised; the raising save leaves
    // the failure to its caller, without a line of its own.
    auto conexao = banco.NovaConexao();
    TProcessosBO semBanco(conexao.get());
    conexao->Close();
    nova.Observacao = "Sem banco";
    EXPECT_NO_THROW(semBanco.RegistraExecucaoBackup(&nova));
    EXPECT_EQ(lida(id)->Observacao, "Sem nuvem");
    CapturaLog semLinha;
    EXPECT_ANY_THROW(semBanco.GravaExecucaoBackup(nova));
    for (const auto& linha : semLinha.Linhas("TProcessosBO")) EXPECT_NE(linha.Nivel, "ERRO") << linha.Texto;
}

TEST_F(ProcessosBORegistrosTest, TheFailureAcknowledgementIsResetOnlyByTheFirstFailureAfterASuccess) {
    using S = TStatusExecucao;
    const struct {
        const char* Nome;
        std::vector<S> Anteriores;  // earlier runs of the plan, oldest first
        std::vector<S> Posteriores;
        bool Zera;
    } casos[] = {
        {"after a concluded run", {S::seErro, S::seConcluido}, {}, true},
        {"after another failure", {S::seConcluido, S::seErro}, {}, false},
        {"first run of the plan", {}, {}, false},
        {"only a later run concluded", {S::seErro}, {S::seConcluido}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Define("CIENCIAFALHA", "1");
        ASSERT_TRUE(TSessaoBkp::get().getConfiguracoes(&banco.Conexao()).CienciaFalha);
        const int32_t plano = dados.Plano(erp.Caminho(), [&](TPlanoBackup& p) { p.EmpresaID = empresa; });
        // Another plan's concluded run never counts.
        dados.Execucao(planoErp, S::seConcluido, TStatusTransferencia::stConcluido);
        for (const S status : caso.Anteriores) dados.Execucao(plano, status, TStatusTransferencia::stNull);
        TExecucaoBackup falha;
        falha.ID_Backup = plano;
        falha.Status = S::seErro;
        falha.ID = dados.Execucao(plano, S::seErro, TStatusTransferencia::stNull);
        for (const S status : caso.Posteriores) dados.Execucao(plano, status, TStatusTransferencia::stNull);

        TProcessosBO(&banco.Conexao()).AtualizaParametroCienciaFalha(&falha);
        EXPECT_EQ(Valor(banco.Conexao(), "SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'CIENCIAFALHA'"),
                  caso.Zera ? "0" : "1");
        EXPECT_EQ(TSessaoBkp::get().getConfiguracoes(&banco.Conexao()).CienciaFalha, !caso.Zera);
    }
}

// Another program keeps an attachment to the ERP database open: isql, waiting
// for a row this test holds locked.
class OutroProgramaConectado {
public:
    OutroProgramaConectado(BancoTeste& pBanco, const PastaTemporaria& pPasta)
        : vDona(pBanco.NovaConexao()), vMonitor(pBanco.NovaConexao()) {
        vDona->StartTransaction();
        vDona->ExecuteDirect("UPDATE CLIENTES SET NOME = 'PRESO' WHERE ID = 1");
        const std::string script = pPasta / "espera.sql";
        std::ofstream(script) << "SET TRANSACTION WAIT;\nUPDATE CLIENTES SET NOME = 'OUTRO' WHERE ID = 1;\nROLLBACK;\n";
        const TParametrosConexao login = pBanco.Parametros();
        TComando isql;
        isql.Argumentos = {"isql-fb", "-q", "-i", script, "localhost:" + pBanco.Caminho()};
        isql.Ambiente = {{"ISC_USER", login.User_Name}, {"ISC_PASSWORD", login.Password}};
        vIsql = TProcessoFilho::Inicia(isql, TProcessoFilho::TSaida::Capturada);
        // Until the server lists isql's attachment.
        for (int i = 0; i < 500 && !Conectado(); ++i) std::this_thread::sleep_for(10ms);
    }
    ~OutroProgramaConectado() {
        vDona->Rollback();
        if (vIsql) vIsql->Recolhe();
        vMonitor->Close();
    }
    // On a connection of its own: the monitoring tables hold still within a
    // transaction, and the one holding the row never ends before isql came.
    bool Conectado() {
        TSQLQuery q(vMonitor.get());
        q.SetSQL("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROCESS LIKE '%isql%'");
        q.Open();
        return q.Fields(0).AsInteger() > 0;
    }

private:
    std::unique_ptr<TSQLConnection> vDona;
    std::unique_ptr<TSQLConnection> vMonitor;
    std::unique_ptr<TProcessoFilho> vIsql;
};

TEST_F(ProcessosBORegistrosTest, OtherProgramsAttachedAreFoundAndAFailedCheckNeverMeansNobody) {
    TPlanoBackupDAO planos(&banco.Conexao());
    const auto plano = planos.Retorna(TCondicao(" ID = " + std::to_string(planoErp)));
    ASSERT_TRUE(plano);
    TProcessosBO passos(&banco.Conexao());

    // This service's own attachments do not count, the check's own included.
    auto propria = erp.NovaConexao();
    EXPECT_FALSE(passos.VerificaUsuariosConectadosBancoOrigem(plano.get(), nullptr));
    EXPECT_FALSE(passos.VerificaUsuariosConectadosBancoOrigem(planoErp, propria.get()));
    EXPECT_TRUE(propria->Connected()) << "the connection given is cloned, never closed";
    {
        OutroProgramaConectado isql(erp, pastaServidor);
        ASSERT_TRUE(isql.Conectado());
        EXPECT_TRUE(passos.VerificaUsuariosConectadosBancoOrigem(plano.get(), nullptr));
        EXPECT_TRUE(passos.VerificaUsuariosConectadosBancoOrigem(planoErp, nullptr));
    }
    propria->Close();

    // A check that cannot be made answers "attached": gfix must not run.
    const int32_t senhaErrada = dados.Plano(erp.Caminho(), [&](TPlanoBackup& p) {
        p.UsuarioBD = erp.Parametros().User_Name;
        p.SenhaBD = TCriptografia::get().encriptaString("senha-errada", 30);
    });
    CapturaLog log;
    EXPECT_TRUE(passos.VerificaUsuariosConectadosBancoOrigem(senhaErrada, nullptr));
    bool registrado = false;
    for (const auto& linha : log.Linhas("TProcessosBO"))
        registrado |= linha.Nivel == "ERRO" &&
                      linha.Texto.starts_with("Ocorreu um erro ao tentar verificar usuários conectados no banco de "
                                              "origem. Motivo: ");
    EXPECT_TRUE(registrado);

    // No plan, no origin: nothing to check.
    EXPECT_FALSE(passos.VerificaUsuariosConectadosBancoOrigem(nullptr, nullptr));
    EXPECT_FALSE(passos.VerificaUsuariosConectadosBancoOrigem(0, nullptr));
    TPlanoBackup semOrigem;
    EXPECT_FALSE(passos.VerificaUsuariosConectadosBancoOrigem(&semOrigem, nullptr));
}

}  // namespace
}  // namespace tv::teste
