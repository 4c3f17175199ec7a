// The texts of failed uploads: each transport failure of the system and
// each socket error number gets its own.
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

namespace tv {
namespace {

using teste::TextoReinicio;

// What an upload whose connection this computer's network gave up fails with.
const std::string TextoAborto =
    "Não foi possível realizar upload: Conexão abortada pela rede deste computador, verifique a estabilidade da "
    "conexão.";

// Runs each failure through the two steps an upload error takes: MensagemFalhaUpload turns the
// exception into a message, and TraduzErroSocket turns that message into the text the user reads.
// The kind of failure has to survive the first step inside the message, because the second
// receives nothing but a string.
TEST(TraduzErroSocketTest, EachTransportFailureOfTheSystemGetsItsText) {
    using transferencia::MensagemFalhaUpload;
    // The last two kinds have no text of their own, so the original message must come out
    // unchanged.
    const std::vector<std::pair<TFalhaTransporte, std::string>> casos = {
        {TFalhaTransporte::ConexaoAbortada,
         TextoAborto},
        {TFalhaTransporte::ConexaoReiniciada, TextoReinicio},
        {TFalhaTransporte::TempoEsgotado,
         "Não foi possível realizar upload: Tempo limite de conexão excedido, verifique a estabilidade da conexão."},
        {TFalhaTransporte::NomeNaoResolvido,
         "Não foi possível conectar ao sevidor.Reconfigure o módulo Backup para revalidação da disponibilidade dos "
         "links obrigatórios."},
        {TFalhaTransporte::ConexaoRecusada, "Failed to connect to 127.0.0.1 port 9: Connection refused"},
        {TFalhaTransporte::Arquivo, "Failed to connect to 127.0.0.1 port 9: Connection refused"},
    };
    for (const auto& [tipo, esperado] : casos) {
        // The message is the same for every kind, so a difference in the result can come only from
        // tipo.
        const EFalhaTransporteHttp falha("Failed to connect to 127.0.0.1 port 9: Connection refused", tipo);
        EXPECT_EQ(TTransferenciaBO::TraduzErroSocket(MensagemFalhaUpload(falha)), esperado)
            << static_cast<int>(tipo);
    }
    // TraduzErroSocket looks for numbers anywhere in a text, so an ordinary exception must leave
    // the first step exactly as it came, with nothing added to it.
    EXPECT_EQ(MensagemFalhaUpload(Exception("10054 bytes")), "10054 bytes") << "only a transport failure is numbered";
}

// Feeds TraduzErroSocket raw texts, without the exception step, to pin how it finds a number
// inside a longer message.
TEST(TraduzErroSocketTest, EachSocketNumberHasItsText) {
    // The order of the numbers in the text does not matter: in "10060 after 10053" the 10053
    // stands last, yet the timeout text of 10060 is expected. The HTTP 500 row holds no known
    // number and must come back whole.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"Socket Error # 10053\r\nSoftware caused connection abort",
         TextoAborto},
        {"Socket Error # 10054\r\nConnection reset by peer", TextoReinicio},
        {"Socket Error # 10060\r\nTimed out",
         "Não foi possível realizar upload: Tempo limite de conexão excedido, verifique a estabilidade da conexão."},
        {"Socket Error # 11004\r\nCould not resolve host",
         "Não foi possível conectar ao sevidor.Reconfigure o módulo Backup para revalidação da disponibilidade dos "
         "links obrigatórios."},
        // The last of the table that the text holds wins.
        {"10060 after 10053",
         "Não foi possível realizar upload: Tempo limite de conexão excedido, verifique a estabilidade da conexão."},
        {"Falha ao realizar upload: HTTP/1.1 500 Internal Server Error",
         "Falha ao realizar upload: HTTP/1.1 500 Internal Server Error"},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(TTransferenciaBO::TraduzErroSocket(texto), esperado) << texto;
}

}  // namespace
}  // namespace tv
