// Which e-mail addresses the SMTP client accepts: plain local@domain only.
#include "platform/ClienteSmtp.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "fakes/ServidorSmtpFalso.h"
#include "fakes/ServidorTcpFalso.h"

namespace tv {
namespace {

// Checks EnderecoEmailValido against one table that pairs each address with its expected verdict.
// Rows sit on both sides of the length limits, then vary the place of dots, hyphens and @, and try
// bytes such as CR and LF, which would end an SMTP command line.
TEST(EnderecoEmailTest, OnlyPlainLocalAtDomainAddressesAreValid) {
    // Both strings sit exactly at a limit: 64 characters pass before the @ and 65 fail, a domain
    // label of 63 passes and one of 64 fails.
    const std::string local64(64, 'a'), rotulo63(63, 'b');
    // The longest rows count 2 for "a@", 3 x 64 for three labels with their dots, and 60 more:
    // 254. With 61 the total is 255, refused for the whole length alone, as that label is still
    // under 63.
    const std::vector<std::pair<std::string, bool>> casos = {
        {"ana@empresa.test", true},
        {"ana.maria+avisos@sub-dominio.empresa.com.br", true},
        {"o'neil!#$%&*/=?^_`{|}~-@x", true},
        {local64 + "@x.test", true},
        {local64 + "a@x.test", false},
        {"a@" + rotulo63 + ".test", true},
        {"a@" + rotulo63 + "b.test", false},
        {"a@" + rotulo63 + "." + rotulo63 + "." + rotulo63 + "." + std::string(60, 'c'), true},  // 254
        {"a@" + rotulo63 + "." + rotulo63 + "." + rotulo63 + "." + std::string(61, 'c'), false},
        {"", false},
        {"sem-arroba", false},
        {"@empresa.test", false},
        {"ana@", false},
        {"ana@@empresa.test", false},
        {"ana@b@empresa.test", false},
        {".ana@empresa.test", false},
        {"ana.@empresa.test", false},
        {"a..na@empresa.test", false},
        {"ana@.empresa.test", false},
        {"ana@empresa..test", false},
        {"ana@empresa.test.", false},
        {"ana@-empresa.test", false},
        {"ana@empresa-.test", false},
        {"ana@empresa_x.test", false},
        {"ana maria@empresa.test", false},
        {"\"ana\"@empresa.test", false},
        {"ana@empresa.test\r\nRCPT TO:<x@fora.test>", false},
        {"ana\n@empresa.test", false},
        {"ana\x7f@empresa.test", false},
        {"<ana@empresa.test>", false},
        {"ana@empresa.test, bia@empresa.test", false},
        {"ana@empresa.test;bia@empresa.test", false},
        {"jo\xC3\xA3o@empresa.test", false},
        {"ana@[127.0.0.1]", false},
    };
    for (const auto& [endereco, valido] : casos) EXPECT_EQ(EnderecoEmailValido(endereco), valido) << endereco;
}

}  // namespace
}  // namespace tv
