// An update killed after each of its commits in turn, from every kind of
// start: the next start always leaves the database of a whole update. Some
// ten minutes on this machine, so it runs only with
// TIDEVAULT_VARRE_INTERRUPCOES=1.
#include <gtest/gtest.h>

#include "ApoioInterrupcao.h"

namespace tv::teste {

namespace {

class AtualizadorBDVarreduraTest : public InterrupcaoTeste, public ::testing::WithParamInterface<TInicio> {};

TEST_P(AtualizadorBDVarreduraTest, KilledAfterEachCommit) {
    const char* pedido = std::getenv("TIDEVAULT_VARRE_INTERRUPCOES");
    if (!pedido || std::string(pedido) != "1") GTEST_SKIP() << "TIDEVAULT_VARRE_INTERRUPCOES=1 roda a varredura";
    const std::string referencia = DumpDeReferencia(GetParam());
    int confirmacoes = 0;
    for (int vez = 1;; ++vez) {
        BancoTeste banco;
        PreparaInicio(GetParam(), banco);
        if (!AtualizacaoMortaNoPonto(banco, P::TransacaoConfirmada, "*", vez).Parou) break;
        confirmacoes = vez;
        const std::string erros = Atualiza(banco);
        const std::string diferenca = DiferencaDeLinhas(Dump(banco), referencia);
        if (!erros.empty() || !diferenca.empty())
            ADD_FAILURE() << "morta depois da confirmação " << vez << ":\n" << erros << "\n" << diferenca;
    }
    EXPECT_GT(confirmacoes, 0);
    std::cout << confirmacoes << " pontos de morte\n";
}

INSTANTIATE_TEST_SUITE_P(Inicios, AtualizadorBDVarreduraTest,
                         ::testing::Values(TInicio::Novo, TInicio::Versao2702, TInicio::EsquemaAntigo),
                         [](const auto& pInfo) { return ::testing::PrintToString(pInfo.param); });

}  // namespace

}  // namespace tv::teste
