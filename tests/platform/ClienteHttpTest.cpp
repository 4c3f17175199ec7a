// The HTTP client against local servers: a large multipart upload in flat
// memory, the caller's stop, the kind of each transport fault, bounded reply
// bodies and a file part that cannot be read whole.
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
using teste::ServidorTcpFalso;

// A sparse file of pTamanho bytes whose only non-zero bytes are pMarcas.
void CriaArquivoEsparso(const std::string& pCaminho, uint64_t pTamanho, const std::map<uint64_t, char>& pMarcas) {
    // ftruncate sets the length without writing data, so a file of gigabytes takes hardly any disk
    // space and its holes read as zero. Each mark must lie below pTamanho, or pwrite would make
    // the file longer. The ASSERT macros need a void function and leave this helper alone, so the
    // calling test goes on with the failure recorded.
    const int f = ::open(pCaminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(f, 0);
    ASSERT_EQ(::ftruncate(f, static_cast<off_t>(pTamanho)), 0);
    for (const auto& [posicao, byte] : pMarcas) ASSERT_EQ(::pwrite(f, &byte, 1, static_cast<off_t>(posicao)), 1);
    ::close(f);
}

// A value in kB of /proc/self/status ("VmHWM", "VmRSS").
uint64_t StatusKB(const std::string& pCampo) {
    // The field name plus its colon must start the line, so a name that is merely part of another
    // does not match. stoull skips the blanks after the colon and stops before the unit: "VmRSS:
    // 1234 kB" gives 1234. A field that is not there gives 0.
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind(pCampo + ":", 0) == 0) return std::stoull(linha.substr(pCampo.size() + 1));
    return 0;
}

// The request the upload tests start from: a text part followed by a file part. The form names the
// file 77.qvx whatever its path on disk is. Callers add the progress, stop and speed settings they
// need to the returned copy.
TRequisicaoHttp Upload(const std::string& pUrl, const std::string& pArquivo) {
    TRequisicaoHttp requisicao;
    requisicao.Metodo = "POST";
    requisicao.Url = pUrl;
    requisicao.TempoLimite = 0ms;
    requisicao.Formulario = {TParteFormulario::Texto("cnpj", "12345678000190"),
                             TParteFormulario::Arquivo("file", pArquivo, "77.qvx")};
    return requisicao;
}

TEST(ClienteHttpTest, StreamsATwoGibibyteMultipartFileInFlatMemory) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta / "77.qvx";
    // 2048 MiB is 2147483648 bytes, one more than a signed 32-bit integer holds, so a size kept in
    // one would overflow. The marks sit on the first byte, just past the middle and on the last
    // byte, at 2147483647. Lost, repeated or shifted data would move at least the last of them.
    const uint64_t tamanho = 2048 * MiB;
    const std::map<uint64_t, char> marcas = {{0, 'A'}, {tamanho / 2 + 3, 'M'}, {tamanho - 1, 'Z'}};
    CriaArquivoEsparso(arquivo, tamanho, marcas);
    ServidorReceptor servidor;

    TRequisicaoHttp requisicao = Upload(servidor.Url("/upload"), arquivo);
    uint64_t ultimoEnviado = 0, total = 0;
    bool recuou = false;
    requisicao.Progresso = [&](uint64_t pEnviados, uint64_t pTotal) {
        // Once set, recuou stays set, so a single step backwards anywhere in the transfer is
        // caught. Two calls with the same count are accepted.
        recuou = recuou || pEnviados < ultimoEnviado;
        ultimoEnviado = pEnviados;
        total = pTotal;
    };
    // Start counting the peak from here: earlier tests of this program do not count.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The temporary stream above is closed, and so flushed, at the end of its statement, which
    // resets the peak before this reading. VmHWM after the request is then the highest resident
    // size reached during the transfer. The margin of 64 * 1024 kB is 64 MiB, a thirty-second of
    // the file.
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
    // The map holds the non-zero bytes with their positions, so equality also proves that the rest
    // of the file arrived as zeros.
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
    // Both thresholds are far below the 512 MiB of the file, so the stop falls in the middle of
    // the transfer. The stalled case matters on its own: the client must still ask Cancelado while
    // no bytes move.
    const std::vector<Caso> casos = {
        {"moving", receptor.Url("/upload"), 64 * MiB},
        {"stalled", parado.Url() + "/upload", 128 * 1024},
    };
    for (const auto& caso : casos) {
        TRequisicaoHttp requisicao = Upload(caso.Url, arquivo);
        // Progresso only raises the flag, and Cancelado hands it to the client when it next asks.
        // Both lambdas hold references to locals of this iteration, so the request must end within
        // it, as it does in FalhaDe.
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
    // 64 MiB is more than the socket buffers take, so the upload is still under way when the
    // server resets the connection or stops reading.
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
    // A reset shows as ECONNRESET or as EPIPE, depending on which socket call meets it first, so
    // both are accepted. The top-level name "invalid" is reserved and does not resolve in the
    // public DNS.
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
    // The server had taken at least 1 MiB, so the reset struck in the body and not while
    // connecting.
    EXPECT_GE(reinicia.BytesRecebidos(), 1 * MiB);
}

TEST(ClienteHttpTest, ReplyBodiesAreBounded) {
    ServidorReceptor servidor;
    struct Caso {
        uint64_t Bytes;
        bool ComTamanho;
        bool Aceita;
    };
    // The limit is inclusive: 1048576 bytes pass and 1048577 fail. With a length in the header the
    // excess is known before the body. Without one it shows only as the bytes are counted, so both
    // forms are tried on each side of the limit.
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

TEST(ClienteHttpTest, AFilePartThatCannotBeReadWholeFailsAsAFileError) {
    PastaTemporaria pasta;
    ServidorReceptor servidor;
    const std::string encolhe = pasta / "encolhe.qvx";
    CriaArquivoEsparso(encolhe, 64 * MiB, {});
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would wait for
    // ever. The case shows that the client fails instead of hanging.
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
        // A request that ran into this limit would not have the kind Arquivo, so a wait for file
        // bytes that never come fails the check below.
        requisicao.TempoLimite = 10s;
        if (caso.Trunca)
            requisicao.Progresso = [&](uint64_t pEnviados, uint64_t) {
                // By then the read position is well past 1 MiB, so the next read meets the end of
                // the file while most of the 64 MiB is still owed. Later progress calls cut the
                // file to the same length again, which changes nothing.
                if (pEnviados > 8 * MiB && ::truncate(caso.Caminho.c_str(), static_cast<off_t>(1 * MiB)) != 0)
                    ADD_FAILURE() << "truncate";
            };
        const auto falha = FalhaDe(requisicao);
        EXPECT_EQ(falha.Tipo(), TFalhaTransporte::Arquivo) << caso.Nome << ": " << falha.what();
        // The message must name the path, so that the reader can tell which file failed.
        EXPECT_NE(std::string(falha.what()).find(caso.Caminho), std::string::npos) << caso.Nome;
    }
    EXPECT_TRUE(servidor.Recebidas().empty());
}

}  // namespace
}  // namespace tv
