// A cloud that holds its reply past the stop's bound never holds the stop.
// At each call a transfer makes to the cloud (the token request, the status
// mirror, the space check, the existence check of the archive, the join,
// the merge wait's check, the retention's list and deletion, the
// registration) the reply is held for a minute; the stop comes while the
// worker waits for it. The worker ends within seconds; its row waits in the
// transfer queue with the stop's text and its attempts as they were; the
// stop is said at Info only (no Erro line of any kind), and no notice goes
// out. The next start takes the run up at once, and it concludes in its
// first attempt, registered once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>

#include "service/controller/ApoioTransferencia.h"
#include "service/controller/TextosFila.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

struct Retencao {
    const char* Nome;
    const char* Rota;  // the route whose reply is held (the fake cloud's fault key)
    int Apos;          // requests of the route the attempt makes first, answered as usual
    bool EmPartes;     // the archive is sent in parts
    bool TokenRecusado = false;  // the held token is refused first, so the call asks for a new one
};

void PrintTo(const Retencao& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

// Every origin whose lines a stop in the transfer must leave without an Erro.
const std::vector<std::string> Origens = {"TTransfThread", "TTransferenciaBO", "TTransfController", "TQVXCloudAPI",
                                          "TQVXCloudBO",   "TProcessosBO",     "TBackupController"};

class ParadaNaNuvemTest : public Transferencia, public ::testing::WithParamInterface<Retencao> {
protected:
    ParadaNaNuvemTest() { EnviaEmPartes(GetParam().EmPartes); }
};

TEST_P(ParadaNaNuvemTest, TheStopEndsTheWorkerWhileTheCloudHoldsItsReply) {
    const Retencao& caso = GetParam();
    const auto smtp = LigaAvisos();
    PermiteTentativas(plano, 1, 30);
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    CriaControladores();
    const TExecucaoBackup execucao = ExecucaoDoArquivo();
    ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));

    // Held for a minute, three times the stop's bound, then refused.
    const size_t antes = nuvem.Requisicoes(caso.Rota).size();
    FalhaInjetada retida = Responde(503);
    retida.Atraso = 60s;
    nuvem.InjetaFalha(caso.Rota, Apos(retida, caso.Apos));
    if (caso.TokenRecusado) nuvem.ExpiraTokens();
    transferencia->VerificaFilaTransferencia();
    ASSERT_TRUE(nuvem.AguardaRequisicoes(caso.Rota, antes + caso.Apos + 1, 30s)) << "the held request never came";
    {
        CapturaLog log;
        const auto inicio = std::chrono::steady_clock::now();
        transferencia->SolicitaParada();
        const bool terminou = transferencia->AguardaTrabalhadores(5s);
        const auto duracao = std::chrono::steady_clock::now() - inicio;
        // What the cloud still holds goes now, whatever the worker did.
        nuvem.EncerraAtrasos();
        nuvem.LimpaFalhas();
        LiberaControladores();
        EXPECT_TRUE(terminou) << "the worker still waited for the cloud "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(duracao).count() << " ms";
        ConfereInterrupcao(log, Origens);
    }
    auto linha = Execucao(execucao.ID);
    EXPECT_EQ(linha->Status, TS::seFilaTransferencia) << linha->Observacao;
    EXPECT_EQ(linha->Status_Transf, TT::stAdicionado);
    EXPECT_EQ(linha->Observacao, TextoTransferenciaInterrompida);
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_TRUE(smtp->Mensagens().empty()) << "a stop is no failure";

    // The next start takes it up at once, and it concludes in its first
    // attempt, registered once.
    Hora(Momento(2026, 6, 10, 10, 2, 5));
    CriaControladores();
    linha = Execucao(execucao.ID);
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_EQ(linha->HoraTentativa, "10:02") << "no retry pause";
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();
    linha = Execucao(execucao.ID);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_EQ(RegistrosNaNuvem("novo.qvx"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Etapas, ParadaNaNuvemTest,
    ::testing::Values(Retencao{"Token", "/oauth/token", 0, false, true},
                      Retencao{"EspelhoDoStatus", "/api/registrarLog", 0, false},
                      Retencao{"Espaco", "/api/consultarStatus", 0, false},
                      Retencao{"Existencia", "/api/arquivoExiste", 0, false},
                      // Four parts, each checked: the fifth check is the merge wait's.
                      Retencao{"Juncao", "/api/upload/joint", 0, true},
                      Retencao{"EsperaDaUnificacao", "/api/arquivoExiste", 4, true},
                      Retencao{"ListaDaRetencao", "/api/listaBackups", 0, false},
                      Retencao{"ExclusaoDaRetencao", "/api/excluiArquivo", 0, false},
                      Retencao{"Registro", "/api/registrarBackup", 0, false}),
    [](const ::testing::TestParamInfo<Retencao>& pInfo) { return std::string(pInfo.param.Nome); });

}  // namespace
}  // namespace tv::teste
