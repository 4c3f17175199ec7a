#include "platform/SqlCaminho.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(SqlCaminhoTest, APathWithoutAServerGoesToTheLocalServerTheOthersStayAsTheyAre) {
    const struct {
        const char* caminho;
        const char* esperado;
    } casos[] = {
        // No host: the local server, never the embedded engine.
        {"/var/lib/dados/vendas.fdb", "localhost:/var/lib/dados/vendas.fdb"},
        {"dados/vendas.fdb", "localhost:dados/vendas.fdb"},
        {"./vendas.fdb", "localhost:./vendas.fdb"},
        {"vendas", "localhost:vendas"},  // an alias of the server
        {"/dados/a:b.fdb", "localhost:/dados/a:b.fdb"},  // a colon inside a local path
        {"C:\\Dados\\VENDAS.FDB", "localhost:C:\\Dados\\VENDAS.FDB"},  // a drive letter is no host
        {"c:/dados/vendas.fdb", "localhost:c:/dados/vendas.fdb"},
        {"D:", "localhost:D:"},
        // A host or protocol already named.
        {"localhost:/var/lib/dados/vendas.fdb", "localhost:/var/lib/dados/vendas.fdb"},
        {"servidor:/dados/vendas.fdb", "servidor:/dados/vendas.fdb"},
        {"192.168.0.10:/dados/vendas.fdb", "192.168.0.10:/dados/vendas.fdb"},
        {"servidor/3051:/dados/vendas.fdb", "servidor/3051:/dados/vendas.fdb"},
        {"servidor:C:\\Dados\\VENDAS.FDB", "servidor:C:\\Dados\\VENDAS.FDB"},
        {"[::1]:/dados/vendas.fdb", "[::1]:/dados/vendas.fdb"},
        {"[::1]/3051:/dados/vendas.fdb", "[::1]/3051:/dados/vendas.fdb"},
        {"inet://servidor//dados/vendas.fdb", "inet://servidor//dados/vendas.fdb"},
        {"INET4://servidor:3051/vendas", "INET4://servidor:3051/vendas"},
        {"xnet://vendas", "xnet://vendas"},
        {"wnet://servidor/vendas", "wnet://servidor/vendas"},
        {"\\\\servidor\\dados\\vendas.fdb", "\\\\servidor\\dados\\vendas.fdb"},
        {"", ""},
    };
    for (const auto& caso : casos) EXPECT_EQ(CaminhoPeloServidor(caso.caminho), caso.esperado) << caso.caminho;
}

}  // namespace
}  // namespace tv
