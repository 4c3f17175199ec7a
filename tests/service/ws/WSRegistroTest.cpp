// The registration service client against a fake SOAP server over a real
// socket: what goes on the wire and what comes back.
#include "service/ws/WSRegistro.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "fakes/ServidorSoapFalso.h"
#include "foundation/Criptografia.h"
#include "service/ws/ApoioWS.h"
#include "support/CertificadoTeste.h"
#include "support/PastaTemporaria.h"

namespace tv::ws {
namespace {

using teste::EnvelopeSoap;
using teste::RespostaInfoCliente;
using teste::RespostaRegistro;
using teste::ModuloMultiRef;

// SetUp gives this login to both the server and the client settings, so calls are accepted unless
// a test changes one side.
const char* const UsuarioRegistro = "cliente-backup";
const char* const SenhaRegistro = "s3nh@-do-registro";

// The operation element of a recorded call.
pugi::xml_node Operacao(pugi::xml_document& pDocumento, const teste::ChamadaSoapRegistrada& pChamada) {
    // The returned node points into pDocumento, which is why the caller owns the document and must
    // keep it while using the node. Loading another call into the same document makes earlier
    // nodes invalid.
    EXPECT_TRUE(pDocumento.load_string(pChamada.Corpo.c_str())) << pChamada.Corpo;
    // pugixml does not resolve namespaces: "SOAP-ENV:Body" is matched as plain text, prefix
    // included. If it is absent the result is a null node, and the checks on it fail without a
    // crash.
    return pDocumento.document_element().child("SOAP-ENV:Body").first_child();
}

// Names of the child elements, in order.
std::vector<std::string> Filhos(pugi::xml_node pNo) {
    std::vector<std::string> nomes;
    // Text nodes would be listed too, with an empty name, so an exact comparison also shows that
    // there is no loose text between the elements.
    for (pugi::xml_node filho : pNo.children()) nomes.emplace_back(filho.name());
    return nomes;
}

// Every test gets a new fixture, with its own folder, certificate, server and settings. Tests
// change vConfiguracao first and build their TWSRegistro afterwards.
class WSRegistroTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The certificate and key must be on disk before the server is created from them.
        teste::GeraCertificadoAutoassinado(vPasta / "cert.pem", vPasta / "cert.key");
        vServidor = std::make_unique<teste::ServidorSoapFalso>(vPasta / "cert.pem", vPasta / "cert.key");
        vServidor->ExigeLogin(UsuarioRegistro, SenhaRegistro);
        // The ?wsdl suffix is there to be removed: the tests expect both URLWS and the requested
        // path without it.
        vConfiguracao.EnderecoWSRegistro = vServidor->Url() + "/WebRegistro/services/IRegistroPort?wsdl";
        vConfiguracao.UsuarioWSRegistro = UsuarioRegistro;
        vConfiguracao.SenhaWSRegistro = SenhaRegistro;
        // The certificate is self-signed, so it acts as its own authority; without this the client
        // refuses the connection, as a later test shows.
        vConfiguracao.ArquivoCA = vPasta / "cert.pem";
    }

    // Declared before the server so that it is destroyed after it: members go in reverse order,
    // and the folder holds the server's certificate files.
    teste::PastaTemporaria vPasta;
    // A pointer, because the server can only be built in SetUp, once the certificate exists.
    std::unique_ptr<teste::ServidorSoapFalso> vServidor;
    TConfiguracaoServicosWeb vConfiguracao;
};

TEST_F(WSRegistroTest, InfoClienteSendsAnRpcCallAndReadsAMultiRefReplyWithTwoModules) {
    // The modules are independent multiRef elements, so the client has to follow references to
    // fill ListaModulos. The second one has no download link.
    vServidor->DefineResposta("FInfoCliente",
                              RespostaInfoCliente("FInfoCliente", {ModuloMultiRef("id1", "BKP", "v.30.01", "https://v/a.zip"),
                                                                   ModuloMultiRef("id2", "ERP", "5.2", "")}));
    TWSRegistro registro(vConfiguracao);
    EXPECT_EQ(registro.URLWS(), vServidor->Url() + "/WebRegistro/services/IRegistroPort");
    const TInfoCliente cliente = registro.InfoCliente("11222333000181");

    const auto chamadas = vServidor->Chamadas();
    // ASSERT stops the test here when no call arrived; the index below would otherwise read past
    // the end.
    ASSERT_EQ(chamadas.size(), 1u);
    const auto& chamada = chamadas[0];
    EXPECT_EQ(chamada.Caminho, "/WebRegistro/services/IRegistroPort");
    // The quotes are part of the header value, as SOAP 1.1 asks.
    EXPECT_EQ(chamada.SoapAction, "\"urn:URegistroIntf-IRegistro#FInfoCliente\"");
    // Basic authentication is the Base64 form of user and password joined by a colon, sent with
    // this first and only request.
    EXPECT_EQ(chamada.Autorizacao, "Basic " + TCriptografia::EncriptaBase64(std::string(UsuarioRegistro) + ":" + SenhaRegistro));
    EXPECT_EQ(chamada.TipoConteudo, "text/xml; charset=utf-8");
    EXPECT_EQ(chamada.Operacao, "FInfoCliente");
    EXPECT_EQ(chamada.NamespaceOperacao, "urn:URegistroIntf-IRegistro");
    pugi::xml_document documento;
    const pugi::xml_node operacao = Operacao(documento, chamada);
    // The encoding style is declared on the Body, the parent of the operation element.
    EXPECT_STREQ(operacao.parent().attribute("SOAP-ENV:encodingStyle").value(),
                 "http://schemas.xmlsoap.org/soap/encoding/");
    EXPECT_EQ(Filhos(operacao), std::vector<std::string>{"VCGCCPF"});
    EXPECT_STREQ(operacao.child("VCGCCPF").attribute("xsi:type").value(), "xsd:string");
    EXPECT_STREQ(operacao.child_value("VCGCCPF"), "11222333000181");

    // These values come from the prepared reply of RespostaInfoCliente; only the two modules are
    // chosen in this test. The client code stays text, so its leading zeros survive.
    EXPECT_EQ(cliente.CodCliente, "000123");
    EXPECT_EQ(cliente.CGCCPF, "11222333000181");
    EXPECT_TRUE(cliente.BackupAutomatico);
    EXPECT_EQ(cliente.QuantidadeBackup, 7);
    EXPECT_EQ(cliente.LimiteVersoesAnteriores, "3");
    EXPECT_FALSE(cliente.AtualizaVersao);
    EXPECT_EQ(cliente.DataUltimaConsulta, EncodeDateTime(2026, 12, 14, 17, 31, 23, 0));
    EXPECT_EQ(cliente.Data_Agendamento, EncodeDate(2026, 12, 20));
    EXPECT_EQ(cliente.Hora_Agendamento, "22:30");
    // The modules are checked by position: the list must keep the order of the reply, and an empty
    // link must stay empty.
    ASSERT_EQ(cliente.ListaModulos.size(), 2u);
    EXPECT_EQ(cliente.ListaModulos[0].CodSistema, "BKP");
    EXPECT_EQ(cliente.ListaModulos[0].VersaoDisponivel, "v.30.01");
    EXPECT_EQ(cliente.ListaModulos[0].LinkDownload, "https://v/a.zip");
    EXPECT_TRUE(cliente.ListaModulos[0].AtualizaVersao);
    EXPECT_EQ(cliente.ListaModulos[0].DataUltimaAtualizacao, EncodeDateTime(2026, 11, 30, 8, 0, 0, 0));
    EXPECT_EQ(cliente.ListaModulos[1].CodSistema, "ERP");
    EXPECT_EQ(cliente.ListaModulos[1].VersaoDisponivel, "5.2");
    EXPECT_EQ(cliente.ListaModulos[1].LinkDownload, "");
}

TEST_F(WSRegistroTest, ListsAndRecordsGoOutAsTypedSoapArraysAndStructures) {
    // The two replies name their result element differently, FConfirmaAtualizacaoReturn and
    // return, so the client cannot depend on one fixed name.
    vServidor->DefineResposta("FConfirmaAtualizacao",
                              RespostaRegistro("FConfirmaAtualizacao",
                                          "<FConfirmaAtualizacaoReturn xsi:type=\"xsd:boolean\">true"
                                          "</FConfirmaAtualizacaoReturn>"));
    vServidor->DefineResposta("FAtualizaDadosCliente",
                              RespostaRegistro("FAtualizaDadosCliente", "<return xsi:type=\"xsd:boolean\">false</return>"));
    TWSRegistro registro(vConfiguracao);
    TInfoModulo a, b;
    a.CodSistema = "BKP";
    a.VersaoAtual = "v.30.01";
    // The "&" and "<" must be escaped on the way out. pugixml decodes them again when the call is
    // parsed, so the comparison below uses the plain text.
    b.CodSistema = "ERP & Cia <1>";
    EXPECT_TRUE(registro.ConfirmaAtualizacao({a, b}));
    TInfoCliente cliente;
    cliente.CodCliente = "000123";
    cliente.QuantidadeBackup = 4;
    cliente.DataUltimaConsulta = EncodeDateTime(2026, 12, 14, 17, 31, 23, 0);
    cliente.ListaModulos = {a};
    // The server answers false, which is an ordinary result to hand back and not a failure.
    EXPECT_FALSE(registro.AtualizaDadosCliente(cliente));

    const auto chamadas = vServidor->Chamadas();
    ASSERT_EQ(chamadas.size(), 2u);
    pugi::xml_document documento;
    pugi::xml_node lista = Operacao(documento, chamadas[0]).child("VModulosAtualizados");
    ASSERT_TRUE(lista);
    EXPECT_STREQ(lista.attribute("xsi:type").value(), "SOAP-ENC:Array");
    // The prefix is read from the call instead of being fixed here: from "ns1:TInfoModulo[2]" it
    // would be "ns1". What matters is that the list element itself binds it to the right
    // namespace, and that the number in brackets matches the two items.
    const std::string tipoLista = lista.attribute("SOAP-ENC:arrayType").value();
    const std::string prefixo = tipoLista.substr(0, tipoLista.find(':'));
    EXPECT_EQ(tipoLista, prefixo + ":TInfoModulo[2]");
    EXPECT_STREQ(lista.attribute(("xmlns:" + prefixo).c_str()).value(), "urn:UClassInfoModulo");
    EXPECT_EQ(Filhos(lista), (std::vector<std::string>{"item", "item"}));
    // The last item is b, where only CodSistema was set. All nine fields are still expected, in
    // this order, so unset fields are sent and not left out.
    const pugi::xml_node item = lista.last_child();
    EXPECT_EQ(Filhos(item), (std::vector<std::string>{"CodCliente", "CodSistema", "AtualizaVersao", "VersaoAtual",
                                                      "TipoVersaoAtual", "DataUltimaAtualizacao", "VersaoDisponivel",
                                                      "TipoVersaoDisponivel", "LinkDownload"}));
    EXPECT_STREQ(item.child_value("CodSistema"), "ERP & Cia <1>");
    EXPECT_STREQ(item.child("AtualizaVersao").attribute("xsi:type").value(), "xsd:boolean");

    // A second document, because loading this call into the first one would destroy the nodes
    // taken from it.
    pugi::xml_document documento2;
    const pugi::xml_node registroCliente = Operacao(documento2, chamadas[1]).child("VInfoCliente");
    ASSERT_TRUE(registroCliente);
    const std::string tipo = registroCliente.attribute("xsi:type").value();
    // The type is compared from the colon on, again leaving the prefix free; its namespace is
    // checked through the matching xmlns attribute.
    EXPECT_EQ(tipo.substr(tipo.find(':')), ":TInfoCliente");
    EXPECT_STREQ(registroCliente.attribute(("xmlns:" + tipo.substr(0, tipo.find(':'))).c_str()).value(),
                 "urn:UClassInfoCliente");
    // The order of the members is part of the check, and ListaModulos comes last.
    EXPECT_EQ(Filhos(registroCliente),
              (std::vector<std::string>{"CodCliente", "CGCCPF", "BackupAutomatico", "QuantidadeBackup",
                                        "LimiteVersoesAnteriores", "AtualizaVersao", "DataUltimaConsulta",
                                        "Data_Agendamento", "Hora_Agendamento", "ListaModulos"}));
    EXPECT_STREQ(registroCliente.child_value("QuantidadeBackup"), "4");
    EXPECT_STREQ(registroCliente.child("QuantidadeBackup").attribute("xsi:type").value(), "xsd:int");
    // The date goes out in local time with its offset and reads back the same.
    const std::string data = registroCliente.child_value("DataUltimaConsulta");
    // The first 23 characters run to the milliseconds; the offset after them depends on the time
    // zone of the machine and is left out of the comparison.
    EXPECT_EQ(data.substr(0, 23), "2026-12-14T17:31:23.000");
    const TValorSoap lida =
        TRespostaSoap(EnvelopeSoap("<r><v>" + data + "</v></r>")).Retorno();
    EXPECT_EQ(lida.DataHora(), cliente.DataUltimaConsulta);
}

TEST_F(WSRegistroTest, OtherOperationsUseTheirOwnNamesAndReadInlineStructures) {
    // Here the structure stands directly inside the result element, with no reference to follow.
    vServidor->DefineResposta("FParametrosAtualizacao",
                              RespostaRegistro("FParametrosAtualizacao",
                                          "<FParametrosAtualizacaoReturn xsi:type=\"ns2:TParamAtualizador\" "
                                          "xmlns:ns2=\"urn:UClassParametrosAtualizador\">"
                                          "<CaminhoVandoro xsi:type=\"xsd:string\">/opt/vandoro</CaminhoVandoro>"
                                          "<CaminhoAtualizadorBD xsi:type=\"xsd:string\">/opt/atualizador"
                                          "</CaminhoAtualizadorBD></FParametrosAtualizacaoReturn>"));
    vServidor->DefineResposta("GravaClienteVersoesSrvCab",
                              RespostaRegistro("GravaClienteVersoesSrvCab", "<return>true</return>"));
    vServidor->DefineResposta("FComunica", RespostaRegistro("FComunica", "<return>true</return>"));
    // Both modules have the same CodSistema. They must arrive as two entries, so the list may not
    // be merged by system.
    vServidor->DefineResposta("FNovasAtualizacoes",
                              RespostaInfoCliente("FNovasAtualizacoes", {ModuloMultiRef("id1", "BKP", "9", "https://v/b.zip"),
                                                                         ModuloMultiRef("id2", "BKP", "8", "https://v/c.zip")}));
    vServidor->DefineResposta("CancelarAgendamentoCliente",
                              RespostaRegistro("CancelarAgendamentoCliente", "<return>true</return>"));
    TWSRegistro registro(vConfiguracao);
    const TParamAtualizador parametros = registro.ParametrosAtualizacao();
    EXPECT_EQ(parametros.CaminhoVandoro, "/opt/vandoro");
    EXPECT_EQ(parametros.CaminhoAtualizadorBD, "/opt/atualizador");
    EXPECT_TRUE(registro.GravaClienteVersoesSrvCab("000123", "11222333000181"));
    EXPECT_TRUE(registro.TestaComunicacao());
    EXPECT_EQ(registro.NovasAtualizacoes("11222333000181").ListaModulos.size(), 2u);
    EXPECT_TRUE(registro.CancelarAgendamentoCliente(TInfoCliente{}));

    const auto chamadas = vServidor->Chamadas();
    // All five methods must have reached the server, one call each; the loop below relies on the
    // calls being recorded in the order they were made.
    ASSERT_EQ(chamadas.size(), 5u);
    const std::vector<std::string> operacoes = {"FParametrosAtualizacao", "GravaClienteVersoesSrvCab", "FComunica",
                                                "FNovasAtualizacoes", "CancelarAgendamentoCliente"};
    for (size_t i = 0; i < operacoes.size(); ++i) {
        EXPECT_EQ(chamadas[i].Operacao, operacoes[i]);
        EXPECT_EQ(chamadas[i].SoapAction, "\"urn:URegistroIntf-IRegistro#" + operacoes[i] + "\"");
    }
    pugi::xml_document documento;
    // This operation names its parameters pCodCliente and pCGCCPF, unlike the VCGCCPF of
    // FInfoCliente.
    EXPECT_EQ(Filhos(Operacao(documento, chamadas[1])), (std::vector<std::string>{"pCodCliente", "pCGCCPF"}));
}

TEST_F(WSRegistroTest, FaultsRaiseTheirStringAsAPlainException) {
    // The faults come with status 500, as SOAP over HTTP does it. The text of the fault must win
    // over the general message about the status.
    vServidor->DefineResposta("FInfoCliente", teste::FaultSoap("soapenv:Server", "CNPJ não cadastrado"), 500);
    vServidor->DefineResposta("FComunica", teste::FaultSoap("soapenv:Server", "fora do ar"), 500);
    TWSRegistro registro(vConfiguracao);
    try {
        registro.InfoCliente("00000000000000");
        ADD_FAILURE() << "no failure raised";
    } catch (const ESoapFault&) {
        ADD_FAILURE() << "the fault was not raised again as a plain exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "CNPJ não cadastrado");
    }
    // TestaComunicacao differs from InfoCliente: its fault reaches the caller as an ESoapFault.
    EXPECT_THROW(registro.TestaComunicacao(), ESoapFault);
}

TEST_F(WSRegistroTest, WrongLoginIsRefusedByTheServer) {
    // Only the client's password changes; the server still expects SenhaRegistro.
    vConfiguracao.SenhaWSRegistro = "outra";
    TWSRegistro registro(vConfiguracao);
    try {
        registro.InfoCliente("11222333000181");
        ADD_FAILURE() << "no failure raised";
    } catch (const Exception& e) {
        // The refusal carries no fault, so the message is built from the operation and the HTTP
        // status.
        EXPECT_STREQ(e.what(), "Falha na chamada SOAP FInfoCliente: HTTP/1.1 401 Unauthorized");
    }
}

TEST_F(WSRegistroTest, CredentialsNeverGoOverPlainHttpAndAnUntrustedCertificateIsRefused) {
    teste::ServidorSoapFalso semTls;
    // This server speaks plain http, asks for no login and has a valid reply ready, so the call
    // can only fail because the client refuses to make it.
    semTls.DefineResposta("FInfoCliente", RespostaInfoCliente("FInfoCliente", {}));
    vConfiguracao.EnderecoWSRegistro = semTls.Url() + "/WebRegistro/services/IRegistroPort";
    TWSRegistro registro(vConfiguracao);
    try {
        registro.InfoCliente("11222333000181");
        ADD_FAILURE() << "credentials went over http";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("https"), std::string::npos) << e.what();
        // The message may be shown or logged, so it must explain the need for https without
        // repeating the password.
        EXPECT_EQ(std::string(e.what()).find(SenhaRegistro), std::string::npos);
    }
    // No request was recorded: the check on the address comes before anything is sent.
    EXPECT_TRUE(semTls.Chamadas().empty());

    // The copy goes back to the TLS server with the correct login but without the authority file,
    // so the untrusted certificate is the only reason left to fail.
    TConfiguracaoServicosWeb semAutoridade = vConfiguracao;
    semAutoridade.EnderecoWSRegistro = vServidor->Url() + "/WebRegistro/services/IRegistroPort";
    semAutoridade.ArquivoCA.clear();
    EXPECT_THROW(TWSRegistro(semAutoridade).InfoCliente("11222333000181"), Exception);
    // The connection broke off before a request went out, so the login was not sent either.
    EXPECT_TRUE(vServidor->Chamadas().empty());
}

TEST_F(WSRegistroTest, WithoutAnAddressThereIsNoClient) {
    // An address of blanks counts as none. The client can still be built, and the error appears
    // only when a call is made.
    vConfiguracao.EnderecoWSRegistro = "  ";
    TWSRegistro registro(vConfiguracao);
    EXPECT_EQ(registro.URLWS(), "");
    try {
        registro.InfoCliente("11222333000181");
        ADD_FAILURE() << "no failure raised";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Serviço de registro não configurado.");
    }
    // Unlike InfoCliente, cancelling without an address does not raise; it returns false, and no
    // request reaches the server.
    EXPECT_FALSE(registro.CancelarAgendamentoCliente(TInfoCliente{}));
    EXPECT_TRUE(vServidor->Chamadas().empty());
}

}  // namespace
}  // namespace tv::ws
