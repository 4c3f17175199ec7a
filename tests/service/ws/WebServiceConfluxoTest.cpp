// The update-check service client: document/literal over a real socket.
#include "service/ws/WebServiceConfluxo.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "fakes/ServidorSoapFalso.h"

namespace tv::ws {
namespace {

// The reply mixes two default namespaces: the wrapper and most fields inherit the service's, while
// the three children of arquivoCabecalho each redeclare the model's. The expectations below cover
// fields from both groups.
std::string RespostaRetornaVersao() {
    return teste::EnvelopeSoap(
        std::string("<retornaVersaoResponse xmlns=\"") + NamespaceServicoConfluxo +
        "\"><retornaVersaoReturn>"
        "<arquivoCabecalho><descricao xmlns=\"" + NamespaceModeloConfluxo + "\">Servico Backup</descricao>"
        "<id_arquivo_cabecalho xmlns=\"" + NamespaceModeloConfluxo + "\">12</id_arquivo_cabecalho>"
        "<observacao xmlns=\"" + NamespaceModeloConfluxo + "\">estável</observacao></arquivoCabecalho>"
        "<complemento>BKP</complemento>"
        "<data_alteracao>2026-12-01T10:00:00</data_alteracao>"
        "<extensao>zip</extensao>"
        "<id_arquivo_item>345</id_arquivo_item>"
        "<local_arquivo>/publicados/bkp</local_arquivo>"
        "<nome>ServicoVandoroTidevault.zip</nome>"
        "<usuario><funcionario>Ana</funcionario><id>9</id><login>ana</login>"
        "<nivelPermissao>2</nivelPermissao><password>segredo-do-servidor</password><setor>TI</setor></usuario>"
        "<versao>v.30.01</versao>"
        "</retornaVersaoReturn></retornaVersaoResponse>");
}

TEST(WebServiceConfluxoTest, RetornaVersaoIsADocumentLiteralCallWithoutAction) {
    teste::ServidorSoapFalso servidor;
    servidor.DefineResposta("retornaVersao", RespostaRetornaVersao());
    // The remote address is passed with its ?wsdl suffix and the local one left empty, so a call
    // that reaches the fake can only have used the second argument.
    const auto cliente =
        CriaClienteWebServiceConfluxo(true, servidor.Url() + "/confluxoonline/services/WebServiceConfluxo?wsdl", "");
    const ArquivoItem item = cliente->retornaVersao(7, "BKP & cia");

    const auto chamadas = servidor.Chamadas();
    // An ASSERT, because the lines below index chamadas[0] and must not run on an empty list.
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].Caminho, "/confluxoonline/services/WebServiceConfluxo");
    // The header's value is a pair of quotes, the SOAP 1.1 form of an empty action, not an empty
    // header.
    EXPECT_EQ(chamadas[0].SoapAction, "\"\"");
    EXPECT_EQ(chamadas[0].Autorizacao, "");
    EXPECT_EQ(chamadas[0].Operacao, "retornaVersao");
    EXPECT_EQ(chamadas[0].NamespaceOperacao, NamespaceServicoConfluxo);
    pugi::xml_document documento;
    ASSERT_TRUE(documento.load_string(chamadas[0].Corpo.c_str()));
    // pugixml does not resolve namespaces, so the envelope prefix must match literally. A missing
    // Body yields a null node, on which the next check would pass; the comparison of filhos is
    // what then fails.
    const pugi::xml_node corpo = documento.document_element().child("SOAP-ENV:Body");
    EXPECT_FALSE(corpo.attribute("SOAP-ENV:encodingStyle"));
    const pugi::xml_node operacao = corpo.child("retornaVersao");
    std::vector<std::string> filhos;
    for (pugi::xml_node filho : operacao.children()) {
        filhos.emplace_back(filho.name());
        EXPECT_FALSE(filho.attribute("xsi:type")) << filho.name();  // literal: no types
    }
    // Comparing the whole vector checks names, count and order at once: grupo must come before
    // complemento.
    EXPECT_EQ(filhos, (std::vector<std::string>{"grupo", "complemento"}));
    EXPECT_STREQ(operacao.child_value("grupo"), "7");
    EXPECT_STREQ(operacao.child_value("complemento"), "BKP & cia");

    EXPECT_EQ(item.arquivoCabecalho.descricao, "Servico Backup");
    EXPECT_EQ(item.arquivoCabecalho.id_arquivo_cabecalho, 12);
    EXPECT_EQ(item.arquivoCabecalho.observacao, "estável");
    EXPECT_EQ(item.complemento, "BKP");
    // The reply's time has no zone or fraction, so the same clock fields with zero milliseconds
    // are expected.
    EXPECT_EQ(item.data_alteracao, EncodeDateTime(2026, 12, 1, 10, 0, 0, 0));
    EXPECT_EQ(item.extensao, "zip");
    EXPECT_EQ(item.id_arquivo_item, 345);
    EXPECT_EQ(item.local_arquivo, "/publicados/bkp");
    EXPECT_EQ(item.nome, "ServicoVandoroTidevault.zip");
    EXPECT_EQ(item.usuario.funcionario, "Ana");
    EXPECT_EQ(item.usuario.id, 9);
    EXPECT_EQ(item.usuario.login, "ana");
    EXPECT_EQ(item.usuario.nivelPermissao, 2);
    EXPECT_EQ(item.usuario.setor, "TI");
    EXPECT_EQ(item.versao, "v.30.01");
}

TEST(WebServiceConfluxoTest, EmptyAddressMeansTheLocalServiceAndFaultsRaise) {
    teste::ServidorSoapFalso servidor;
    // The fault comes with HTTP status 500, so the client has to read the body of an error
    // response to find the fault text.
    servidor.DefineResposta("retornaVersao", teste::FaultSoap("soapenv:Server", "grupo inexistente"), 500);
    const auto cliente =
        CriaClienteWebServiceConfluxo(false, "", servidor.Url() + "/confluxoweb/services/WebServiceConfluxo");
    try {
        cliente->retornaVersao(99, "");
        // Reached only if the call returns normally. An exception of another type is not caught
        // here and fails the test through gtest.
        ADD_FAILURE() << "no fault raised";
    } catch (const ESoapFault& e) {
        EXPECT_STREQ(e.what(), "grupo inexistente");
    }
    // Exactly one request: a fault must not be retried.
    ASSERT_EQ(servidor.Chamadas().size(), 1u);
    EXPECT_EQ(servidor.Chamadas()[0].Caminho, "/confluxoweb/services/WebServiceConfluxo");
}

}  // namespace
}  // namespace tv::ws
