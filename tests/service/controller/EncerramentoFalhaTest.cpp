// Every way a run ends failed does what the failure of a run must do: the
// failure notice (sent whatever the failure-acknowledgement reset does: a
// reset that raises is logged), the failed status mirrored to the cloud and
// the run's work files removed but its encrypted archive (the day's one
// finished copy) and the tools' capture files, which the daily clean-up
// takes: the backup worker and the transfer worker with no attempt left, a
// duplicate attempt, and the recovery refusing another attempt to a row a
// previous process left.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/dao/PlanoBackupDAO.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/controller/ApoioFilas.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

class EncerramentoFalhaTest : public FilasComGbakFalso {
protected:
    EncerramentoFalhaTest() {
        Define("UPLOADHTTP", "0");
        uniqueID = TPlanoBackupDAO(&banco.Conexao()).Retorna(" ID = " + std::to_string(plano))->UniqueID;
    }

    // The reset of the failure acknowledgement raises: its setting cannot be
    // written; and a concluded run of the plan makes the next failure reset it.
    void CienciaQueFalha() {
        dados.Execucao(plano, TS::seConcluido, TT::stConcluido);
        banco.Executa("CREATE EXCEPTION E_CIENCIA_TESTE 'ciência recusada pelo teste'");
        banco.Executa(
            "CREATE TRIGGER T_CIENCIA_TESTE FOR CONFIGURACOES BEFORE INSERT OR UPDATE AS BEGIN "
            "IF (NEW.NOMECONFIG = 'CIENCIAFALHA') THEN EXCEPTION E_CIENCIA_TESTE; END");
    }

    // The work files of a run of the fixture's plan started at pInicio.
    std::vector<std::string> ArquivosDaExecucao(TDateTime pInicio) const {
        const std::string id = IdentificadorTrabalho(4321, uniqueID, pInicio);
        return {"BACKUP_" + id + ".FBK", "RESTORE_TMP_" + id + ".FB", "output_gbak_backup_" + id + ".tmp",
                id + ".zip", id + ".qvx", id + ".001"};
    }
    void CriaArquivos(const std::vector<std::string>& pNomes) {
        for (const auto& nome : pNomes) Arquivo(nome, std::string(3000, 'd'), false);
    }
    // Those of ArquivosDaExecucao that a failed end leaves: the capture and
    // the encrypted archive.
    static std::vector<std::string> Ficam(const std::vector<std::string>& pNomes) { return {pNomes[2], pNomes[4]}; }
    static bool ErroDeCiencia(CapturaLog& pCaptura) {
        return pCaptura.Texto().find("Não foi possível atualizar o parâmetro de ciência de falha.") !=
               std::string::npos;
    }

    std::string uniqueID;
};

TEST_F(EncerramentoFalhaTest, TheBackupWorkerWithNoAttemptLeft) {
    const auto smtp = LigaAvisos();
    CienciaQueFalha();
    setenv("TIDEVAULT_FALSO_GBAK_SAIDA", "banco_ausente", 1);
    Entrada(plano, Momento(2026, 6, 10), "10:00");
    const auto arquivos = ArquivosDaExecucao(Momento(2026, 6, 10, 10, 0, 5));
    CriaArquivos(arquivos);
    CriaControladores();
    CapturaLog captura;
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();

    ConfereFimComFalha(Execucoes(plano).back()->ID, *smtp, arquivos, Ficam(arquivos));
    EXPECT_TRUE(ErroDeCiencia(captura));
}

TEST_F(EncerramentoFalhaTest, TheTransferWorkerWithNoAttemptLeft) {
    const auto smtp = LigaAvisos();
    CienciaQueFalha();
    FalhaInjetada recusa = Responde(500);
    recusa.Vezes = -1;
    nuvem.InjetaFalha("/api/upload", recusa);
    const TDateTime inicio = Momento(2026, 6, 10, 9, 50, 0);
    const auto arquivos = ArquivosDaExecucao(inicio);
    CriaArquivos(arquivos);
    CriaControladores();
    TExecucaoBackup execucao;  // a backup worker's run, its archive made
    execucao.ID = dados.Execucao(plano, TS::seCompactacao, TT::stNull, [&](TExecucaoBackup& e) { e.Inicio = inicio; });
    execucao.ID_Backup = plano;
    execucao.Inicio = inicio;
    execucao.NomeArquivo = arquivos[4];  // its encrypted archive
    execucao.TamanhoArquivoEmBytes = 3000;
    ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));
    CapturaLog captura;
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();

    ConfereFimComFalha(execucao.ID, *smtp, arquivos, Ficam(arquivos), TT::stErro);
    EXPECT_TRUE(ErroDeCiencia(captura));
}

TEST_F(EncerramentoFalhaTest, ADuplicateAttempt) {
    const auto smtp = LigaAvisos();
    CienciaQueFalha();
    PermiteTentativas(plano, 3, 2);
    FechaPortao();  // the new run waits; the attempt is the duplicate
    const TDateTime inicio = Momento(2026, 6, 10, 9, 50, 0);
    const auto arquivos = ArquivosDaExecucao(inicio);
    CriaArquivos(arquivos);
    const int32_t antiga = dados.Execucao(plano, TS::seCompactacao, TT::stNull, [&](TExecucaoBackup& e) { e.Inicio = inicio; });
    Hora(Momento(2026, 6, 10, 10, 5, 30));
    CriaControladores();  // the attempt is due at 10:08
    Entrada(plano, Momento(2026, 6, 10), "10:08");
    CapturaLog captura;
    Hora(Momento(2026, 6, 10, 10, 8, 2));
    backup->VerificaFilaBackup();

    ConfereFimComFalha(antiga, *smtp, arquivos, Ficam(arquivos));
    EXPECT_TRUE(ErroDeCiencia(captura));
}

// Rows a previous process left (its service killed during each attempt
// until none was left): the recovery refuses them, and they end as the
// worker's failures end.
TEST_F(EncerramentoFalhaTest, TheRecoveryWithNoAttemptLeft) {
    const auto smtp = LigaAvisos();
    PermiteTentativas(plano, 2, 1);
    struct Caso {
        const char* nome;
        TS status;
        TT transf;
        TDateTime inicio;
        TS statusFinal;
        TT transfFinal;
    };
    const Caso casos[] = {
        {"in the backup stage", TS::seBackup, TT::stNull, Momento(2026, 6, 10, 8, 0, 0), TS::seErro, TT::stNull},
        {"in transfer", TS::seTransferencia, TT::stEmTransferencia, Momento(2026, 6, 10, 8, 30, 0), TS::seErro,
         TT::stErro},
    };
    std::vector<int32_t> ids;
    std::vector<std::vector<std::string>> arquivos;
    for (const auto& c : casos) {
        arquivos.push_back(ArquivosDaExecucao(c.inicio));
        CriaArquivos(arquivos.back());
        ids.push_back(dados.Execucao(plano, c.status, c.transf, [&](TExecucaoBackup& e) {
            e.Inicio = c.inicio;
            e.Tentativa = 2;
            if (c.status == TS::seTransferencia) e.NomeArquivo = arquivos.back()[3];
        }));
    }
    Arquivo("de-outro-programa.txt", "fica", false);
    Hora(Momento(2026, 6, 10, 10, 0, 0));
    CriaControladores();

    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].nome);
        const auto linha = Execucao(ids[i]);
        EXPECT_EQ(linha->Status, casos[i].statusFinal) << linha->Observacao;
        EXPECT_EQ(linha->Status_Transf, casos[i].transfFinal);
        EXPECT_NE(linha->Observacao.find("O backup atingiu o número máximo de tentativas em caso de falhas."),
                  std::string::npos);
        EXPECT_EQ(Restantes(arquivos[i]), Ficam(arquivos[i])) << "the run's other work files go";
    }
    EXPECT_EQ(smtp->Mensagens().size(), 2u) << "a failure notice each";
    std::vector<std::string> erros;
    for (const auto& corpo : nuvem.Logs())
        if (corpo.at("log").value("tipo", "") == RetornaCodigoStatusExecucao(TS::seErro))
            erros.push_back(corpo.at("log").value("observacao", ""));
    EXPECT_EQ(erros.size(), 2u) << "the failed status at the cloud, each";
    std::vector<std::string> ficam{"de-outro-programa.txt"};
    for (const auto& nomes : arquivos)
        for (const auto& nome : Ficam(nomes)) ficam.push_back(nome);
    std::sort(ficam.begin(), ficam.end());
    EXPECT_EQ(ConteudoPasta(trabalho.Caminho()), ficam);
}

}  // namespace
}  // namespace tv::teste
