// The plan rules that need no database: the summary status of a run's two
// statuses, and the refusal of a missing connection.
#include "service/bo/BackupBO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "data/dao/EmpresaDAO.h"
#include "fakes/ServidorSmtpFalso.h"
#include "foundation/Criptografia.h"
#include "platform/Excecao.h"
#include "platform/SqlConsulta.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/DadosServico.h"
#include "support/DecodificaEmail.h"
#include "support/MensagemDaRecusa.h"
#include "support/RegistroTeste.h"
#include "support/RelogioFalso.h"
#include "ApoioEmail.h"

namespace tv {
namespace {

using SE = TStatusExecucao;
using ST = TStatusTransferencia;

// Checks how a run's status and its transfer status fold into one summary code, and that TBackupBO
// cannot be built on a null connection. The mapping is called statically, so the table needs
// neither an object nor a database.
TEST(BackupBOTest, SummaryStatusOfARun) {
    struct Caso {
        SE status;
        ST transferencia;
        int32_t codigo;
    };
    // An error on either side gives 2 and outranks the rest: seAdicionado gives 5 with stNull but
    // 2 with stErro. Code 1 needs both sides finished, so seConcluido with stAdicionado gives 6,
    // as do the other pairs here that match no narrower code.
    const std::vector<Caso> casos = {
        {SE::seConcluido, ST::stConcluido, 1},
        {SE::seErro, ST::stNull, 2},
        {SE::seErro, ST::stConcluido, 2},
        {SE::seConcluido, ST::stErro, 2},
        {SE::seFilaTransferencia, ST::stAdicionado, 3},
        {SE::seTransferencia, ST::stEmTransferencia, 4},
        {SE::seAdicionado, ST::stNull, 5},
        {SE::seAdicionado, ST::stEmTransferencia, 5},
        {SE::seAdicionado, ST::stErro, 2},
        {SE::seBackup, ST::stNull, 6},
        {SE::seCompactacao, ST::stNull, 6},
        {SE::seCriptografia, ST::stNull, 6},
        {SE::seConcluido, ST::stAdicionado, 6},
        {SE::seFilaTransferencia, ST::stEmTransferencia, 6},
        {SE::seTransferencia, ST::stAdicionado, 6},
        {SE::seNull, ST::stNull, 6},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(TBackupBO::ConverteStatusBackupEmStatusResumidoBackup(caso.status, caso.transferencia), caso.codigo)
            << static_cast<int>(caso.status) << "/" << static_cast<int>(caso.transferencia);
}

TEST(BackupBOTest, RequiresAConnection) {
    // The object is built inside the lambda so that the helper can catch the constructor's
    // exception. The whole text is compared, carriage return included, so any change to the
    // message must be made here too.
    EXPECT_EQ(teste::MensagemDaRecusaComo<Exception>([] { TBackupBO bo(nullptr); }),
              "Não foi possível criar o BackupBO.\rMotivo: É necessário inforamr uma conexão com o banco de dados!");
}

}  // namespace
}  // namespace tv
