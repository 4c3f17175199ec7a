// Replies written into a file as they arrive: published only when complete.
#include "platform/ClienteHttp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/ApoioClienteHttp.h"
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "fakes/ServidorTcpFalso.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

// A download into a file that holds an older version.
class RespostaEmArquivoTest : public ::testing::Test {
protected:
    PastaTemporaria pasta;
    ServidorReceptor servidor;
    const std::string destino = pasta / "versao.zip";

    void SetUp() override { teste::EscreveArquivo(destino, "antiga"); }
};

// A download goes to disk as it arrives, not through memory, and replaces
// the file only once complete.
TEST_F(RespostaEmArquivoTest, AReplyBodyGoesToTheFileAsItArrives) {
    TRequisicaoHttp requisicao;
    requisicao.Url = servidor.Url("/duas-partes?bytes=" + std::to_string(1 * MiB));
    requisicao.ArquivoResposta = destino;
    TRespostaHttp resposta;
    std::thread baixa([&] { resposta = ExecutaHttp(requisicao); });

    // The first half on disk while the second has not been sent, the old
    // file still in place.
    bool emDisco = false;
    for (int i = 0; i < 1000 && !emDisco; ++i) {
        for (const auto& item : std::filesystem::directory_iterator(pasta.Caminho()))
            if (item.path() != destino && item.is_regular_file() && item.file_size() == 1 * MiB) emDisco = true;
        if (!emDisco) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(emDisco) << "the first half was not written to disk as it arrived";
    EXPECT_EQ(teste::LeArquivo(destino), "antiga");
    servidor.Libera();
    baixa.join();

    EXPECT_EQ(resposta.Status, 200);
    EXPECT_EQ(resposta.Corpo, "");
    EXPECT_EQ(teste::LeArquivo(destino), std::string(2 * MiB, 'x'));
    struct stat dados {};
    ASSERT_EQ(::stat(destino.c_str(), &dados), 0);
    EXPECT_EQ(dados.st_mode & 0777, 0644u);
    EXPECT_EQ(teste::ConteudoPasta(pasta.Caminho()), std::vector<std::string>{"versao.zip"});
}

// A reply that is not a whole 200 one leaves the file as it was: another
// status (its body stays in Corpo), a body too large, a folder that is not
// there.
TEST_F(RespostaEmArquivoTest, TheFileIsLeftAsItWasWhenTheReplyFails) {
    TRequisicaoHttp requisicao;
    requisicao.ArquivoResposta = destino;

    requisicao.Url = servidor.Url("/upload");  // GET of a POST route: 404
    EXPECT_EQ(ExecutaHttp(requisicao).Status, 404);

    requisicao.Url = servidor.Url("/grande?bytes=" + std::to_string(2 * MiB) + "&tamanho=0");
    requisicao.LimiteResposta = 1 * MiB;
    EXPECT_EQ(FalhaDe(requisicao).Tipo(), TFalhaTransporte::RespostaGrande);
    EXPECT_EQ(teste::LeArquivo(destino), "antiga");
    EXPECT_EQ(teste::ConteudoPasta(pasta.Caminho()), std::vector<std::string>{"versao.zip"});

    requisicao.LimiteResposta = 4 * MiB;
    requisicao.ArquivoResposta = pasta / "sem-pasta/versao.zip";
    EXPECT_EQ(FalhaDe(requisicao).Tipo(), TFalhaTransporte::Arquivo);
}

}  // namespace
}  // namespace tv
