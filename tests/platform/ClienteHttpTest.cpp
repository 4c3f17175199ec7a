#include "platform/ClienteHttp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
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

using namespace std::chrono_literals;
using teste::PastaTemporaria;
using teste::ServidorTcpFalso;

constexpr uint64_t MiB = 1024 * 1024;

// What the receiving server saw of one multipart upload.
struct ParteRecebida {
    std::string Nome, NomeArquivo, TipoConteudo;
    uint64_t Bytes = 0;
    std::string Texto;                     // text fields (and small files), whole
    std::map<uint64_t, char> NaoNulos;     // offset -> byte, for every byte that is not zero
};

// A local HTTP server that reads multipart uploads as they arrive, never
// holding a file part: it counts the bytes and notes where the non-zero ones
// are. GET /grande?bytes=N&tamanho=0|1 answers N bytes (with or without a
// Content-Length); GET /duas-partes?bytes=N answers N bytes, then N more
// once the test calls Libera (or after 10 s).
class ServidorReceptor {
public:
    ServidorReceptor() {
        vServidor.Post("/upload", [this](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& leitor) {
            std::vector<ParteRecebida> partes;
            const bool completo = leitor(
                [&](const httplib::MultipartFormData& cabecalho) {
                    ParteRecebida parte;
                    parte.Nome = cabecalho.name;
                    parte.NomeArquivo = cabecalho.filename;
                    parte.TipoConteudo = cabecalho.content_type;
                    partes.push_back(std::move(parte));
                    return true;
                },
                [&](const char* pDados, size_t pTamanho) {
                    auto& parte = partes.back();
                    if (parte.NomeArquivo.empty() || parte.Bytes < 64) parte.Texto.append(pDados, pTamanho);
                    static const std::vector<char> Zeros(64 * 1024);
                    const bool nulo = pTamanho <= Zeros.size() && std::memcmp(pDados, Zeros.data(), pTamanho) == 0;
                    for (size_t i = 0; !nulo && i < pTamanho; ++i)
                        if (pDados[i] != 0) parte.NaoNulos[parte.Bytes + i] = pDados[i];
                    parte.Bytes += pTamanho;
                    return true;
                });
            if (!completo) return;  // the upload broke off
            std::lock_guard trava(vTrava);
            vRecebidas = std::move(partes);
            vCabecalhoTipo = req.get_header_value("Content-Type");
            res.set_content(R"({"retornoValidacao":{"sucesso":true}})", "application/json");
        });
        vServidor.Get("/grande", [](const httplib::Request& req, httplib::Response& res) {
            const size_t bytes = std::stoull(req.get_param_value("bytes"));
            if (req.get_param_value("tamanho") == "1") {
                res.set_content(std::string(bytes, 'x'), "text/plain");
                return;
            }
            res.set_chunked_content_provider("text/plain", [bytes, enviados = size_t(0)](
                                                               size_t, httplib::DataSink& sink) mutable {
                const size_t n = std::min<size_t>(64 * 1024, bytes - enviados);
                if (n > 0 && !sink.write(std::string(n, 'x').data(), n)) return false;
                enviados += n;
                if (enviados == bytes) sink.done();
                return true;
            });
        });
        vServidor.Get("/duas-partes", [this](const httplib::Request& req, httplib::Response& res) {
            const size_t bytes = std::stoull(req.get_param_value("bytes"));
            res.set_chunked_content_provider("application/zip", [this, bytes](size_t, httplib::DataSink& sink) {
                const std::string parte(bytes, 'x');
                if (!sink.write(parte.data(), parte.size())) return false;
                {
                    std::unique_lock trava(vTrava);
                    vSinal.wait_for(trava, 10s, [this] { return vLiberado; });
                }
                if (!sink.write(parte.data(), parte.size())) return false;
                sink.done();
                return true;
            });
        });
        vPorta = vServidor.bind_to_any_port("127.0.0.1");
        vThread = std::thread([this] { vServidor.listen_after_bind(); });
        while (!vServidor.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~ServidorReceptor() {
        vServidor.stop();
        vThread.join();
    }
    std::string Url(const std::string& pCaminho) const {
        return "http://127.0.0.1:" + std::to_string(vPorta) + pCaminho;
    }
    std::vector<ParteRecebida> Recebidas() const {
        std::lock_guard trava(vTrava);
        return vRecebidas;
    }
    std::string CabecalhoTipo() const {
        std::lock_guard trava(vTrava);
        return vCabecalhoTipo;
    }
    void Libera() {
        std::lock_guard trava(vTrava);
        vLiberado = true;
        vSinal.notify_all();
    }

private:
    httplib::Server vServidor;
    int vPorta = 0;
    std::thread vThread;
    mutable std::mutex vTrava;
    std::vector<ParteRecebida> vRecebidas;
    std::string vCabecalhoTipo;
    std::condition_variable vSinal;
    bool vLiberado = false;
};

// A sparse file of pTamanho bytes whose only non-zero bytes are pMarcas.
void CriaArquivoEsparso(const std::string& pCaminho, uint64_t pTamanho, const std::map<uint64_t, char>& pMarcas) {
    const int f = ::open(pCaminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(f, 0);
    ASSERT_EQ(::ftruncate(f, static_cast<off_t>(pTamanho)), 0);
    for (const auto& [posicao, byte] : pMarcas) ASSERT_EQ(::pwrite(f, &byte, 1, static_cast<off_t>(posicao)), 1);
    ::close(f);
}

// A value in kB of /proc/self/status ("VmHWM", "VmRSS").
uint64_t StatusKB(const std::string& pCampo) {
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind(pCampo + ":", 0) == 0) return std::stoull(linha.substr(pCampo.size() + 1));
    return 0;
}

TRequisicaoHttp Upload(const std::string& pUrl, const std::string& pArquivo) {
    TRequisicaoHttp requisicao;
    requisicao.Metodo = "POST";
    requisicao.Url = pUrl;
    requisicao.TempoLimite = 0ms;
    requisicao.Formulario = {TParteFormulario::Texto("cnpj", "12345678000190"),
                             TParteFormulario::Arquivo("file", pArquivo, "77.qvx")};
    return requisicao;
}

// The failure a request raised; fails the test when it raised none.
EFalhaTransporteHttp FalhaDe(const TRequisicaoHttp& pRequisicao) {
    try {
        ExecutaHttp(pRequisicao);
    } catch (const EFalhaTransporteHttp& e) {
        return e;
    }
    ADD_FAILURE() << "no failure: " << pRequisicao.Url;
    return EFalhaTransporteHttp("");
}

TEST(ClienteHttpTest, StreamsATwoGibibyteMultipartFileInFlatMemory) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta / "77.qvx";
    const uint64_t tamanho = 2048 * MiB;
    const std::map<uint64_t, char> marcas = {{0, 'A'}, {tamanho / 2 + 3, 'M'}, {tamanho - 1, 'Z'}};
    CriaArquivoEsparso(arquivo, tamanho, marcas);
    ServidorReceptor servidor;

    TRequisicaoHttp requisicao = Upload(servidor.Url("/upload"), arquivo);
    uint64_t ultimoEnviado = 0, total = 0;
    bool recuou = false;
    requisicao.Progresso = [&](uint64_t pEnviados, uint64_t pTotal) {
        recuou = recuou || pEnviados < ultimoEnviado;
        ultimoEnviado = pEnviados;
        total = pTotal;
    };
    // Start counting the peak from here: earlier tests of this program do not count.
    std::ofstream("/proc/self/clear_refs") << "5";
    const uint64_t antes = StatusKB("VmRSS");
    const TRespostaHttp resposta = ExecutaHttp(requisicao);
    const uint64_t pico = StatusKB("VmHWM");

    EXPECT_EQ(resposta.Status, 200);
    EXPECT_EQ(resposta.TipoConteudo, "application/json");
    EXPECT_EQ(resposta.Corpo, R"({"retornoValidacao":{"sucesso":true}})");
    EXPECT_EQ(servidor.CabecalhoTipo().rfind("multipart/form-data; boundary=", 0), 0u);
    const auto partes = servidor.Recebidas();
    ASSERT_EQ(partes.size(), 2u);
    EXPECT_EQ(partes[0].Nome, "cnpj");
    EXPECT_EQ(partes[0].Texto, "12345678000190");
    EXPECT_EQ(partes[1].Nome, "file");
    EXPECT_EQ(partes[1].NomeArquivo, "77.qvx");
    EXPECT_EQ(partes[1].TipoConteudo, "application/octet-stream");
    EXPECT_EQ(partes[1].Bytes, tamanho);
    EXPECT_EQ(partes[1].NaoNulos, marcas);
    EXPECT_FALSE(recuou);
    EXPECT_GT(total, tamanho);  // the whole body: the file and the multipart framing
    EXPECT_EQ(ultimoEnviado, total);
    // The server runs in this process too and streams as well: the whole
    // process stays far below the file's size.
    EXPECT_LT(pico, antes + 64 * 1024) << "peak " << pico << " kB, before " << antes << " kB";
}

TEST(ClienteHttpTest, TheCallerCanStopAnUploadWhetherItMovesOrStalls) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta / "77.qvx";
    CriaArquivoEsparso(arquivo, 512 * MiB, {});
    ServidorReceptor receptor;
    ServidorTcpFalso parado(ServidorTcpFalso::TComportamento::ParaDeLer, 256 * 1024);
    struct Caso {
        std::string Nome;
        std::string Url;
        uint64_t CancelaApos;  // bytes sent
    };
    const std::vector<Caso> casos = {
        {"moving", receptor.Url("/upload"), 64 * MiB},
        {"stalled", parado.Url() + "/upload", 128 * 1024},
    };
    for (const auto& caso : casos) {
        TRequisicaoHttp requisicao = Upload(caso.Url, arquivo);
        std::atomic<bool> cancela = false;
        requisicao.Progresso = [&](uint64_t pEnviados, uint64_t) {
            if (pEnviados >= caso.CancelaApos) cancela = true;
        };
        requisicao.Cancelado = [&] { return cancela.load(); };
        const auto falha = FalhaDe(requisicao);
        EXPECT_EQ(falha.Tipo(), TFalhaTransporte::Cancelada) << caso.Nome << ": " << falha.what();
        EXPECT_EQ(falha.CodigoCurl(), CURLE_ABORTED_BY_CALLBACK) << caso.Nome;
        EXPECT_STREQ(falha.what(), "Transferência cancelada.") << caso.Nome;
    }
    EXPECT_TRUE(receptor.Recebidas().empty());  // the moving upload never completed
}

TEST(ClienteHttpTest, EachTransportFaultHasItsKind) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta / "77.qvx";
    CriaArquivoEsparso(arquivo, 64 * MiB, {});
    ServidorTcpFalso reinicia(ServidorTcpFalso::TComportamento::Reinicia, 1 * MiB);
    ServidorTcpFalso parado(ServidorTcpFalso::TComportamento::ParaDeLer);
    int fechada;
    {
        ServidorTcpFalso temporario(ServidorTcpFalso::TComportamento::Reinicia);
        fechada = temporario.Porta();  // nothing listens there once it is gone
    }
    struct Caso {
        std::string Nome;
        std::string Url;
        TFalhaTransporte Tipo;
        std::vector<int> Erros;  // errno values accepted; empty: any
    };
    const std::vector<Caso> casos = {
        {"reset mid-POST", reinicia.Url() + "/upload", TFalhaTransporte::ConexaoReiniciada, {ECONNRESET, EPIPE}},
        {"server stops reading", parado.Url() + "/upload", TFalhaTransporte::TempoEsgotado, {}},
        {"nothing listens", "http://127.0.0.1:" + std::to_string(fechada) + "/upload",
         TFalhaTransporte::ConexaoRecusada, {ECONNREFUSED}},
        {"name does not resolve", "http://nada.invalid/upload", TFalhaTransporte::NomeNaoResolvido, {}},
    };
    for (const auto& caso : casos) {
        TRequisicaoHttp requisicao = Upload(caso.Url, arquivo);
        // The read time-out: less than 16 MiB in a second fails the request
        // (a loopback upload moves far more, and the bytes the socket buffers
        // took before the stall leave libcurl's average sooner).
        requisicao.VelocidadeMinima = 16 * 1024 * 1024;
        requisicao.TempoVelocidadeMinima = 1s;
        const auto falha = FalhaDe(requisicao);
        EXPECT_EQ(falha.Tipo(), caso.Tipo) << caso.Nome << ": " << falha.what();
        if (!caso.Erros.empty()) {
            EXPECT_NE(std::find(caso.Erros.begin(), caso.Erros.end(), falha.ErroSistema()), caso.Erros.end())
                << caso.Nome << ": errno " << falha.ErroSistema();
        }
    }
    EXPECT_GE(reinicia.BytesRecebidos(), 1 * MiB);
}

TEST(ClienteHttpTest, ReplyBodiesAreBounded) {
    ServidorReceptor servidor;
    struct Caso {
        uint64_t Bytes;
        bool ComTamanho;
        bool Aceita;
    };
    const std::vector<Caso> casos = {
        {1 * MiB, true, true},   {1 * MiB, false, true},       {1 * MiB + 1, true, false},
        {1 * MiB + 1, false, false}, {64 * MiB, false, false},
    };
    for (const auto& caso : casos) {
        TRequisicaoHttp requisicao;
        requisicao.Url = servidor.Url("/grande?bytes=" + std::to_string(caso.Bytes) +
                                      "&tamanho=" + (caso.ComTamanho ? "1" : "0"));
        requisicao.LimiteResposta = 1 * MiB;
        const std::string nome = std::to_string(caso.Bytes) + (caso.ComTamanho ? " with length" : " chunked");
        if (caso.Aceita) {
            EXPECT_EQ(ExecutaHttp(requisicao).Corpo.size(), caso.Bytes) << nome;
        } else {
            EXPECT_EQ(FalhaDe(requisicao).Tipo(), TFalhaTransporte::RespostaGrande) << nome;
        }
    }
}

// A download into a file that holds an older version.
class ClienteHttpTest : public ::testing::Test {
protected:
    PastaTemporaria pasta;
    ServidorReceptor servidor;
    const std::string destino = pasta / "versao.zip";

    void SetUp() override { teste::EscreveArquivo(destino, "antiga"); }
};

// A download goes to disk as it arrives, not through memory, and replaces
// the file only once complete.
TEST_F(ClienteHttpTest, AReplyBodyGoesToTheFileAsItArrives) {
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
TEST_F(ClienteHttpTest, TheFileIsLeftAsItWasWhenTheReplyFails) {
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

TEST(ClienteHttpTest, AFilePartThatCannotBeReadWholeFailsAsAFileError) {
    PastaTemporaria pasta;
    ServidorReceptor servidor;
    const std::string encolhe = pasta / "encolhe.qvx";
    CriaArquivoEsparso(encolhe, 64 * MiB, {});
    const std::string fifo = pasta / "fifo.qvx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Caso {
        std::string Nome;
        std::string Caminho;
        bool Trunca;  // the file is cut to 1 MiB once 8 MiB were sent
    };
    const std::vector<Caso> casos = {
        {"missing", pasta / "nao-existe.qvx", false},
        {"FIFO", fifo, false},
        {"folder", pasta.Caminho(), false},
        {"shrinks while sent", encolhe, true},
    };
    for (const auto& caso : casos) {
        TRequisicaoHttp requisicao = Upload(servidor.Url("/upload"), caso.Caminho);
        requisicao.TempoLimite = 10s;
        if (caso.Trunca)
            requisicao.Progresso = [&](uint64_t pEnviados, uint64_t) {
                if (pEnviados > 8 * MiB && ::truncate(caso.Caminho.c_str(), static_cast<off_t>(1 * MiB)) != 0)
                    ADD_FAILURE() << "truncate";
            };
        const auto falha = FalhaDe(requisicao);
        EXPECT_EQ(falha.Tipo(), TFalhaTransporte::Arquivo) << caso.Nome << ": " << falha.what();
        EXPECT_NE(std::string(falha.what()).find(caso.Caminho), std::string::npos) << caso.Nome;
    }
    EXPECT_TRUE(servidor.Recebidas().empty());
}

}  // namespace
}  // namespace tv
