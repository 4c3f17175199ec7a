// The e-mail notices' business object is never made without a connection.
#include "service/bo/EnvioEmailBO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "data/SessaoBkp.h"
#include "data/dao/EmpresaDAO.h"
#include "fakes/ServidorSmtpFalso.h"
#include "fakes/ServidorTcpFalso.h"
#include "platform/Excecao.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/DadosServico.h"
#include "support/DecodificaEmail.h"
#include "support/MensagemDaRecusa.h"
#include "support/RegistroTeste.h"
#include "ApoioEmail.h"

namespace tv {
namespace {

// The constructor itself must throw on nullptr, so no method can run on an object without a
// connection. The message is compared whole, with the carriage return between headline and reason,
// so a change to either part has to be made here as well.
TEST(EnvioEmailBOConexaoTest, RequiresAConnection) {
    EXPECT_EQ(teste::MensagemDaRecusaComo<Exception>([] { TEnvioEmailBO bo(nullptr); }),
              "Não foi possível criar EnvioEmailBO\rMotivo: É necessário fornecer uma conexão com o banco de dados");
}

}  // namespace
}  // namespace tv
