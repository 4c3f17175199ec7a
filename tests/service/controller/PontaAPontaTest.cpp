// One scheduled plan end to end, in process: the schedule tick makes the
// run, the backup worker checks the ERP database with the real gfix, backs
// it up with the real gbak, test-restores it, zips and encrypts it and hands
// it over; the transfer worker uploads it to the fake cloud, confirms it by
// MD5, prunes and registers it, and the run ends concluded with the success
// notice. And with the cloud refusing every upload and one attempt allowed:
// the transfer is tried again at its minute and the run ends failed with
// exactly one failure notice.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"
#include "service/controller/ApoioFilas.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

class PontaAPontaTest : public FilasDeBackup {
protected:
    PontaAPontaTest() {
        // gbak restores through the server, whose user writes the scratch
        // database into the work folder: the folder is shared with the
        // server's group, as the installation makes it.
        PastaCompartilhadaComServidor(trabalho.Caminho());
        Define("CAMINHOGBAK", "/usr/bin/gbak");
        TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, definicao::ChaveArquivoBackup.Nome,
                                                "2B7E151628AED2A6ABF7158809CF4F3C");
        erp = BancoErp();
        erp->Executa("CREATE TABLE PRODUTOS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60))");
        for (int i = 1; i <= 50; ++i)
            erp->Executa("INSERT INTO PRODUTOS VALUES (" + std::to_string(i) + ", 'Pão francês " + std::to_string(i) +
                         "')");
        erp->Conexao().Close();  // nobody else attached: gfix runs
        planoErp = PlanoDoErp(*erp, [](TPlanoBackup& p) {
            p.Descricao = "Banco do Caixa";
            p.UniqueID = "caixa";
            p.VerificaDados = true;
            p.RealizaRestore = true;
            p.Criptografar = true;
            p.SenhaCriptografia = SenhaArquivo;
        });
        Entrada(planoErp, Momento(2026, 6, 10), "10:00");
    }

    // The statuses the cloud log received for the plan, in order (a status
    // saved twice in a row, as the upload's progress is, counted once).
    std::vector<std::string> StatusNaNuvem() const {
        std::vector<std::string> tipos;
        for (const auto& corpo : nuvem.Logs()) {
            const auto& log = corpo.at("log");
            if (log.value("uniqueID", "") == "caixa" && (tipos.empty() || tipos.back() != log.value("tipo", "")))
                tipos.push_back(log.value("tipo", ""));
        }
        return tipos;
    }

    std::vector<std::string> ArquivosDeTrabalho() const {
        std::vector<std::string> nomes;
        for (const auto& item : std::filesystem::directory_iterator(trabalho.Caminho()))
            if (item.is_regular_file()) nomes.push_back(item.path().filename().string());
        return nomes;
    }

    std::unique_ptr<BancoTeste> erp;
    int32_t planoErp = 0;
};

TEST_F(PontaAPontaTest, AScheduledPlanGoesThroughEveryStatusUntilCompleted) {
    const auto smtp = LigaAvisos();
    Define("ENVIAEMAILSUCESSO", "1");
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();
    const auto execucoes = Execucoes(planoErp);
    ASSERT_EQ(execucoes.size(), 1u);
    ASSERT_EQ(execucoes[0]->Status, TS::seFilaTransferencia) << execucoes[0]->Observacao;
    const std::string arquivo = execucoes[0]->NomeArquivo;
    EXPECT_EQ(arquivo, "4321_caixa_10062026100005.qvx");

    Hora(Momento(2026, 6, 10, 10, 1, 5));
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();

    const auto linha = Execucao(execucoes[0]->ID);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Status_Transf, TT::stConcluido);
    EXPECT_EQ(linha->Observacao, "Processo de backup concluído com sucesso.");
    EXPECT_GT(linha->Conclusao, linha->Inicio);
    std::vector<std::string> esperados;
    for (TS s : {TS::seAdicionado, TS::seBackup, TS::seCompactacao, TS::seCriptografia, TS::seFilaTransferencia,
                 TS::seTransferencia, TS::seConcluido})
        esperados.push_back(RetornaCodigoStatusExecucao(s));
    EXPECT_EQ(StatusNaNuvem(), esperados);

    const auto naNuvem = nuvem.Arquivos(CnpjNuvem);  // the joined parts, under the archive's stem
    EXPECT_NE(std::find(naNuvem.begin(), naNuvem.end(), "4321_caixa_10062026100005"), naNuvem.end());
    const auto registrados = nuvem.Backups(CnpjNuvem);
    EXPECT_TRUE(std::any_of(registrados.begin(), registrados.end(),
                            [&](const auto& b) { return b.value("nomeArquivo", "") == arquivo; }));
    EXPECT_TRUE(ArquivosDeTrabalho().empty()) << "the run's work files are removed";
    ASSERT_EQ(smtp->Mensagens().size(), 1u);
    EXPECT_NE(CorposRecebidos(*smtp)[0].find("Banco do Caixa"), std::string::npos);
}

TEST_F(PontaAPontaTest, AFailingCloudWithOneAttemptFailsOnceWithOneNotice) {
    const auto smtp = LigaAvisos();
    PermiteTentativas(planoErp, 1, 0);
    Define("UPLOADHTTP", "0");
    FalhaInjetada recusa = Responde(500);
    recusa.Vezes = -1;
    nuvem.InjetaFalha("/api/upload", recusa);
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();
    Hora(Momento(2026, 6, 10, 10, 1, 5));
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();

    const int32_t id = Execucoes(planoErp).at(0)->ID;
    auto linha = Execucao(id);
    ASSERT_EQ(linha->Status, TS::seFilaTransferencia) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 1);
    EXPECT_EQ(linha->Observacao, "Aguardando transferência... Tentativa: 1");
    EXPECT_TRUE(smtp->Mensagens().empty()) << "a run tried again gets no notice";
    const auto uploads = nuvem.Requisicoes("/api/upload/" + CnpjNuvem).size();

    // Due at its HoraTentativa (five minutes, and one, after the failure):
    // not a minute before.
    TDateTime hora = 0;
    ASSERT_TRUE(TryStrToTime(linha->HoraTentativa, hora)) << linha->HoraTentativa;
    const TDateTime devida = ComposeDateTime(Momento(2026, 6, 10), hora);
    Hora(devida - 1.0 / MinutosPorDia + 30.0 / SegundosPorDia);
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();
    EXPECT_EQ(nuvem.Requisicoes("/api/upload/" + CnpjNuvem).size(), uploads);
    Hora(devida + 2.0 / SegundosPorDia);
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();
    EXPECT_GT(nuvem.Requisicoes("/api/upload/" + CnpjNuvem).size(), uploads);

    linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seErro);
    EXPECT_EQ(linha->Status_Transf, TT::stErro);
    EXPECT_TRUE(linha->Observacao.starts_with("Ocorreu uma falha na transferência.")) << linha->Observacao;
    EXPECT_NE(linha->Observacao.find("O backup atingiu o número máximo de tentativas em caso de falhas."),
              std::string::npos);
    EXPECT_EQ(smtp->Mensagens().size(), 1u) << "exactly one failure notice";

    Hora(devida + 10.0 / MinutosPorDia);
    transferencia->VerificaFilaTransferencia();
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();
    EXPECT_EQ(smtp->Mensagens().size(), 1u);
    EXPECT_EQ(Execucoes(planoErp).size(), 1u);
}

}  // namespace
}  // namespace tv::teste
