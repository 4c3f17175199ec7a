// The local name of a downloaded file: only the base name of a URL becomes
// one, never a path.
#include "service/ws/AtualizacaoAutomatica.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/ServidorSoapFalso.h"
#include "foundation/Criptografia.h"
#include "foundation/GlobalVAR.h"
#include "platform/IniArquivo.h"
#include "service/ws/ApoioWS.h"
#include "service/ws/WebServiceConfluxo.h"
#include "support/CapturaLog.h"
#include "support/CertificadoTeste.h"
#include "support/PastaTemporaria.h"

namespace tv::ws {
namespace {

// Checks that a download URL is reduced to its last path segment, and that a URL with no usable
// segment gives an empty name.
TEST(NomeArquivoDaUrlTest, OnlyABaseNameBecomesALocalName) {
    // Query and fragment go first, so ".?x=/b" yields nothing instead of "b". Escapes are decoded
    // before the split: "..%2F..%2Fetc%2Fpasswd" becomes "../../etc/passwd" and then "passwd".
    // Without a path, the host itself is the last segment.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"https://h/a/b.zip?x=1#f", "b.zip"},
        {"https://h/a/nome%20com%20espaco.zip", "nome com espaco.zip"},
        {"https://h/a/..%2F..%2Fetc%2Fpasswd", "passwd"},
        {"https://h/a/x%5C..%5Cy.exe", "y.exe"},
        {"https://h/a/", ""},
        {"https://h/a/..", ""},
        {"https://h/a/%2e%2e", ""},
        {"https://h/a/.?x=/b", ""},
        {"https://h/a/b%00c", ""},
        {"https://h", "h"},
    };
    for (const auto& [url, nome] : casos) EXPECT_EQ(NomeArquivoDaUrl(url), nome) << url;
}

}  // namespace
}  // namespace tv::ws
