#include "service/cloud/OcultaSegredos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::cloud {
namespace {

TEST(OcultaSegredosTest, BlanksTheSecretValuesAndKeepsEverythingElse) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {R"({"backup":{"senhaCripto":"abc","md5":"F1"},"cnpj":"1"})",
         R"({"backup":{"senhaCripto":"","md5":"F1"},"cnpj":"1"})"},
        {R"({"senhaUpload" : "x\"y", "usuarioUpload":"u"})", R"({"senhaUpload" : "", "usuarioUpload":"u"})"},
        {R"({"SENHAUPLOAD":"a","Password":"b","access_token":"c","refresh_token":"d","client_secret":"e"})",
         R"({"SENHAUPLOAD":"","Password":"","access_token":"","refresh_token":"","client_secret":""})"},
        // Names that appear as values, and non-text values, are left alone.
        {R"({"nota":"senhaCripto","senhaCripto":null,"lista":["password","x"]})",
         R"({"nota":"senhaCripto","senhaCripto":null,"lista":["password","x"]})"},
        {R"({"observacao":"a \"senhaUpload\":\"zz\" b"})", R"({"observacao":"a \"senhaUpload\":\"zz\" b"})"},
        // Cut short or not JSON at all.
        {R"({"senhaCripto":"abc)", R"({"senhaCripto":"")"},
        {R"(<html>"password":"p"</html>)", R"(<html>"password":""</html>)"},
        {"", ""},
        {"sem aspas", "sem aspas"},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(OcultaSegredosJson(entrada), esperado) << entrada;
}

}  // namespace
}  // namespace tv::cloud
