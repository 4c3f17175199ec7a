// The backup steps' business object is never made without a connection.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "data/SessaoBkp.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/Criptografia.h"
#include "platform/ProcessoFilho.h"
#include "platform/SqlConsulta.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ProcessosBO.h"
#include "support/CapturaLog.h"
#include "support/MensagemDaRecusa.h"

namespace tv::teste {
namespace {

// The whole text is compared, the \r between the statement and its reason included, so a change to
// either half fails here. The object is a local of the lambda: the refusal has to come from the
// constructor, before a step can be called.
TEST(ProcessosBOTest, ANullConnectionIsRefused) {
    EXPECT_EQ(MensagemDaRecusaComo<Exception>([] { TProcessosBO passos(nullptr); }),
              "Não foi possível criar o ProcessosBO.\rMotivo: É necessário fornecer uma conexão com o banco de "
              "dados!");
}

}  // namespace
}  // namespace tv::teste
