/*
 * Pins down the JSON text that the cloud API's model classes write and accept, comparing it
 * character by character. A table of cases gives a class its empty and its filled text, and two
 * tests run through that table: one writes new objects, the other reads a text and writes it back.
 * The remaining tests take up what such a round trip can't show: the token's time, absent against
 * null members, refused input, number and date forms, bytes that are not UTF-8, rewritten log
 * texts and constructors. The expected texts are shared constants, so a change to a key, its place
 * or its default shows up in several cases at once.
 */
#include "service/cloud/ModelQVXCloudAPI.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Excecao.h"

namespace tv::cloud {
namespace {

// The two functions hide the class behind plain strings, so that unrelated model classes fit in
// one vector and share the same loops.
struct CasoClasse {
    std::string Nome;
    std::function<std::string()> Vazio;                             // ToJsonString of a new object
    std::function<std::string(const std::string&)> IdaEVolta;      // FromJsonString then ToJsonString
    // Serves twice: as the text a new object must write, and as input that must come back
    // unchanged.
    std::string EsperadoVazio;
    // Has to be in the exact form ToJsonString gives (key order, no spaces, 5120.5 and not
    // 5120.50), because it is compared as text and not as parsed JSON.
    std::string Preenchido;
};

// T appears in no parameter, so the caller must name it. It needs a default constructor,
// ToJsonString, and a static FromJsonString whose result can be used with an arrow.
template <class T>
CasoClasse Caso(std::string pNome, std::string pEsperadoVazio, std::string pPreenchido) {
    // The object read here is a temporary that lives until the end of the expression; the text is
    // returned as a std::string of its own, so nothing refers to the object afterwards.
    return {pNome, [] { return T().ToJsonString(); },
            [](const std::string& t) { return T::FromJsonString(t)->ToJsonString(); }, std::move(pEsperadoVazio),
            std::move(pPreenchido)};
}

// The order is the one the class writes, not an alphabetical one: "diretorio" stands after
// "telefone". Sorting the keys would break the comparison.
const std::string EmpresaVazia =
    R"({"ativo":false,"bairro":"","cep":"","cidade":"","cnpj":"","codigoClienteSac":0,"codigoIbge":"",)"
    R"("complemento":"","csc":"","endereco":"","estado":"","idToken":"","nomeFantasia":"","numero":"",)"
    R"("razaoSocial":"","telefone":"","diretorio":""})";
// The accented letters must come back as plain UTF-8 and the slashes bare; a writer that turned
// them into escapes would fail here, although the JSON would mean the same.
const std::string EmpresaCheia =
    R"({"ativo":true,"bairro":"Centro","cep":"89010-000","cidade":"Blumenau","cnpj":"12.345.678/0001-90",)"
    R"("codigoClienteSac":4711,"codigoIbge":"*","complemento":"Sala 2","csc":"*","endereco":"Rua XV",)"
    R"("estado":"SC","idToken":"*","nomeFantasia":"Padaria São João","numero":"100",)"
    R"("razaoSocial":"Padaria São João Ltda","telefone":"47 3333-0000","diretorio":"/dados-servidor/123"})";
const std::string BackupVazio =
    R"({"id":0,"data":"","descricao":"","uniqueID":"","nomeArquivo":"","senhaCripto":"","status":"",)"
    R"("tamanhoArquivo":0,"md5":"","tipoBackup":"","dataAgendado":""})";
// Holds a whole number (1234) and a fraction (5120.5) side by side, so that both ways of writing a
// number go through the round trip.
const std::string BackupCheio =
    R"({"id":1234,"data":"2026-12-14 17:31:23","descricao":"Diário","uniqueID":"PLANO-1",)"
    R"("nomeArquivo":"77.qvx","senhaCripto":"s3nh@","status":"CONCLUIDO","tamanhoArquivo":5120.5,)"
    R"("md5":"D41D8CD98F00B204E9800998ECF8427E","tipoBackup":"AGENDADO","dataAgendado":"2026-12-14 17:00:00"})";
const std::string PlanoVazio = R"({"ativo":false,"codigoSac":0,"descricao":"","id":0,"tamanho":0})";
const std::string PlanoCheio = R"({"ativo":true,"codigoSac":88,"descricao":"Plano 10 GB","id":3,"tamanho":10240})";
// Built from PlanoVazio when the program starts. Constants in one source file are initialised from
// top to bottom, so this one has to stay below the text it uses. A new status already holds an
// empty plan, not null.
const std::string StatusVazio =
    R"({"dataUltimoBackup":"","espacoUtilizado":0,"plano":)" + PlanoVazio +
    R"(,"quantidadeBackups":0,"emailSuporte":"","emailRespCliente":"","usuarioUpload":"","senhaUpload":""})";
const std::string ValidacaoVazia = R"({"dadosValidos":false,"mensagens":[],"sucesso":false})";
// Unlike the plan of a new status, the backup and the company of a new restore are null until
// something sets them.
const std::string RestauracaoVazia =
    R"({"id":0,"backup":null,"empresa":null,"dataInicio":"","dataFim":"","maquina":"","status":""})";

// A class added here is covered by both table tests. TToken is left out because it doesn't come
// back as it was read: some keys are not written again and its time is not taken from the JSON.
std::vector<CasoClasse> CasosDeClasse() {
    return {
        Caso<TErrorResponse>("TErrorResponse", R"({"error":"","error_description":""})",
                             R"({"error":"invalid_grant","error_description":"Bad credentials"})"),
        Caso<TValidacaoResponse>("TValidacaoResponse", ValidacaoVazia,
                                 R"({"dadosValidos":true,"mensagens":["um","dois"],"sucesso":true})"),
        Caso<TStatusResponse>(
            "TStatusResponse", StatusVazio,
            R"({"dataUltimoBackup":"2026-12-13 22:00:00","espacoUtilizado":95.25,"plano":)" + PlanoCheio +
                R"(,"quantidadeBackups":7,"emailSuporte":"suporte@x.com","emailRespCliente":"dono@x.com",)"
                R"("usuarioUpload":"up","senhaUpload":"segredo"})"),
        Caso<TConsultaStatusRequest>("TConsultaStatusRequest", R"({"cnpj":""})", R"({"cnpj":"12345678000190"})"),
        Caso<TListaBackupsRequest>("TListaBackupsRequest", R"({"cnpj":"","uniqueid":""})",
                                   R"({"cnpj":"12345678000190","uniqueid":"PLANO-1"})"),
        Caso<TBaseResponse>("TBaseResponse",
                            R"({"retornoStatus":)" + StatusVazio + R"(,"retornoValidacao":)" + ValidacaoVazia + "}",
                            R"({"retornoStatus":null,"retornoValidacao":{"dadosValidos":false,)"
                            R"("mensagens":["Empresa não cadastrada."],"sucesso":false}})"),
        Caso<TBaseResponseBackup>("TBaseResponseBackup",
                                  R"({"retornoStatus":)" + StatusVazio + R"(,"retornoValidacao":)" +
                                      ValidacaoVazia + R"(,"retornoObjeto":)" + BackupVazio + "}",
                                  R"({"retornoStatus":null,"retornoValidacao":)" + ValidacaoVazia +
                                      R"(,"retornoObjeto":)" + BackupCheio + "}"),
        Caso<TBaseResponseRestore>("TBaseResponseRestore",
                                   R"({"retornoStatus":)" + StatusVazio + R"(,"retornoValidacao":)" +
                                       ValidacaoVazia + R"(,"retornoObjeto":)" + RestauracaoVazia + "}",
                                   R"({"retornoStatus":null,"retornoValidacao":null,"retornoObjeto":null})"),
        Caso<TEmpresa>("TEmpresa", EmpresaVazia, EmpresaCheia),
        Caso<TBackupCadastrado>(
            "TBackupCadastrado",
            R"({"empresa":null,"id":0,"uniqueID":"","ativo":true,"dataAgendado":"1899-12-30 00:00:00",)"
            R"("dataProximoBackup":"1899-12-30 00:00:00"})",
            R"({"empresa":)" + EmpresaCheia +
                R"(,"id":0,"uniqueID":"PLANO-1","ativo":false,"dataAgendado":"2026-12-13 22:00:00",)"
                R"("dataProximoBackup":"2026-12-14 22:00:00"})"),
        Caso<TListaBackupCadastrado>("TListaBackupCadastrado", R"({"backups":[]})",
                                     R"({"backups":[null,{"empresa":null,"id":9,"uniqueID":"A","ativo":true,)"
                                     R"("dataAgendado":"","dataProximoBackup":""}]})"),
        Caso<TPlano>("TPlano", PlanoVazio, PlanoCheio),
        Caso<TBackup>("TBackup", BackupVazio, BackupCheio),
        Caso<TLog>("TLog", R"({"id":0,"data":"","tipo":"","uniqueID":"","observacao":"","versao":""})",
                   R"({"id":0,"data":"2026-12-14 17:31:23","tipo":"ERRO","uniqueID":"PLANO-1",)"
                   R"("observacao":"Socket Error # 10054 Connection reset by peer","versao":"v.29.07ze0"})"),
        Caso<TListaBackup>("TListaBackup", R"({"backups":[]})",
                           R"({"backups":[)" + BackupCheio + "," + BackupVazio + "]}"),
        Caso<TRegistroBackupRequest>("TRegistroBackupRequest",
                                     R"({"backup":)" + BackupVazio + R"(,"cnpj":"","dataProximoBackup":""})",
                                     R"({"backup":)" + BackupCheio +
                                         R"(,"cnpj":"123","dataProximoBackup":"2026-12-15 03:00:00"})"),
        Caso<TRegistroLogRequest>(
            "TRegistroLogRequest",
            R"({"log":{"id":0,"data":"","tipo":"","uniqueID":"","observacao":"","versao":""},"cnpj":""})",
            R"({"log":null,"cnpj":"123"})"),
        Caso<TVerificaArquivoRequest>("TVerificaArquivoRequest",
                                      R"({"nomeArquivo":"","cnpj":"","md5":"","thread":false})",
                                      R"({"nomeArquivo":"77","cnpj":"123","md5":"ABC","thread":true})"),
        Caso<TRestauracao>("TRestauracao", RestauracaoVazia,
                           R"({"id":5,"backup":)" + BackupCheio + R"(,"empresa":)" + EmpresaCheia +
                               R"(,"dataInicio":"2026-12-14 08:00:00","dataFim":"2026-12-14 08:30:00",)"
                               R"("maquina":"SERVIDOR","status":"SOLICITADO"})"),
        Caso<TRegistroRestoreRequest>(
            "TRegistroRestoreRequest",
            R"({"cnpj":"","backupId":0,"status":"","maquina":"","dataInicio":"","usuario":""})",
            R"({"cnpj":"123","backupId":1234,"status":"SOLICITADO","maquina":"SERVIDOR",)"
            R"("dataInicio":"2026-12-14 08:00:00","usuario":"ana"})"),
        Caso<TConfirmaRestoreRequest>("TConfirmaRestoreRequest", R"({"cnpj":"","restauracaoID":0,"dataFim":""})",
                                      R"({"cnpj":"123","restauracaoID":5,"dataFim":"2026-12-14 08:30:00"})"),
    };
}

TEST(ModelQVXCloudAPITest, NewObjectsWriteEveryKeyInDeclaredOrderWithEmptyValues) {
    // EXPECT lets the loop go on after a mismatch, so one run reports the failing classes
    // together, by name.
    for (const auto& caso : CasosDeClasse()) EXPECT_EQ(caso.Vazio(), caso.EsperadoVazio) << caso.Nome;
}

TEST(ModelQVXCloudAPITest, FilledObjectsSurviveAReadAndWrite) {
    for (const auto& caso : CasosDeClasse()) {
        // The same text is input and expectation, so a key lost in reading shows up as an empty
        // value, and one lost in writing as a missing key.
        EXPECT_EQ(caso.IdaEVolta(caso.Preenchido), caso.Preenchido) << caso.Nome;
        // The empty form must also be stable: a null stays null, an empty list stays [], and a
        // date text such as "1899-12-30 00:00:00" is not turned into "".
        EXPECT_EQ(caso.IdaEVolta(caso.EsperadoVazio), caso.EsperadoVazio) << caso.Nome;
    }
}

TEST(ModelQVXCloudAPITest, TokenIsReadWithoutItsLocalTimeAndWritesItInUtc) {
    // token_type, refresh_token and scope are accepted here without error but are missing from the
    // text written below.
    auto token = TToken::FromJsonString(
        R"({"access_token":"abc.def","token_type":"bearer","refresh_token":"r","expires_in":3599,)"
        R"("scope":"read write","jti":"j-1","dT_Consulta":"2030-01-01T00:00:00.000Z"})");
    EXPECT_EQ(token->access_token(), "abc.def");
    EXPECT_EQ(token->expires_in(), 3599);
    EXPECT_EQ(token->jti(), "j-1");
    // The JSON did carry a dT_Consulta, yet the field stays at zero: the time belongs to this side
    // and has to be set by the caller.
    EXPECT_EQ(token->DT_Consulta(), 0);

    ::setenv("TZ", "America/Sao_Paulo", 1);
    ::tzset();
    // The zone is fixed above so that the result doesn't depend on the machine. São Paulo is three
    // hours behind UTC on this date, so 17:31:23.250 is written as 20:31:23.250Z, milliseconds
    // included. The zone is removed afterwards because it holds for the whole process.
    token->DT_Consulta(EncodeDateTime(2026, 12, 14, 17, 31, 23, 250));
    EXPECT_EQ(token->ToJsonString(), R"({"access_token":"abc.def","expires_in":3599,"jti":"j-1",)"
                                     R"("dT_Consulta":"2026-12-14T20:31:23.250Z"})");
    ::unsetenv("TZ");
    ::tzset();
}

TEST(ModelQVXCloudAPITest, ReplyEnvelopeKeepsWhatTheJsonLacksAndDropsWhatItNulls) {
    // Only "sucesso" is given. The empty list of messages and the status object, both made with
    // the new envelope, must survive the read.
    auto resposta = TBaseResponse::FromJsonString(R"({"retornoValidacao":{"sucesso":true}})");
    EXPECT_TRUE(resposta->retornoValidacao()->sucesso());
    EXPECT_TRUE(resposta->retornoValidacao()->mensagens().empty());
    // ASSERT and not EXPECT, since the following lines go through these pointers and would crash
    // on null.
    ASSERT_NE(resposta->retornoStatus(), nullptr);
    ASSERT_NE(resposta->retornoStatus()->plano(), nullptr);
    EXPECT_EQ(resposta->retornoStatus()->plano()->id(), 0);

    // A null in the JSON removes the plan a new status starts with, whereas an absent key keeps
    // it. Code that reads a reply therefore has to check the pointer.
    auto semPlano = TStatusResponse::FromJsonString(R"({"plano":null,"espacoUtilizado":12})");
    EXPECT_EQ(semPlano->plano(), nullptr);
    EXPECT_EQ(semPlano->espacoUtilizado(), 12);

    // For texts and numbers a null is no error and reads as the empty value.
    auto nulos = TBackup::FromJsonString(R"({"descricao":null,"id":null,"md5":null})");
    EXPECT_EQ(nulos->descricao(), "");
    EXPECT_EQ(nulos->id(), 0);

    // Unknown keys are skipped along with whatever is nested in them; "Id" and "ID" count as
    // unknown and must not overwrite the 3.
    auto desconhecidos = TPlano::FromJsonString(R"({"id":3,"extra":{"a":[1,2]},"Id":99,"ID":98})");
    EXPECT_EQ(desconhecidos->id(), 3);  // keys are case-sensitive
}

TEST(ModelQVXCloudAPITest, TextThatIsNotAnObjectIsRefusedWithTheFixedText) {
    // Covers empty text, arrays, bare values, broken JSON, a byte that is not UTF-8, and a good
    // outer object whose nested member should be an object but is a list or a text. The nested
    // cases give the same message as the outer ones.
    const std::vector<std::string> textos = {"",      "[]",   "[{}]",      "42",
                                             "\"x\"", "null", "não é json", "{\"retornoStatus\":",
                                             R"({"retornoStatus":[]})", R"({"retornoValidacao":"ok"})",
                                             "{\"error\":\"a\xff\"}"};
    for (const auto& texto : textos) {
        try {
            TBaseResponse::FromJsonString(texto);
            // Reached only when the read threw nothing. The try block stands in for EXPECT_THROW
            // because the message is compared too.
            ADD_FAILURE() << texto;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "The input value is not a valid Object") << texto;
        }
    }
}

TEST(ModelQVXCloudAPITest, MemberOfTheWrongJsonTypeIsAConversionError) {
    // The counterpart of the fixed text above: where a flag, text, number or list is expected, a
    // wrong type raises EConvertError instead. It holds at depth as well, for an element of a list
    // or the id of a nested plan.
    const std::vector<std::string> textos = {
        R"({"retornoValidacao":{"sucesso":"true"}})", R"({"retornoValidacao":{"mensagens":"um"}})",
        R"({"retornoValidacao":{"mensagens":[1]}})", R"({"retornoStatus":{"espacoUtilizado":"95"}})",
        R"({"retornoStatus":{"emailSuporte":7}})",   R"({"retornoStatus":{"plano":{"id":true}}})"};
    for (const auto& texto : textos) EXPECT_THROW(TBaseResponse::FromJsonString(texto), EConvertError) << texto;

    // What counts is the value, not the spelling: 3600.0 is whole and accepted, 1.5 is refused
    // rather than rounded.
    EXPECT_EQ(TToken::FromJsonString(R"({"expires_in":3600.0})")->expires_in(), 3600);
    EXPECT_THROW(TToken::FromJsonString(R"({"expires_in":1.5})"), EConvertError);
    // 4294967296 is 2 to the 32nd, which cut down to 32 bits would silently become 0; it must be
    // refused.
    EXPECT_THROW(TToken::FromJsonString(R"({"expires_in":4294967296})"), EConvertError);
}

TEST(ModelQVXCloudAPITest, NumbersAreWrittenAsIntegersWhenIntegral) {
    TBackup backup;
    // 1e20 is whole as well, but beyond the range of a 64-bit integer, so it keeps the exponent
    // form.
    const std::vector<std::pair<double, std::string>> casos = {
        {0, "0"}, {1234, "1234"}, {1234.9, "1234.9"}, {-3, "-3"}, {5120.5, "5120.5"}, {1e20, "1e+20"}};
    for (const auto& [valor, texto] : casos) {
        backup.tamanhoArquivo(valor);
        // The comma after the number belongs to the search: without it, "1234" would also be found
        // in "1234.9".
        EXPECT_NE(backup.ToJsonString().find("\"tamanhoArquivo\":" + texto + ","), std::string::npos) << texto;
    }
    // This id keeps its fraction, unlike expires_in of the token, which refuses one.
    EXPECT_EQ(TBaseResponseBackup::FromJsonString(R"({"retornoObjeto":{"id":1234.9}})")->retornoObjeto()->id(),
              1234.9);
}

TEST(ModelQVXCloudAPITest, DatesTravelAsTextAndConvertOnAccess) {
    TBackup backup;
    // Setting zero is not the same as leaving the date unset: a new backup writes "", this one
    // writes the day that TDateTime counts from. Both read back as 0.
    backup.data(0);
    EXPECT_EQ(backup.dataTexto(), "1899-12-30 00:00:00");
    EXPECT_EQ(backup.data(), 0);
    // The text has no place for milliseconds, so the 400 set here are dropped and the value read
    // back ends in 0.
    backup.dataAgendado(EncodeDateTime(2026, 12, 14, 17, 31, 23, 400));
    EXPECT_EQ(backup.dataAgendadoTexto(), "2026-12-14 17:31:23");
    EXPECT_EQ(backup.dataAgendado(), EncodeDateTime(2026, 12, 14, 17, 31, 23, 0));

    // Esperada is looked at only when Valida is true; in the refused cases its 0 means nothing.
    struct CasoData {
        std::string Texto;
        bool Valida;
        TDateTime Esperada;
    };
    // The accepted form is strict, and the calendar is checked too: 29 February 2024 passes as a
    // leap day, while 30 February and hour 24 are refused even though their digits are in the
    // right places.
    const std::vector<CasoData> casos = {
        {"", true, 0},
        {"2026-12-14 17:31:23", true, EncodeDateTime(2026, 12, 14, 17, 31, 23, 0)},
        {"1899-12-30 00:00:00", true, 0},
        {"2024-02-29 23:59:59", true, EncodeDateTime(2024, 2, 29, 23, 59, 59, 0)},
        {"14/12/2026 17:31:23", false, 0},
        {"2026-12-14T17:31:23", false, 0},
        {"2026-02-30 10:00:00", false, 0},
        {"2026-12-14 24:00:00", false, 0},
        {"ontem", false, 0},
    };
    for (const auto& caso : casos) {
        // The text is pasted into the JSON unescaped, so a new case must not contain quotes or
        // backslashes. Reading a bad date doesn't throw; the error comes when the date is asked
        // for, so one bad field doesn't cost the whole reply.
        auto lido = TBackup::FromJsonString(R"({"data":")" + caso.Texto + R"("})");
        EXPECT_EQ(lido->dataTexto(), caso.Texto);  // kept as sent, whatever its form
        if (caso.Valida)
            EXPECT_EQ(lido->data(), caso.Esperada) << caso.Texto;
        else
            EXPECT_THROW(lido->data(), EConvertError) << caso.Texto;
    }
}

TEST(ModelQVXCloudAPITest, InvalidUtf8FromADatabaseColumnIsReplacedNotFatal) {
    TEmpresa empresa;
    empresa.razaoSocial("Padaria Jo\xE3o");  // a WIN1252 byte, not UTF-8
    empresa.nomeFantasia("S\xC3\xA3o Jo\xC3\xA3o");
    std::string texto;
    // ASSERT stops the test here if writing throws, since the checks below need the text.
    ASSERT_NO_THROW(texto = empresa.ToJsonString());
    // The lone byte E3 becomes EF BF BD, the UTF-8 form of the replacement character U+FFFD, and
    // the letters around it stay. Valid two-byte letters, as in the other name, are left alone.
    EXPECT_NE(texto.find("\"razaoSocial\":\"Padaria Jo\xEF\xBF\xBDo\""), std::string::npos);
    EXPECT_NE(texto.find("\"nomeFantasia\":\"S\xC3\xA3o Jo\xC3\xA3o\""), std::string::npos);
    // The replacement is final: reading the text back gives the replacement character, not the
    // original byte.
    EXPECT_EQ(TEmpresa::FromJsonString(texto)->razaoSocial(), "Padaria Jo\xEF\xBF\xBDo");
}

TEST(ModelQVXCloudAPITest, LogTextPutsConnectionFailuresInPlainWords) {
    // Only the known phrase is exchanged, so the words before it and the full stop after it stay.
    // The cases also fix the handling of capitals, of a phrase that occurs twice and of two
    // phrases in one text; the socket message wholly in small letters is kept as it is.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"Socket Error # 10054 Connection reset by peer",
         "Conexão reiniciada pelo servidor ou por um equipamento da rede"},
        {"Falha: Socket Error # 10053 Software caused connection abort.",
         "Falha: Conexão abortada pela rede deste computador, verifique a estabilidade da conexão."},
        {"Socket: SOCKET ERROR # 10054 CONNECTION RESET BY PEER",
         "Socket: Conexão reiniciada pelo servidor ou por um equipamento da rede"},
        {"socket error # 10054 connection reset by peer", "socket error # 10054 connection reset by peer"},
        {"error reading data from the connection.", "Não foi possível obter dados da conexão."},
        {"A: Error Reading Data From The Connection. B: Error reading data from the connection.",
         "A: Não foi possível obter dados da conexão. B: Não foi possível obter dados da conexão."},
        {"Socket Error # 10053 Software caused connection abort / Error reading data from the connection.",
         "Conexão abortada pela rede deste computador, verifique a estabilidade da conexão / "
         "Não foi possível obter dados da conexão."},
        {"Backup concluído", "Backup concluído"},
        {"", ""},
    };
    for (const auto& [entrada, esperada] : casos) {
        TLog log;
        log.observacao(entrada);
        EXPECT_EQ(log.observacao(), esperada) << entrada;
    }
    // The rewrite belongs to the setter; a text read from JSON is kept.
    EXPECT_EQ(TLog::FromJsonString(R"({"observacao":"Socket Error # 10054 Connection reset by peer"})")
                  ->observacao(),
              "Socket Error # 10054 Connection reset by peer");
}

TEST(ModelQVXCloudAPITest, ReportedPlanCarriesOnlyTheCompanyCnpj) {
    // This constructor creates the company and fills in just its cnpj; with the default
    // constructor the company is null.
    TBackupCadastrado simples(false, "PLANO-1", "12345678000190");
    // The 9 is the length of "cnpj":"" with its quotes and colon. The replacement works on a copy,
    // because other cases share EmpresaVazia.
    EXPECT_EQ(simples.ToJsonString(),
              R"({"empresa":)" +
                  std::string(EmpresaVazia).replace(EmpresaVazia.find(R"("cnpj":"")"), 9,
                                                    R"("cnpj":"12345678000190")") +
                  R"(,"id":0,"uniqueID":"PLANO-1","ativo":false,"dataAgendado":"1899-12-30 00:00:00",)"
                  R"("dataProximoBackup":"1899-12-30 00:00:00"})");

    // The next backup comes before the scheduled one in the arguments. Both have the same type, so
    // the compiler wouldn't notice a swap; the different days (15 and 14) do.
    TBackupCadastrado comDatas(true, "PLANO-2", "1", EncodeDateTime(2026, 12, 15, 3, 0, 0, 0),
                               EncodeDateTime(2026, 12, 14, 3, 0, 0, 0));
    EXPECT_EQ(comDatas.dataProximoBackupTexto(), "2026-12-15 03:00:00");
    EXPECT_EQ(comDatas.dataAgendadoTexto(), "2026-12-14 03:00:00");

    TListaBackupCadastrado lista;
    // Appends one empty slot, which is written as null until the caller puts an object in it.
    lista.aumentaLimite();
    EXPECT_EQ(lista.ToJsonString(), R"({"backups":[null]})");
    lista.backups().back() = std::make_unique<TBackupCadastrado>(true, "A", "1");
    // Growing again must keep the plan already stored at the front and add only a new null at the
    // end.
    lista.aumentaLimite();
    EXPECT_EQ(lista.backups().size(), 2u);
    EXPECT_EQ(lista.backups().back(), nullptr);
    EXPECT_EQ(lista.backups().front()->empresa()->cnpj(), "1");
}

TEST(ModelQVXCloudAPITest, DerivedEnvelopeWritesItsOwnMembersThroughTheBase) {
    // Held through the base type on purpose: ToJsonString and ClassName must still answer for the
    // derived class, or retornoObjeto would be missing from the text.
    std::unique_ptr<TBaseResponse> resposta =
        TBaseResponseBackup::FromJsonString(R"({"retornoObjeto":{"id":7},"retornoStatus":null})");
    const std::string texto = resposta->ToJsonString();
    // Position 0 means the base members are written first, ahead of the member that the derived
    // class adds.
    EXPECT_EQ(texto.find(R"({"retornoStatus":null,"retornoValidacao":)"), 0u);
    EXPECT_NE(texto.find(R"("retornoObjeto":{"id":7,)"), std::string::npos);
    EXPECT_EQ(resposta->ClassName(), "TBaseResponseBackup");
}

}  // namespace
}  // namespace tv::cloud
