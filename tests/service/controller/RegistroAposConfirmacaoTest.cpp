// What a failure after the upload costs: a server error on the registration
// is tried again within the registration; a run tried again after its
// archive was confirmed at the cloud goes on from the confirmation; a 401 on
// the MD5 confirmation renews the token. In every case the archive is sent
// once (the fake cloud counts the uploads), whole or in parts.
#include <gtest/gtest.h>

#include "service/controller/ApoioTransferencia.h"

namespace tv::teste {
namespace {

class RegistroAposConfirmacao : public Transferencia, public ::testing::WithParamInterface<bool> {
protected:
    bool EmPartes() const { return GetParam(); }
    // The sendings of the archive: the single POSTs or the parts.
    size_t Envios() const {
        return nuvem.Requisicoes(EmPartes() ? "/api/upload/" + CnpjNuvem + "/partial" : "/api/upload/" + CnpjNuvem)
            .size();
    }
    // The archive of three MiB and a bit: one POST, or four parts of 1 MiB.
    size_t EnviosDeUmaVez() const { return EmPartes() ? 4 : 1; }

    // The first attempt's registration fails (pFalha, pRegistros requests):
    // the run is tried again at its minute, and that attempt goes on from
    // the confirmation of the archive the cloud holds, sending nothing again.
    void TentaDeNovoAposAConfirmacao(const FalhaInjetada& pFalha, size_t pRegistros) {
        Define("UPLOADHTTP", EmPartes() ? "1" : "0");
        PermiteTentativas(plano, 1, 0);
        nuvem.InjetaFalha("/api/registrarBackup", pFalha);
        const int32_t id = Transfere();
        auto linha = Execucao(id);
        ASSERT_EQ(linha->Status, TS::seFilaTransferencia) << linha->Observacao;
        EXPECT_EQ(nuvem.Requisicoes("/api/registrarBackup").size(), pRegistros);
        ASSERT_EQ(Envios(), EnviosDeUmaVez());

        TDateTime hora = 0;
        ASSERT_TRUE(TryStrToTime(linha->HoraTentativa, hora)) << linha->HoraTentativa;
        Hora(ComposeDateTime(Momento(2026, 6, 10), hora) + 2.0 / SegundosPorDia);
        transferencia->VerificaFilaTransferencia();
        AguardaTrabalhadores();

        linha = Execucao(id);
        EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
        EXPECT_EQ(linha->Tentativa, 1);
        EXPECT_EQ(Envios(), EnviosDeUmaVez()) << "the archive the cloud holds is not sent again";
        EXPECT_EQ(nuvem.Requisicoes("/api/registrarBackup").size(), pRegistros + 1);
        const auto registrados = nuvem.Backups(CnpjNuvem);
        EXPECT_EQ(std::count_if(registrados.begin(), registrados.end(),
                                [](const auto& b) { return b.value("nomeArquivo", "") == "novo.qvx"; }),
                  1);
    }
};

using RegistroAposConfirmacaoTest = RegistroAposConfirmacao;

TEST_P(RegistroAposConfirmacaoTest, AServerErrorOnTheRegistrationIsTriedAgainWithoutAnotherUpload) {
    Define("UPLOADHTTP", EmPartes() ? "1" : "0");
    nuvem.InjetaFalha("/api/registrarBackup",
                      Responde(500, "<html><body>Internal Server Error</body></html>", "text/html"));
    const int32_t id = Transfere();

    const auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(nuvem.Requisicoes("/api/registrarBackup").size(), 2u);
    EXPECT_EQ(Envios(), EnviosDeUmaVez());
    EXPECT_EQ(NomesNaNuvem().back(), "novo.qvx");
}

TEST_P(RegistroAposConfirmacaoTest, ARunTriedAgainAfterItsRegistrationWasRefusedSendsNothingAgain) {
    TentaDeNovoAposAConfirmacao(Recusa({"Tente mais tarde."}), 1);
}

TEST_P(RegistroAposConfirmacaoTest, ARunTriedAgainAfterFiveServerErrorsSendsNothingAgain) {
    TentaDeNovoAposAConfirmacao(Vezes(Responde(503, R"({"error":"manutenção"})"), 5), 5);
}

TEST_P(RegistroAposConfirmacaoTest, A401OnTheConfirmationRenewsTheTokenWithoutAnotherUpload) {
    Define("UPLOADHTTP", EmPartes() ? "1" : "0");
    nuvem.InjetaFalha("/api/arquivoExiste", Responde(401, R"({"error":"invalid_token"})"));
    const int32_t id = Transfere();

    const auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(Envios(), EnviosDeUmaVez());
    EXPECT_EQ(nuvem.Requisicoes("/api/registrarBackup").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Transferencia, RegistroAposConfirmacaoTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& pInfo) {
                             return std::string(pInfo.param ? "EmPartes" : "Inteiro");
                         });

}  // namespace
}  // namespace tv::teste
