// The SOAP layer's reading of replies and its address rules.
#include "service/ws/SoapCliente.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fakes/ServidorSoapFalso.h"

namespace tv::ws {
namespace {

using teste::EnvelopeSoap;

// Builds the expected value from UTC parts by way of a system clock time point, so the cases with
// a zone hold whatever the time zone of the machine.
TDateTime Utc(int pAno, unsigned pMes, unsigned pDia, int pHora, int pMinuto, int pSegundo, int pMilissegundo = 0) {
    using namespace std::chrono;
    const sys_days dia = year(pAno) / month(pMes) / day(pDia);
    return DeTimePoint(time_point_cast<system_clock::duration>(dia + hours(pHora) + minutes(pMinuto) +
                                                               seconds(pSegundo) + milliseconds(pMilissegundo)));
}

// Wraps the content as the body of a response and returns its result value. The TRespostaSoap is a
// temporary that is gone when the caller reads the value, so a TValorSoap must not depend on that
// object staying alive.
TValorSoap RetornoDe(const std::string& pConteudo) {
    return TRespostaSoap(EnvelopeSoap("<ns1:OpResponse xmlns:ns1=\"urn:x\">" + pConteudo + "</ns1:OpResponse>"))
        .Retorno();
}

TEST(SoapClienteTest, ReadsTypedValuesAndDates) {
    struct Caso {
        std::string texto;
        TDateTime esperado;
    };
    // Text without a zone is taken as local time, hence EncodeDateTime. With a zone it is
    // converted: 17:31:23.250-03:00 is 20:31:23.250 UTC, and 01:00 on the 15th at +05:30 is 19:30
    // UTC on the 14th. Digits past the milliseconds are cut (.1234 gives 123), and an empty
    // element gives 0.
    const std::vector<Caso> datas = {
        {"2026-12-14T17:31:23", EncodeDateTime(2026, 12, 14, 17, 31, 23, 0)},
        {"2026-12-14T17:31:23.5", EncodeDateTime(2026, 12, 14, 17, 31, 23, 500)},
        {"2026-12-14T17:31:23.1234", EncodeDateTime(2026, 12, 14, 17, 31, 23, 123)},
        {"2026-12-14", EncodeDate(2026, 12, 14)},
        {"2026-12-14T20:31:23Z", Utc(2026, 12, 14, 20, 31, 23)},
        {"2026-12-14T17:31:23.250-03:00", Utc(2026, 12, 14, 20, 31, 23, 250)},
        {"2026-12-15T01:00:00+05:30", Utc(2026, 12, 14, 19, 30, 0)},
        {"", 0},
    };
    for (const auto& caso : datas)
        EXPECT_EQ(DateTimeToMilliseconds(RetornoDe("<r>" + caso.texto + "</r>").DataHora()),
                  DateTimeToMilliseconds(caso.esperado))
            << caso.texto;
    // In turn: another field order, missing seconds, month 13, an offset without its colon, a
    // point without digits, and a blank in place of the T. Each must raise instead of giving a
    // partly read date.
    for (const char* invalida : {"14/12/2026", "2026-12-14T17:31", "2026-13-01", "2026-12-14T17:31:23+0300",
                                 "2026-12-14T17:31:23.Z", "2026-12-14 17:31:23"})
        EXPECT_THROW(RetornoDe(std::string("<r>") + invalida + "</r>").DataHora(), EConvertError) << invalida;

    // Blanks around a number are accepted and an empty element counts as 0, but trailing text
    // raises, and so does 99999999999, which is beyond the 32-bit maximum of 2147483647.
    EXPECT_EQ(RetornoDe("<r> 42 </r>").Inteiro(), 42);
    EXPECT_EQ(RetornoDe("<r>-7</r>").Inteiro(), -7);
    EXPECT_EQ(RetornoDe("<r/>").Inteiro(), 0);
    EXPECT_THROW(RetornoDe("<r>4x</r>").Inteiro(), EConvertError);
    EXPECT_THROW(RetornoDe("<r>99999999999</r>").Inteiro(), EConvertError);
    EXPECT_TRUE(RetornoDe("<r>true</r>").Booleano());
    EXPECT_TRUE(RetornoDe("<r>1</r>").Booleano());
    EXPECT_FALSE(RetornoDe("<r>false</r>").Booleano());
    EXPECT_THROW(RetornoDe("<r>talvez</r>").Booleano(), EConvertError);
    // The nil mark wins over any text the element still holds.
    EXPECT_EQ(RetornoDe("<r xsi:nil=\"true\">x</r>").Texto(), "");
    EXPECT_EQ(RetornoDe("<r>&lt;a&gt; &amp; ç</r>").Texto(), "<a> & ç");
    // A missing result or member is a value whose Existe is false, not an error, so optional
    // fields can be asked for directly.
    EXPECT_FALSE(RetornoDe("").Existe());
    EXPECT_FALSE(RetornoDe("<r/>").Membro("nada").Existe());
}

TEST(SoapClienteTest, ReferencesAreFollowedAndBrokenOnesRaise) {
    // The result points to "a", which points back to "b", placed before it, both from a member and
    // from a list item. No element has the id "c".
    const std::string respostas =
        "<ns1:OpResponse xmlns:ns1=\"urn:x\"><OpReturn href=\"#a\"/></ns1:OpResponse>"
        "<multiRef id=\"b\" soapenc:root=\"0\"><v>fim</v></multiRef>"
        "<multiRef id=\"a\" soapenc:root=\"0\"><p href=\"#b\"/><q href=\"#c\"/><l><item href=\"#b\"/></l></multiRef>";
    const TValorSoap retorno = TRespostaSoap(EnvelopeSoap(respostas)).Retorno();
    EXPECT_EQ(retorno.Membro("p").Membro("v").Texto(), "fim");
    EXPECT_EQ(retorno.Membro("l").Itens().at(0).Membro("v").Texto(), "fim");
    // The result was read above without an error although "#c" leads nowhere; the broken reference
    // raises only when its member is asked for.
    EXPECT_THROW(retorno.Membro("q"), Exception);

    // "a" refers to "b" and "b" to "a": following them has to end in an exception, not in an
    // endless loop.
    const std::string ciclo =
        "<ns1:OpResponse xmlns:ns1=\"urn:x\"><OpReturn href=\"#a\"/></ns1:OpResponse>"
        "<multiRef id=\"a\" href=\"#b\"/><multiRef id=\"b\" href=\"#a\"/>";
    EXPECT_THROW(TRespostaSoap(EnvelopeSoap(ciclo)).Retorno(), Exception);

    // The multiRef may come first: the response element is the first that
    // is not an independent value.
    const std::string antes =
        "<multiRef id=\"a\" soapenc:root=\"0\"><v>1</v></multiRef>"
        "<ns1:OpResponse xmlns:ns1=\"urn:x\"><OpReturn href=\"#a\"/></ns1:OpResponse>";
    EXPECT_EQ(TRespostaSoap(EnvelopeSoap(antes)).Retorno().Membro("v").Inteiro(), 1);
}

TEST(SoapClienteTest, FaultsAndRepliesThatAreNoEnvelopes) {
    try {
        // Building the reply object is what raises the fault; no result has to be read first.
        TRespostaSoap resposta(teste::FaultSoap("soapenv:Server", "CNPJ não cadastrado"));
        ADD_FAILURE() << "no fault raised";
    } catch (const ESoapFault& e) {
        EXPECT_STREQ(e.what(), "CNPJ não cadastrado");
        EXPECT_EQ(e.CodigoFault(), "soapenv:Server");
    }
    // The object needs a name here: TRespostaSoap(corpo) as a statement would declare a new
    // variable called corpo instead of reading the text.
    for (const std::string& corpo : {std::string("<html>erro</html>"), std::string("nada"), std::string("")})
        EXPECT_THROW(TRespostaSoap resposta(corpo), Exception) << corpo;
}

TEST(SoapClienteTest, StatusOtherThan200WithoutAFaultNamesTheOperationAndStatus) {
    teste::ServidorSoapFalso servidor;
    // The 503 body is no envelope, so the message has to come from the status line; the other
    // operation answers 200 with nothing in it, which must not pass as success.
    servidor.DefineResposta("Op", "<html>falhou</html>", 503);
    servidor.DefineResposta("Vazia", "", 200);
    TDestinoSoap destino;
    destino.Endereco = servidor.Url() + "/s";
    TRequisicaoSoap requisicao(TEstiloSoap::RpcEncoded, "urn:x", "Op", "urn:x#Op");
    try {
        ChamaSoap(destino, requisicao);
        ADD_FAILURE() << "no failure raised";
    } catch (const ESoapFault&) {
        ADD_FAILURE() << "not a fault";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Falha na chamada SOAP Op: HTTP/1.1 503 Service Unavailable");
    }
    TRequisicaoSoap vazia(TEstiloSoap::RpcEncoded, "urn:x", "Vazia", "urn:x#Vazia");
    EXPECT_THROW(ChamaSoap(destino, vazia), Exception);
    destino.Endereco = " ";
    EXPECT_THROW(ChamaSoap(destino, requisicao), Exception);
    // Two requests were counted, Op and Vazia: the blank address failed before anything was sent.
    EXPECT_EQ(servidor.Chamadas().size(), 2u);
}

TEST(SoapClienteTest, AddressRules) {
    // Only a wsdl query, in either case, is removed from the address; another query such as ?x=1
    // belongs to the service and stays.
    const std::vector<std::pair<std::string, std::string>> servicos = {
        {"https://h/WebRegistro/services/IRegistroPort?wsdl", "https://h/WebRegistro/services/IRegistroPort"},
        {"https://h/s?WSDL", "https://h/s"},
        {"https://h/s", "https://h/s"},
        {"https://h/s?x=1", "https://h/s?x=1"},
    };
    for (const auto& [endereco, servico] : servicos) EXPECT_EQ(EnderecoDoServico(endereco), servico);
    // An "@" marks credentials only between "://" and the next slash, so "/a@b" in a path and a
    // text without a scheme come back unchanged.
    const std::vector<std::pair<std::string, std::string>> semCredenciais = {
        {"https://usuario:segredo@h:8443/a?b=1", "https://h:8443/a?b=1"},
        {"https://h/a@b", "https://h/a@b"},
        {"https://u@h/", "https://h/"},
        {"sem-esquema@h", "sem-esquema@h"},
    };
    for (const auto& [endereco, limpo] : semCredenciais) EXPECT_EQ(EnderecoSemCredenciais(endereco), limpo);
    // The scheme is compared without regard to case, and an address with no host after it does not
    // count.
    EXPECT_TRUE(EnderecoHttps("HTTPS://h/"));
    EXPECT_FALSE(EnderecoHttps("http://h/"));
    EXPECT_FALSE(EnderecoHttps("https://"));
}

}  // namespace
}  // namespace tv::ws
