// What a failure after the upload costs: a server error on the registration
// is tried again within the registration; a run tried again after its
// archive was confirmed at the cloud goes on from the confirmation; a 401 on
// the MD5 confirmation renews the token; the check a run tried again makes
// before it sends anything is asked again when the cloud leaves it
// unanswered. In every case the archive is sent once (the fake cloud counts
// the uploads), whole or in parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <tuple>

#include "service/controller/ApoioTransferencia.h"

namespace tv::teste {
namespace {

class EnviosDoArquivo : public Transferencia {
protected:
    // The first attempt's registration fails (pFalha, pRegistros requests):
    // the run is tried again at its minute, and that attempt goes on from
    // the confirmation of the archive the cloud holds, sending nothing again.
    // pAntesDaTentativa runs before the tick of that attempt; with
    // pConclui false the attempt is to fail, sending nothing again either.
    void TentaDeNovoAposAConfirmacao(const FalhaInjetada& pFalha, size_t pRegistros,
                                     const std::function<void()>& pAntesDaTentativa = {}, bool pConclui = true) {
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
        if (pAntesDaTentativa) pAntesDaTentativa();
        transferencia->VerificaFilaTransferencia();
        AguardaTrabalhadores();

        linha = Execucao(id);
        EXPECT_EQ(linha->Status, pConclui ? TS::seConcluido : TS::seErro) << linha->Observacao;
        EXPECT_EQ(linha->Tentativa, pConclui ? 1 : 2);
        EXPECT_EQ(Envios(), EnviosDeUmaVez()) << "the archive the cloud holds is not sent again";
        EXPECT_EQ(nuvem.Requisicoes("/api/registrarBackup").size(), pRegistros + (pConclui ? 1 : 0));
        EXPECT_EQ(RegistrosNaNuvem("novo.qvx"), pConclui ? 1u : 0u);
    }
};

class RegistroAposConfirmacao : public EnviosDoArquivo, public ::testing::WithParamInterface<bool> {
protected:
    RegistroAposConfirmacao() { EnviaEmPartes(GetParam()); }
};

using RegistroAposConfirmacaoTest = RegistroAposConfirmacao;

TEST_P(RegistroAposConfirmacaoTest, AServerErrorOnTheRegistrationIsTriedAgainWithoutAnotherUpload) {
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

// The existence check a run tried again makes before it sends anything:
// when the cloud does not answer it (a 500, a connection dropped, no reply),
// it is asked again after a pause, and only the cloud's answer that it does
// not hold the archive sends it again; a check that stays unanswered fails
// the attempt without sending anything.
struct CasoVerificacao {
    const char* Nome;
    FalhaInjetada Falha;  // of /api/arquivoExiste, from the attempt's first check on
    bool Conclui;
    size_t Pausas;        // of 30 s, between the asks
};

void PrintTo(const CasoVerificacao& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class VerificacaoAntesDoEnvioTest : public EnviosDoArquivo,
                                    public ::testing::WithParamInterface<std::tuple<bool, CasoVerificacao>> {
protected:
    VerificacaoAntesDoEnvioTest() { EnviaEmPartes(std::get<0>(GetParam())); }
};

TEST_P(VerificacaoAntesDoEnvioTest, ACheckWithoutAnAnswerIsAskedAgainAndSendsNothingAgain) {
    const CasoVerificacao& caso = std::get<1>(GetParam());
    TentaDeNovoAposAConfirmacao(Recusa({"Tente mais tarde."}), 1, [&] {
        nuvem.InjetaFalha("/api/arquivoExiste", caso.Falha);
        relogio->Limpa();
    }, caso.Conclui);
    const auto pausas = relogio->Pausas();
    EXPECT_EQ(static_cast<size_t>(std::count(pausas.begin(), pausas.end(), 30000)), caso.Pausas);
    if (caso.Conclui) return;
    for (const auto& linha : Execucoes(plano))
        EXPECT_NE(linha->Observacao.find("Não foi possível verificar se o QVX Cloud já tem o arquivo novo.qvx; "
                                         "nada foi enviado novamente. Motivo: "),
                  std::string::npos)
            << linha->Observacao;
}

INSTANTIATE_TEST_SUITE_P(
    Transferencia, VerificacaoAntesDoEnvioTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(CasoVerificacao{"Um500", Responde(500), true, 1},
                                         CasoVerificacao{"ConexaoDerrubada", DerrubaConexao(), true, 1},
                                         CasoVerificacao{"SemResposta", Responde(404), true, 1},
                                         CasoVerificacao{"SempreSemResposta", Vezes(Responde(500), -1), false, 2})),
    [](const auto& pInfo) {
        return std::string(std::get<0>(pInfo.param) ? "EmPartes" : "Inteiro") + "_" + std::get<1>(pInfo.param).Nome;
    });

}  // namespace
}  // namespace tv::teste
