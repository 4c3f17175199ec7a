// Old copies in the cloud pruned only after the new archive is confirmed by
// its MD5, between the confirmation and the registration (a refused join, a
// merge still running after the wait or a failed upload never delete an old
// copy).
#include <gtest/gtest.h>

#include "service/controller/ApoioTransferencia.h"

#include <algorithm>
#include <functional>
#include <ostream>

#include "service/controller/ApoioFilas.h"

namespace tv::teste {
namespace {

// One row of the table. An empty falha means nothing is made to fail, and naNuvem must be given in
// sorted order because the test sorts the listing before comparing.
struct CasoCopias {
    const char* nome;
    bool emPartes;
    std::function<void(ServidorNuvemFalso&)> falha;
    TS status;
    std::vector<std::string> naNuvem;  // the plan's copies listed at the end, sorted
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoCopias; without it a failing case would be printed as raw bytes.
void PrintTo(const CasoCopias& pCaso, std::ostream* pSaida) { *pSaida << pCaso.nome; }

class CopiasAntigas : public Transferencia, public ::testing::WithParamInterface<CasoCopias> {};

using CopiasAntigasTest = CopiasAntigas;

TEST_P(CopiasAntigasTest, LeaveOnlyAfterTheConfirmation) {
    const CasoCopias& c = GetParam();
    Define("UPLOADHTTP", c.emPartes ? "1" : "0");
    // Calling an empty std::function throws, hence the check for the cases without a fault.
    if (c.falha) c.falha(nuvem);
    // Request positions are compared below, so the record starts at the transfer.
    nuvem.LimpaRequisicoes();
    const int32_t id = Transfere();

    EXPECT_EQ(Execucao(id)->Status, c.status) << Execucao(id)->Observacao;
    auto nomes = NomesNaNuvem();
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, c.naNuvem);
    const auto caminhos = Caminhos();
    const auto exclusao = std::find(caminhos.begin(), caminhos.end(), "/api/excluiArquivo");
    const auto registro = std::find(caminhos.begin(), caminhos.end(), "/api/registrarBackup");
    if (c.status != TS::seConcluido) {
        EXPECT_EQ(registro, caminhos.end());
        // A delete request may still be made in a failed case; what counts is that its body names
        // no old copy.
        for (const auto& r : nuvem.Requisicoes("/api/excluiArquivo"))
            EXPECT_EQ(r.Corpo.find("antigo-"), std::string::npos) << r.Corpo;
        return;
    }
    // The old copy goes between the MD5 confirmation of the whole archive
    // and its registration.
    ASSERT_NE(exclusao, caminhos.end());
    // Needed before the order check: an end iterator would compare as later than the deletion and
    // let it pass.
    ASSERT_NE(registro, caminhos.end());
    const auto requisicoes = nuvem.Requisicoes();
    // Searches from the end for the last check of the new archive. The quotes match the whole
    // name, so a longer name containing it does not count.
    const auto confirmacao = std::find_if(requisicoes.rbegin(), requisicoes.rend(), [](const auto& r) {
        return r.Caminho == "/api/arquivoExiste" && r.Corpo.find("\"novo.qvx\"") != std::string::npos;
    });
    ASSERT_NE(confirmacao, requisicoes.rend());
    // Turns the reverse iterator into a forward index: with five requests and the match at index
    // 3, rend() - confirmacao is 4, less 1 gives 3. No match would give -1 and pass, hence the
    // assertion above.
    EXPECT_LT(requisicoes.rend() - confirmacao - 1, exclusao - caminhos.begin());
    EXPECT_LT(exclusao, registro);
    // Three old copies plus the new one, less a single deletion, leave the three names of
    // DuasAntigasENova.
    EXPECT_EQ(nuvem.Requisicoes("/api/excluiArquivo").size(), 1u);
}

FalhaInjetada Sempre(FalhaInjetada pFalha) {
    pFalha.Vezes = -1;
    return pFalha;
}

const std::vector<std::string> TresAntigas = {"antigo-1.qvx", "antigo-2.qvx", "antigo-3.qvx"};
const std::vector<std::string> DuasAntigasENova = {"antigo-2.qvx", "antigo-3.qvx", "novo.qvx"};

INSTANTIATE_TEST_SUITE_P(Transferencia, CopiasAntigasTest,
    ::testing::Values(
        CasoCopias{"JuncaoRecusada", true,
                   [](ServidorNuvemFalso& n) {
                       // The refusal is in the body, under HTTP status 200, so the status alone
                       // does not reveal it.
                       n.InjetaFalha("/api/upload/joint",
                                     Sempre(Responde(200, R"({"sucesso":false,"mensagens":["Junção recusada."]})")));
                   },
                   TS::seErro, TresAntigas},
        CasoCopias{"JuncaoEmCursoDepoisDaEspera", true, [](ServidorNuvemFalso& n) { n.DefineRespostasMerge(-1); },
                   TS::seErro, TresAntigas},
        CasoCopias{"EnvioInteiroRecusado", false,
                   [](ServidorNuvemFalso& n) { n.InjetaFalha("/api/upload", Sempre(Responde(500))); }, TS::seErro,
                   TresAntigas},
        CasoCopias{"EmPartesConfirmado", true, {}, TS::seConcluido, DuasAntigasENova},
        CasoCopias{"InteiroConfirmado", false, {}, TS::seConcluido, DuasAntigasENova}),
    [](const ::testing::TestParamInfo<CasoCopias>& pInfo) { return std::string(pInfo.param.nome); });

}  // namespace
}  // namespace tv::teste
