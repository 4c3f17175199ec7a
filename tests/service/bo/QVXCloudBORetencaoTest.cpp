// The retention by keep-count, as a table of cases: before the new archive
// is registered, the plan's oldest copies go until one fewer than the count
// is left; other plans' copies are never counted, also when the cloud lists
// them in the plan's list; the run's own archive is never counted nor
// deleted; a name listed twice is one stored file, and an entry without a
// name none.
#include "service/bo/QVXCloudBO.h"

#include <gtest/gtest.h>

#include "service/bo/ApoioCopiasNuvem.h"

#include <optional>

#include "platform/Excecao.h"
#include "service/bo/ApoioNuvem.h"

namespace tv::teste {
namespace {

// ---- Retention ----------------------------------------------------------------

struct CasoRetencao {
    // Shown for a failing case through PrintTo, so it states the rule that the row pins down.
    const char* Nome;
    // Written as its integer value into the plan's BACKUPSANTIGOS column; the count of copies left
    // before the new one is this value less one.
    TQuantidadeBackups Quantidade;
    // The order is part of the case: with equal dates the copy listed first is the one expected to
    // go.
    std::vector<Guardado> DoPlano;
    std::vector<Guardado> DeOutroPlano;
    // In order of deletion, oldest first, since the test compares the whole vector and not a set.
    std::vector<std::string> Excluidos;
    // The cloud answers the plan's list with every copy of the company.
    bool ListaSemFiltro = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoRetencao; without it a failing row is printed as raw bytes.
void PrintTo(const CasoRetencao& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class QVXCloudBORetencaoTest : public CopiasNuvem, public ::testing::WithParamInterface<CasoRetencao> {};

// The number to delete is the distinct names, less the run's own archive, less the count minus
// one. With keep 3 and six copies, two may stay, so 6 - 2 = 4 go. With x.qvx listed in April and
// again in June beside p1 and p2, there are three copies, x counts as of June, and p1 is the one
// too many.
INSTANTIATE_TEST_SUITE_P(Casos, QVXCloudBORetencaoTest,
    ::testing::Values(
        CasoRetencao{"keep 5, 5 listed: the oldest goes, 4 stay", TQuantidadeBackups::qb5, Copias(5), {}, {"p1.qvx"}},
        CasoRetencao{"keep 5, 4 listed: nothing", TQuantidadeBackups::qb5, Copias(4), {}, {}},
        CasoRetencao{"keep all, 10 listed: nothing", TQuantidadeBackups::qbTodos, Copias(10), {}, {}},
        CasoRetencao{"keep 3, 6 listed: 4 go, oldest first", TQuantidadeBackups::qb3, Copias(6), {},
                     {"p1.qvx", "p2.qvx", "p3.qvx", "p4.qvx"}},
        CasoRetencao{"keep 3, the two oldest share a date: the one listed first",
                     TQuantidadeBackups::qb3,
                     {{"x.qvx", "2026-05-01 03:00:00", 1}, {"y.qvx", "2026-05-01 03:00:00", 1},
                      {"z.qvx", "2026-05-02 03:00:00", 1}},
                     {},
                     {"x.qvx"}},
        CasoRetencao{"another plan's copies are neither counted nor deleted", TQuantidadeBackups::qb3, Copias(2),
                     Copias(5, "outro"), {}},
        CasoRetencao{"another plan's copies in the plan's own list are neither counted nor deleted",
                     TQuantidadeBackups::qb3, Copias(2), Copias(5, "outro"), {}, true},
        CasoRetencao{"the run's own archive listed as the oldest is neither counted nor deleted",
                     TQuantidadeBackups::qb3,
                     {{"novo.qvx", "2026-04-01 03:00:00", 1}, {"p3.qvx", "2026-05-03 03:00:00", 1},
                      {"p2.qvx", "2026-05-02 03:00:00", 1}, {"p1.qvx", "2026-05-01 03:00:00", 1}},
                     {},
                     {"p1.qvx"}},
        CasoRetencao{"the run's own archive listed already does not count towards the keep-count",
                     TQuantidadeBackups::qb3,
                     {{"novo.qvx", "2026-06-01 03:00:00", 1}, {"p2.qvx", "2026-05-02 03:00:00", 1},
                      {"p1.qvx", "2026-05-01 03:00:00", 1}},
                     {},
                     {}},
        CasoRetencao{"a name listed twice is one copy", TQuantidadeBackups::qb3,
                     {{"p1.qvx", "2026-05-01 03:00:00", 1}, {"p2.qvx", "2026-05-02 03:00:00", 1},
                      {"p2.qvx", "2026-05-03 03:00:00", 1}},
                     {},
                     {}},
        CasoRetencao{"a name listed twice is as old as its latest listing", TQuantidadeBackups::qb3,
                     {{"x.qvx", "2026-04-01 03:00:00", 1}, {"p1.qvx", "2026-05-01 03:00:00", 1},
                      {"p2.qvx", "2026-05-02 03:00:00", 1}, {"x.qvx", "2026-06-01 03:00:00", 1}},
                     {},
                     {"p1.qvx"}},
        CasoRetencao{"an entry without a file name is no stored copy", TQuantidadeBackups::qb3,
                     {{"", "2026-04-01 03:00:00", 1}, {"p1.qvx", "2026-05-01 03:00:00", 1},
                      {"p2.qvx", "2026-05-02 03:00:00", 1}},
                     {},
                     {}}));

// The registration itself is not run here: only the clean-up is called, so what is left must
// already make room for one more copy within the count.
TEST_P(QVXCloudBORetencaoTest, KeepsNMinusOneBeforeTheRegistration) {
    const auto& caso = GetParam();
    Guarda(caso.DoPlano);
    // Stored under another plan's id, so that only the plan tells these copies apart from the ones
    // under test.
    Guarda(caso.DeOutroPlano, "plano-de-outro");
    // The body is built here from what the cloud holds, so this has to come after both Guarda
    // calls; copies stored later would be absent from the answer. The count of -1 keeps the answer
    // in place for every request.
    if (caso.ListaSemFiltro)
        nuvem.InjetaFalha("/api/listaBackups",
                          Vezes(Responde(200, JsonFalso{{"backups", nuvem.Backups(CnpjNuvem)}}.dump()), -1));
    // The cases use different counts on the same fixture plan, so the row is changed before the
    // run is made and the rule is called.
    banco.Executa("UPDATE BACKUPS SET BACKUPSANTIGOS = " + std::to_string(static_cast<int>(caso.Quantidade)) +
                  " WHERE ID = " + std::to_string(plano));
    auto execucao = Confirmada(bo);

    // True is expected also where nothing is to be deleted: having enough room already is a
    // success.
    EXPECT_TRUE(bo.ControlaNumeroBkpsServidor(execucao.get())) << bo.UltimoErro();
    EXPECT_EQ(Excluidos(nuvem), caso.Excluidos);
    // Guards against deletions beyond the expected ones. The sum counts entries as they were
    // stored, repeated and nameless ones included: the x.qvx row stores four, loses p1.qvx and
    // must show three; the row with five copies of another plan must still show 2 + 5 = 7.
    EXPECT_EQ(NomesNaNuvem().size(), caso.DoPlano.size() + caso.DeOutroPlano.size() - caso.Excluidos.size());
}

}  // namespace
}  // namespace tv::teste
