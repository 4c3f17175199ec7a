// Freeing space in the cloud for an archive, as a table of cases: old
// copies are deleted, oldest first, only when deleting them makes room.
#include "service/bo/QVXCloudBO.h"

#include <gtest/gtest.h>

#include "service/bo/ApoioCopiasNuvem.h"

#include <optional>

#include "platform/Excecao.h"
#include "service/bo/ApoioNuvem.h"

namespace tv::teste {
namespace {

// ---- Freeing space ----------------------------------------------------------

struct CasoLiberacao {
    const char* Nome;
    double PlanoMB;  // 0: no plan, in the status or by look-up
    // The order here is the order in which the cloud lists the copies. It decides between equal
    // dates, and the shuffled rows show that otherwise the date rules.
    std::vector<Guardado> Copias;
    double ArquivoMB;
    bool Resposta;
    // Names in the order of the requests, compared as a sequence, so deleting the right copies in
    // the wrong order fails too.
    std::vector<std::string> Excluidos;
    std::string Erro;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in place of a
// dump of its bytes.
void PrintTo(const CasoLiberacao& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

// CopiasNuvem is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class QVXCloudBOLiberaEspacoTest : public CopiasNuvem, public ::testing::WithParamInterface<CasoLiberacao> {};

// A, B and C fill 90 of the 100 MB, and A and B together hold 60. An archive of 70 MB therefore
// fits exactly in 10 + 60, while 75 MB is refused before anything is deleted. Over the quota, 120
// MB less the oldest 60 leaves 40 free, enough for 10. A name listed twice counts as a single
// copy, since deleting it would leave no backup.
INSTANTIATE_TEST_SUITE_P(Casos, QVXCloudBOLiberaEspacoTest,
    ::testing::Values(
        CasoLiberacao{"already room: nothing deleted", 100, {A, B, C}, 5, true, {}, ""},
        CasoLiberacao{"the oldest makes room", 100, {C, A, B}, 20, true, {"a.qvx"}, ""},
        CasoLiberacao{"two deletions, oldest first", 100, {C, A, B}, 45, true, {"a.qvx", "b.qvx"}, ""},
        CasoLiberacao{"fits exactly with all but the newest gone", 100, {A, B, C}, 70, true, {"a.qvx", "b.qvx"}, ""},
        CasoLiberacao{"equal dates: the one listed first", 100,
                      {{"b.qvx", A.Data, 30}, {"a.qvx", A.Data, 30}, C}, 20, true, {"b.qvx"}, ""},
        CasoLiberacao{"over the quota: still room after one", 100,
                      {{"a.qvx", A.Data, 60}, {"b.qvx", B.Data, 60}}, 10, true, {"a.qvx"}, ""},
        CasoLiberacao{"an archive larger than the plan deletes nothing", 100, {A, B, C}, 150, false, {},
                      "O backup (150.00 MB) é maior que o plano contratado no QVX Cloud (100.00 MB). Nenhum backup "
                      "antigo foi excluído."},
        CasoLiberacao{"no room even with all but the newest gone: nothing deleted", 100, {A, B, C}, 75, false, {},
                      "Não é possível liberar espaço suficiente no QVX Cloud para o backup: necessário 75.00 MB, "
                      "disponível 10.00 MB, backups antigos que podem ser excluídos 60.00 MB."},
        CasoLiberacao{"one stored copy is never deleted", 100, {{"a.qvx", A.Data, 95}}, 10, false, {},
                      "Apenas um arquivo existente no servidor. O mesmo não pode ser excluído para liberar espaço."},
        CasoLiberacao{"one stored copy listed twice is never deleted", 100,
                      {{"a.qvx", A.Data, 50}, {"a.qvx", B.Data, 50}}, 60, false, {},
                      "Apenas um arquivo existente no servidor. O mesmo não pode ser excluído para liberar espaço."},
        CasoLiberacao{"no plan at the cloud", 0, {A, B, C}, 20, false, {}, "Cliente sem plano vinculado."}));

TEST_P(QVXCloudBOLiberaEspacoTest, DeletesOnlyWhenDeletingFreesSpace) {
    const auto& caso = GetParam();
    // A null plan makes both the status and the look-up come back without one; zero is only the
    // table's mark for that.
    nuvem.DefinePlano(CnpjNuvem, caso.PlanoMB > 0 ? JsonFalso{{"id", 3}, {"tamanho", caso.PlanoMB}} : nullptr);
    Guarda(caso.Copias);
    auto execucao = Execucao();
    execucao->TamanhoArquivoEmBytes = static_cast<int64_t>(caso.ArquivoMB * 1048576);

    EXPECT_EQ(bo.LiberaEspacoBackup(execucao.get()), caso.Resposta);
    EXPECT_EQ(Excluidos(nuvem), caso.Excluidos);
    EXPECT_EQ(bo.UltimoErro(), caso.Erro);
    // What was asked was really deleted, and nothing else.
    EXPECT_EQ(NomesNaNuvem().size(), caso.Copias.size() - caso.Excluidos.size());
    // Without a plan the look-up by CNPJ is tried three times, with a recorded pause of 1000 for
    // each try, before the error is given.
    if (caso.PlanoMB == 0) {
        EXPECT_EQ(Pedidos("/api/planos/buscaPorCnpj/" + CnpjNuvem), 3u);
        EXPECT_EQ(relogio->Pausas(), (std::vector<long long>{1000, 1000, 1000}));
    }
}

}  // namespace
}  // namespace tv::teste
