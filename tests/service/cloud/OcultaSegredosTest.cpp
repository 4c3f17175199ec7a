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
        // A name is the name JSON reads, whatever escapes write it.
        {R"({"error":"x","senha\u0043ripto":"abc"})", R"({"error":"x","senha\u0043ripto":""})"},
        {R"({"\u0073enhaupload":"a","pass\u0077ord" : "b","access\u005Ftoken":"c"})",
         R"({"\u0073enhaupload":"","pass\u0077ord" : "","access\u005Ftoken":""})"},
        {R"({"senha\/Cripto":"fica","senha\u0043ripto\u0041":"fica"})",
         R"({"senha\/Cripto":"fica","senha\u0043ripto\u0041":"fica"})"},
        // A secret a server sent as a number is a secret all the same.
        {R"({"senhaUpload":123456,"x":1})", R"({"senhaUpload":"","x":1})"},
        {R"({"password" : -1.5e3})", R"({"password" : ""})"},
        // Names that appear as values, and other non-text values, are left alone.
        {R"({"nota":"senhaCripto","senhaCripto":null,"lista":["password","x"]})",
         R"({"nota":"senhaCripto","senhaCripto":null,"lista":["password","x"]})"},
        {R"({"observacao":"a \"senhaUpload\":\"zz\" b"})", R"({"observacao":"a \"senhaUpload\":\"zz\" b"})"},
        // Cut short or not JSON at all.
        {R"({"senhaCripto":"abc)", R"({"senhaCripto":"")"},
        {R"([{"senha\u0043ripto":"abc)", R"([{"senha\u0043ripto":"")"},
        {R"({"senha\qCripto":"invalido","senha\u0043ripto":"abc","x":"\q"})",
         R"({"senha\qCripto":"invalido","senha\u0043ripto":"","x":"\q"})"},
        {R"(<html>"password":"p"</html>)", R"(<html>"password":""</html>)"},
        {"", ""},
        {"sem aspas", "sem aspas"},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(OcultaSegredosJson(entrada), esperado) << entrada;
}

}  // namespace
}  // namespace tv::cloud
