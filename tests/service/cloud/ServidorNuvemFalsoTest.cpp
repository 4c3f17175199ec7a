// The fake cloud service itself: the upload paths, the join and its late
// merge, and the checks that the upload, transfer and cloud-rule tests rely on.
#include "fakes/ServidorNuvemFalso.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "platform/ClienteHttp.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {
namespace {

// Kept equal to the number written out in the 403 check of ApiCallsNeedAValidTokenForTheirCompany,
// which sends it as a raw JSON literal.
const std::string Cnpj = "12345678000190";

std::string Md5(const std::string& pDados) {
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_Digest(pDados.data(), pDados.size(), resumo, &tamanho, EVP_md5(), nullptr);
    static const char* const Hex = "0123456789ABCDEF";
    std::string texto;
    // High nibble first, then the low one: byte 0x3F appends '3' and 'F'.
    for (unsigned int i = 0; i < tamanho; ++i) texto += {Hex[resumo[i] >> 4], Hex[resumo[i] & 15]};
    return texto;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. It also means
// that two calls do not give independent data: the shorter result is a prefix of the longer one.
std::string Aleatorio(size_t pTamanho) {
    std::mt19937 gerador(42);
    std::string dados(pTamanho, '\0');
    for (auto& c : dados) c = static_cast<char>(gerador());
    return dados;
}

class ServidorNuvemFalsoTest : public ::testing::Test {
protected:
    // Each test starts with its own server, one account, one company with a plan, and a client
    // already logged in. The login runs here as a real request, so the client credentials, the
    // account and the values in the form body must agree; %40 in the body is the encoded @.
    ServidorNuvemFalsoTest() : cliente("127.0.0.1", servidor.Porta()) {
        servidor.DefineCliente("cliente.teste@qvx", "segredo-do-cliente");
        // No company list is given, and the account may then ask about companies other than Cnpj:
        // the last test gets a 200 for "1".
        servidor.AdicionaConta("ana", "senha-da-ana");
        servidor.AdicionaEmpresa(Cnpj);
        servidor.DefinePlano(Cnpj, {{"ativo", true}, {"codigoSac", 1}, {"descricao", "P"}, {"id", 1},
                                    {"tamanho", 100}});
        cliente.set_basic_auth("cliente.teste@qvx", "segredo-do-cliente");
        const auto resposta = cliente.Post(
            "/oauth/token", "client=cliente.teste%40qvx&username=ana&password=senha-da-ana&grant_type=password",
            "application/x-www-form-urlencoded");
        token = JsonFalso::parse(resposta->body)["access_token"];
        cliente.set_basic_auth("", "");
        // Later requests of this client carry the token. Basic and bearer credentials both travel
        // in the Authorization header, so the ones used for the login are replaced first.
        cliente.set_bearer_token_auth(token);
    }

    // The status is dropped and the body must be JSON, or the parse throws. Tests that expect an
    // error status therefore call cliente.Post themselves.
    JsonFalso Api(const std::string& pCaminho, const JsonFalso& pCorpo) {
        const auto resposta = cliente.Post(pCaminho, pCorpo.dump(), "application/json");
        return JsonFalso::parse(resposta->body);
    }
    // Asks for a name and a hash together: a stored file with another hash also counts as absent.
    // pMensagem, when given, receives the first validation message, or an empty text if there is
    // none, which is how a pending merge is told from a plain no.
    bool ArquivoExiste(const std::string& pNome, const std::string& pMd5, std::string* pMensagem = nullptr) {
        const auto r = Api("/api/arquivoExiste", {{"nomeArquivo", pNome}, {"cnpj", Cnpj}, {"md5", pMd5}});
        if (pMensagem) *pMensagem = r["retornoValidacao"]["mensagens"].empty() ? "" : r["retornoValidacao"]["mensagens"][0];
        return r["retornoValidacao"]["sucesso"];
    }
    // Sends pDados as the form field "file", with pNome as its file name; the caller's path
    // decides whether it is a whole file or a part.
    int Envia(const std::string& pCaminho, const std::string& pNome, const std::string& pDados) {
        httplib::MultipartFormDataItems itens = {{"file", pDados, pNome, "application/octet-stream"}};
        return cliente.Post(pCaminho, itens)->status;
    }

    // Must stay declared before cliente: members are built in declaration order, and cliente needs
    // the port of a server that already exists.
    ServidorNuvemFalso servidor;
    httplib::Client cliente;
    std::string token;
};

TEST_F(ServidorNuvemFalsoTest, SingleUploadIsStoredWithItsMd5AndCountsAsUsedSpace) {
    const std::string dados = Aleatorio(3 * 1048576 + 17);
    ASSERT_EQ(Envia("/api/upload/" + Cnpj, "77.qvx", dados), 200);
    EXPECT_EQ(servidor.Md5Arquivo(Cnpj, "77.qvx"), Md5(dados));
    EXPECT_EQ(LeArquivo(servidor.CaminhoArquivo(Cnpj, "77.qvx")), dados);
    // Read before the next upload to this path, since back() is the latest request logged for it.
    const auto envio = servidor.Requisicoes("/api/upload/" + Cnpj).back();
    EXPECT_EQ(envio.NomeArquivo, "77.qvx");
    EXPECT_EQ(envio.BytesArquivo, dados.size());
    EXPECT_TRUE(envio.Corpo.empty());
    EXPECT_TRUE(ArquivoExiste("77.qvx", Md5(dados)));
    EXPECT_FALSE(ArquivoExiste("77.qvx", Md5("outro")));

    const auto status = Api("/api/consultarStatus", {{"cnpj", Cnpj}});
    // The space is counted in units of 1048576 bytes: 3145745 / 1048576 is about 3.000016, within
    // the tolerance, while units of a million would give 3.146 and fail.
    EXPECT_NEAR(status["retornoStatus"]["espacoUtilizado"].get<double>(), 3.0, 0.001);
    EXPECT_EQ(cliente.Get("/api/upload/" + Cnpj + "/77.qvx")->body, dados);

    // A name that climbs out of the company's folder is refused.
    EXPECT_EQ(Envia("/api/upload/" + Cnpj, "../fora.qvx", "x"), 400);
}

TEST_F(ServidorNuvemFalsoTest, PartsAreJoinedAndTheMergeAnswersLaterAsConfigured) {
    // Splits into parts of 1000000, 1000000 and 500000 bytes, so the last one is shorter.
    const std::string dados = Aleatorio(2500000);
    const std::vector<std::string> partes = {dados.substr(0, 1000000), dados.substr(1000000, 1000000),
                                             dados.substr(2000000)};
    for (size_t i = 0; i < partes.size(); ++i) {
        // Index 0 gives "77.001". The fixed "00" keeps three digits only up to nine parts.
        const std::string nome = "77.00" + std::to_string(i + 1);
        ASSERT_EQ(Envia("/api/upload/" + Cnpj + "/partial", nome, partes[i]), 200);
        EXPECT_TRUE(ArquivoExiste(nome, Md5(partes[i])));
    }
    // The next two questions about the joined file are answered no with a "MERGE." message, and
    // the third one yes.
    servidor.DefineRespostasMerge(2);
    // The join is given the bare name "77" and the file is stored under it, yet the questions
    // below ask for "77.qvx" and still find it.
    const auto juncao = Api("/api/upload/joint", {{"nomeArquivo", "77"}, {"cnpj", Cnpj}, {"md5", Md5(dados)},
                                                  {"thread", true}});
    EXPECT_TRUE(juncao["retornoValidacao"]["sucesso"]);
    std::string mensagem;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(ArquivoExiste("77.qvx", Md5(dados), &mensagem));
        EXPECT_NE(mensagem.find("MERGE."), std::string::npos);
    }
    EXPECT_TRUE(ArquivoExiste("77.qvx", Md5(dados)));
    EXPECT_EQ(LeArquivo(servidor.CaminhoArquivo(Cnpj, "77")), dados);
    EXPECT_EQ(servidor.Arquivos(Cnpj), std::vector<std::string>{"77"});  // the parts are gone

    // A join whose parts do not make the announced file is no merge in progress.
    ASSERT_EQ(Envia("/api/upload/" + Cnpj + "/partial", "88.001", "abc"), 200);
    servidor.DefineRespostasMerge(0);
    // The only part holds "abc" while the hash announced is that of "abd", so the join cannot
    // match.
    Api("/api/upload/joint", {{"nomeArquivo", "88"}, {"cnpj", Cnpj}, {"md5", Md5("abd")}, {"thread", true}});
    EXPECT_FALSE(ArquivoExiste("88.qvx", Md5("abd"), &mensagem));
    EXPECT_EQ(mensagem.find("MERGE."), std::string::npos);

    ASSERT_EQ(Envia("/api/upload/" + Cnpj + "/partial", "99.001", "abc"), 200);
    // With -1 the merge stays unfinished for all five questions, although the part does match the
    // announced hash.
    servidor.DefineRespostasMerge(-1);
    Api("/api/upload/joint", {{"nomeArquivo", "99"}, {"cnpj", Cnpj}, {"md5", Md5("abc")}, {"thread", true}});
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(ArquivoExiste("99.qvx", Md5("abc")));
}

TEST_F(ServidorNuvemFalsoTest, APartCanBeAcceptedWithoutBeingStored) {
    // One part gets its 200 and is dropped, so the status alone does not prove storage; the same
    // part sent again is kept.
    servidor.DescartaPartes(1);
    EXPECT_EQ(Envia("/api/upload/" + Cnpj + "/partial", "77.001", "abc"), 200);
    EXPECT_FALSE(ArquivoExiste("77.001", Md5("abc")));
    EXPECT_EQ(Envia("/api/upload/" + Cnpj + "/partial", "77.001", "abc"), 200);
    EXPECT_TRUE(ArquivoExiste("77.001", Md5("abc")));
}

TEST_F(ServidorNuvemFalsoTest, DeletingAStoredBackupFreesItsSpaceAndItsRecord) {
    servidor.AdicionaBackup(Cnpj, {{"nomeArquivo", "1.qvx"}, {"data", "2026-12-01 10:00:00"}}, 40);
    servidor.AdicionaBackup(Cnpj, {{"nomeArquivo", "2.qvx"}, {"data", "2026-12-02 10:00:00"}}, 50);
    EXPECT_NEAR(servidor.EspacoUtilizadoMB(Cnpj), 90, 0.001);
    const auto exclusao = Api("/api/excluiArquivo", {{"nomeArquivo", "1.qvx"}, {"cnpj", Cnpj}});
    EXPECT_TRUE(exclusao["retornoValidacao"]["sucesso"]);
    EXPECT_NEAR(servidor.EspacoUtilizadoMB(Cnpj), 50, 0.001);
    const auto lista = Api("/api/listaBackups", {{"cnpj", Cnpj}, {"uniqueid", ""}});
    ASSERT_EQ(lista["backups"].size(), 1u);
    EXPECT_EQ(lista["backups"][0]["nomeArquivo"], "2.qvx");
    // Deleting the same name twice reports failure the second time.
    EXPECT_FALSE(Api("/api/excluiArquivo", {{"nomeArquivo", "1.qvx"}, {"cnpj", Cnpj}})["retornoValidacao"]["sucesso"]);
}

TEST_F(ServidorNuvemFalsoTest, ApiCallsNeedAValidTokenForTheirCompany) {
    httplib::Client semToken("127.0.0.1", servidor.Porta());
    EXPECT_EQ(semToken.Post("/api/consultarStatus", R"({"cnpj":"1"})", "application/json")->status, 401);
    // Adding "ana" again with only "outra" also affects the token issued earlier: it is still
    // accepted, but not for Cnpj, hence 403 and not 401.
    servidor.AdicionaConta("ana", "senha-da-ana", {"outra"});
    EXPECT_EQ(cliente.Post("/api/consultarStatus", R"({"cnpj":"12345678000190"})", "application/json")->status, 403);
    servidor.ExpiraTokens();
    // Asks for "outra", which the account may use, so the 401 can only come from the expired
    // token.
    EXPECT_EQ(cliente.Post("/api/consultarStatus", R"({"cnpj":"outra"})", "application/json")->status, 401);
    // The uploads ask for no token unless told to.
    EXPECT_EQ(semToken.Post("/api/upload/" + Cnpj,
                            httplib::MultipartFormDataItems{{"file", "x", "1.qvx", "application/octet-stream"}})
                  ->status,
              200);
    servidor.ExigeTokenNoUpload(true);
    EXPECT_EQ(semToken.Post("/api/upload/" + Cnpj,
                            httplib::MultipartFormDataItems{{"file", "x", "1.qvx", "application/octet-stream"}})
                  ->status,
              401);
}

TEST_F(ServidorNuvemFalsoTest, AnUploadCanBeResetMidBody) {
    PastaTemporaria pasta;
    const std::string dados = Aleatorio(8 * 1048576);
    EscreveArquivo(pasta / "77.qvx", dados);
    // Rota is the name a fault is registered under, without the company number; Caminho is the
    // path really requested.
    struct Caso {
        std::string Rota, Caminho;
    };
    for (const Caso& caso : {Caso{"/api/upload", "/api/upload/" + Cnpj}, Caso{"/api/upload/partial",
                                                                              "/api/upload/" + Cnpj + "/partial"}}) {
        TRequisicaoHttp envio;
        envio.Metodo = "POST";
        envio.Url = servidor.Url() + caso.Caminho;
        envio.Formulario = {TParteFormulario::Arquivo("file", pasta / "77.qvx", "77.qvx")};
        // The body is 8 MiB, well above the 1048576 given here, so the reset falls while data is
        // still being sent.
        servidor.InjetaFalha(caso.Rota, ReiniciaNoEnvio(1048576));
        try {
            ExecutaHttp(envio);
            ADD_FAILURE() << caso.Rota << ": no failure";
        } catch (const EFalhaTransporteHttp& e) {
            EXPECT_EQ(e.Tipo(), TFalhaTransporte::ConexaoReiniciada) << caso.Rota << ": " << e.what();
        }
        // An interrupted upload must leave nothing behind, not even a truncated file.
        EXPECT_TRUE(servidor.Arquivos(Cnpj).empty()) << caso.Rota;
        // The fault was for one request: the next one is stored whole.
        EXPECT_EQ(ExecutaHttp(envio).Status, 200) << caso.Rota;
        EXPECT_EQ(servidor.Md5Arquivo(Cnpj, "77.qvx"), Md5(dados)) << caso.Rota;
        // Empties the company's storage, or the check for no files would fail on the second route.
        Api("/api/excluiArquivo", {{"nomeArquivo", "77.qvx"}, {"cnpj", Cnpj}});
    }
}

// A fault may wait for its turn: the requests before it are answered as
// usual, upload routes (where a reset is taken as the body starts) included.
TEST_F(ServidorNuvemFalsoTest, AFaultCanSkipTheFirstRequestsOfItsRoute) {
    servidor.InjetaFalha("/api/arquivoExiste", Apos(Responde(500), 1));
    // Returns the bare status: a file that does not exist is still a 200, with the refusal inside
    // the body, so a 500 here can only be the fault.
    const auto existe = [&] {
        return cliente.Post("/api/arquivoExiste", JsonFalso{{"nomeArquivo", "x"}, {"cnpj", Cnpj}}.dump(),
                            "application/json")
            ->status;
    };
    EXPECT_EQ(existe(), 200);
    EXPECT_EQ(existe(), 500);
    EXPECT_EQ(existe(), 200);

    servidor.InjetaFalha("/api/upload/partial", Apos(ReiniciaNoEnvio(1), 1));
    EXPECT_EQ(Envia("/api/upload/" + Cnpj + "/partial", "8.001", "primeira"), 200);
    // Not sent through Envia, which reads the status straight away: after a reset there may be no
    // response at all, and the check below accepts that as well as an error status.
    const auto segunda = cliente.Post("/api/upload/" + Cnpj + "/partial",
                                      httplib::MultipartFormDataItems{{"file", Aleatorio(65536), "8.002",
                                                                       "application/octet-stream"}});
    EXPECT_TRUE(!segunda || segunda->status != 200) << "the second part was reset";
    EXPECT_EQ(servidor.Arquivos(Cnpj), std::vector<std::string>{"8.001"});
}

TEST_F(ServidorNuvemFalsoTest, UnknownRoutesAreRecordedAndNotFound) {
    EXPECT_EQ(cliente.Get("/api/nada")->status, 404);
    EXPECT_EQ(servidor.Requisicoes().back().Caminho, "/api/nada");
    servidor.InjetaFalha("/api/consultarStatus", Responde(418, "chá", "text/plain"));
    const auto r = cliente.Post("/api/consultarStatus", R"({"cnpj":"1"})", "application/json");
    EXPECT_EQ(r->status, 418);
    EXPECT_EQ(r->body, "chá");
    // The injected answer served one request, and the route is back to normal.
    EXPECT_EQ(cliente.Post("/api/consultarStatus", R"({"cnpj":"1"})", "application/json")->status, 200);
}

}  // namespace
}  // namespace tv::teste
