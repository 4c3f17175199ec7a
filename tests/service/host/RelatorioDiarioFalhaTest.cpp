// A daily plan report that fails: its reason goes to the log and today is
// still stored, so it is not tried again that day.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/DateTime.h"
#include "service/host/ApoioRelatorioDiario.h"
#include "service/host/RelatorioDiario.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::Hoje;

TEST(RelatorioDiarioFalhaTest, AFailingReportHasItsReasonInTheLogAndStillStoresToday) {
    teste::PastaTemporaria pasta;
    const std::string ini = pasta / "VandoroTidevault.ini";
    teste::EscreveArquivo(ini, "[SISTEMA]\nDATAVERIFICACAOATIVO=09/05/2024\n");
    teste::CapturaLog log;

    EXPECT_TRUE(ReportaPlanosUmaVezAoDia(ini, Hoje, [] { throw std::runtime_error("nuvem fora do ar"); }));

    EXPECT_EQ(teste::LeArquivo(ini), "[SISTEMA]\nDATAVERIFICACAOATIVO=10/05/2024\n");
    const std::vector<teste::LinhaLog> esperadas{
        {"ERRO", "TVandoroTidevaultService",
         "Erro ao tentar atualizar o webservice quanto aos Backups Ativos.\rMotivo: nuvem fora do ar"}};
    EXPECT_EQ(log.Linhas("TVandoroTidevaultService"), esperadas);
    // Later the same day: no second report.
    EXPECT_FALSE(ReportaPlanosUmaVezAoDia(ini, Hoje + 0.5, [] { FAIL() << "reported twice in one day"; }));
}

}  // namespace
}  // namespace tv
