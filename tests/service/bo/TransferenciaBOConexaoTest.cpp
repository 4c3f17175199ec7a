// The upload's business object is never made without a connection.
#include "service/bo/TransferenciaBO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "data/SessaoBkp.h"
#include "data/dao/ExecucaoDAO.h"
#include "foundation/Criptografia.h"
#include "foundation/FilesUtil.h"
#include "service/bo/ApoioNuvem.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/TransferenciaBOApoio.h"
#include "support/ArquivosDeTeste.h"
#include "support/CapturaLog.h"
#include "support/MensagemDaRecusa.h"

namespace tv {
namespace {

// Constructs the object with a null connection and compares the whole refusal, so both the general
// sentence and the reason after "\rMotivo: " are fixed.
TEST(TransferenciaBOConexaoTest, NeedsAConnection) {
    // The second argument is null too, yet the reason must name the database connection, the first
    // argument.
    EXPECT_EQ(teste::MensagemDaRecusaComo<Exception>([] { TTransferenciaBO bo(nullptr, nullptr, nullptr); }),
              "Não foi possível criar o TransferenciaBO.\rMotivo: É necessário fornecer uma conexão com o banco de "
              "dados");
}

}  // namespace
}  // namespace tv
