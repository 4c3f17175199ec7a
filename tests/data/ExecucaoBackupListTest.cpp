// The list of runs a queue holds: a run is found and removed as itself,
// never mistaken for another run of the same plan.
#include "data/model/BackupExecucao.h"

#include <gtest/gtest.h>

#include "data/bo/AtividadeBO.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/Criptografia.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/DadosServico.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

// Checks that lookup and removal in the run list work on the object, not on its plan number. Three
// runs share plan 5 and one of them is never added, which separates a search that may fall back to
// the plan from one that may not.
TEST(ExecucaoBackupListTest, ARunIsNeverMistakenForAnotherOfTheSamePlan) {
    TExecucaoBackupList fila;
    auto primeira = std::make_shared<TExecucaoBackup>(), segunda = std::make_shared<TExecucaoBackup>(),
         fora = std::make_shared<TExecucaoBackup>(), outroPlano = std::make_shared<TExecucaoBackup>();
    primeira->ID_Backup = segunda->ID_Backup = fora->ID_Backup = 5;
    outroPlano->ID_Backup = 6;
    fila.Add(outroPlano);
    fila.Add(primeira);
    fila.Add(segunda);

    EXPECT_EQ(fila.CustomIndexOf(5), 1);
    EXPECT_EQ(fila.CustomIndexOf(7), -1);
    EXPECT_EQ(fila.CustomIndexOf(primeira.get()), 1);
    EXPECT_EQ(fila.CustomIndexOf(segunda.get()), 2) << "the run itself, not the first of its plan";
    EXPECT_EQ(fila.CustomIndexOf(fora.get()), 1) << "a run the list does not hold: the first of its plan";
    EXPECT_EQ(fila.IndexOf(fora.get()), -1);

    // CustomIndexOf answers 1 for this absent run, so removing by that index would drop primeira.
    // Remove has to match the object itself and report false. Extrai, in contrast, takes an index
    // and hands the run back to the caller.
    EXPECT_FALSE(fila.Remove(fora.get()));
    EXPECT_TRUE(fila.Remove(segunda.get()));
    ASSERT_EQ(fila.Count(), 2);
    EXPECT_EQ(fila[1], primeira);
    EXPECT_EQ(fila.Extrai(0), outroPlano);
    EXPECT_EQ(fila.Count(), 1);
}

}  // namespace
}  // namespace tv
