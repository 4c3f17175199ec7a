// The parallel zip writer, read back by libzip and by unzip -t: sizes around
// the block boundaries, compressible and random data, size against zip -6,
// progress and stop, failures of the source, the workers and the disk, and an
// entry above 4 GiB.
#include "service/bo/CompactadorZip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "LeituraZip.h"
#include "platform/Excecao.h"
#include "support/ArquivosDeTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::EscreveArquivo;
using teste::LeArquivo;
namespace fs = std::filesystem;

constexpr size_t Bloco = 64 * 1024;

class CompactadorZipTest : public ::testing::Test {
protected:
    teste::PastaTemporaria pasta;
    const std::string fbk = pasta / "BACKUP_7_a_01012026000000.FBK";
    const std::string zip = pasta / "7_a_01012026000000.zip";
    const TCompactadorZip compactador{TOpcoesDeflate{Bloco, 3, 6}};

    std::vector<std::string> Conteudo() const {
        std::vector<std::string> nomes;
        for (const auto& e : fs::directory_iterator(pasta.Caminho())) nomes.push_back(e.path().filename().string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }
    // Only the source is left: no archive, no temporary file.
    void EsperaSoAOrigem() const { EXPECT_EQ(Conteudo(), std::vector<std::string>{fs::path(fbk).filename()}); }

    void ConfereArquivo(const std::string& pOrigem) const {
        const teste::EntradaLida lida = teste::LeComLibzip(zip, pOrigem);
        EXPECT_EQ(lida.Erro, "");
        EXPECT_EQ(lida.Entradas, 1);
        EXPECT_EQ(lida.Nome, fs::path(pOrigem).filename().string());
        EXPECT_EQ(lida.Tamanho, fs::file_size(pOrigem));
        EXPECT_EQ(lida.Metodo, ZIP_CM_DEFLATE);
        EXPECT_EQ(lida.Crc, lida.CrcLido);
        EXPECT_TRUE(lida.ConteudoIgual);
        std::string saida;
        EXPECT_EQ(teste::TestaComUnzip(zip, &saida), 0) << saida;
    }
};

TEST_F(CompactadorZipTest, ReadBackByLibzipAndUnzipAroundBlockBoundaries) {
    for (const bool aleatorio : {false, true}) {
        for (const size_t tamanho : {size_t{0}, size_t{1}, Bloco - 1, Bloco, Bloco + 1, 7 * Bloco + 123}) {
            SCOPED_TRACE(std::string(aleatorio ? "random " : "records ") + std::to_string(tamanho));
            if (aleatorio)
                teste::EscreveAleatorio(fbk, static_cast<int64_t>(tamanho), static_cast<uint32_t>(tamanho));
            else
                teste::EscreveCompressivel(fbk, static_cast<int64_t>(tamanho), static_cast<uint32_t>(tamanho));
            compactador.Compacta(fbk, zip);
            ConfereArquivo(fbk);
        }
    }
}

// Blocks that start a new deflate state cost a little; the archive stays
// within 1 % of what zip -6 makes of the same file, for data that compresses
// and for data that does not.
TEST_F(CompactadorZipTest, NoMoreThanOnePercentAboveZipLevel6) {
    const std::string referencia = pasta / "referencia.zip";
    for (const bool aleatorio : {false, true}) {
        SCOPED_TRACE(aleatorio ? "random" : "records");
        if (aleatorio)
            teste::EscreveAleatorio(fbk, 3 * 1024 * 1024);
        else
            teste::EscreveCompressivel(fbk, 8 * 1024 * 1024);
        TCompactadorZip().Compacta(fbk, zip);
        fs::remove(referencia);
        ASSERT_EQ(teste::ExecutaPrograma({"zip", "-6", "-q", "-j", referencia, fbk}).Codigo, 0);
        const double nosso = static_cast<double>(fs::file_size(zip));
        const double doZip = static_cast<double>(fs::file_size(referencia));
        EXPECT_LE(nosso, doZip * 1.01) << "zip -6: " << doZip << " bytes";
        if (!aleatorio) {
            EXPECT_LT(nosso, static_cast<double>(fs::file_size(fbk)) / 3);
        }
        ConfereArquivo(fbk);
    }
}

TEST_F(CompactadorZipTest, ProgressRisesFromZeroToOneHundredForTheEntry) {
    teste::EscreveCompressivel(fbk, static_cast<int64_t>(30 * Bloco + 5));
    std::vector<int> valores;
    compactador.Compacta(fbk, zip, [&](const std::string& pItem, uint8_t pProgresso, bool&) {
        EXPECT_EQ(pItem, "BACKUP_7_a_01012026000000.FBK");
        valores.push_back(pProgresso);
    });
    ASSERT_GE(valores.size(), 10u);
    EXPECT_EQ(valores.front(), 0);
    EXPECT_EQ(valores.back(), 100);
    EXPECT_TRUE(std::is_sorted(valores.begin(), valores.end()));
    EXPECT_EQ(std::adjacent_find(valores.begin(), valores.end()), valores.end());

    // An empty source still reports its start and end.
    EscreveArquivo(fbk, "");
    valores.clear();
    compactador.Compacta(fbk, zip, [&](const std::string&, uint8_t pProgresso, bool&) { valores.push_back(pProgresso); });
    EXPECT_EQ(valores, (std::vector<int>{0, 100}));
}

// A stop asked for, an exception of the callback, a worker that fails: each
// ends the run with its exception, the workers joined, and nothing under the
// archive's name, also not the older archive that stood there.
TEST_F(CompactadorZipTest, StopsAndFailuresLeaveNoArchive) {
    teste::EscreveCompressivel(fbk, static_cast<int64_t>(40 * Bloco));
    struct Caso {
        std::string nome;
        TCallbackProgressoZip progresso;
        TOpcoesDeflate opcoes;
        std::string mensagem;
    };
    const std::vector<Caso> casos = {
        {"stop half-way", [](const std::string&, uint8_t p, bool& pAbortar) { pAbortar = p >= 50; },
         {Bloco, 3, 6}, "Compactação cancelada: " + zip},
        {"stop at the end", [](const std::string&, uint8_t p, bool& pAbortar) { pAbortar = p == 100; },
         {Bloco, 3, 6}, "Compactação cancelada: " + zip},
        {"callback raises", [](const std::string&, uint8_t p, bool&) {
             if (p >= 30) throw std::runtime_error("falha do chamador");
         },
         {Bloco, 3, 6}, "falha do chamador"},
        {"worker fails", nullptr, {Bloco, 3, 42}, "Não foi possível iniciar a compactação (zlib)."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EscreveArquivo(zip, "an older archive of that name");
        try {
            TCompactadorZip(c.opcoes).Compacta(fbk, zip, c.progresso);
            ADD_FAILURE() << "the run ended as if it succeeded";
        } catch (const std::exception& E) {
            EXPECT_EQ(std::string(E.what()), c.mensagem);
            const bool cancelada = dynamic_cast<const EOperacaoCancelada*>(&E) != nullptr;
            EXPECT_EQ(cancelada, c.nome.rfind("stop", 0) == 0);
        }
        EsperaSoAOrigem();
    }
}

// A source that shrinks or grows while it is read (a backup still being
// written) is a failure, never an archive of part of it.
TEST_F(CompactadorZipTest, SourceThatChangesWhileReadIsAFailure) {
    const int64_t tamanho = static_cast<int64_t>(40 * Bloco);
    for (const bool encolhe : {true, false}) {
        SCOPED_TRACE(encolhe ? "shrinks" : "grows");
        teste::EscreveCompressivel(fbk, tamanho);
        bool mudou = false;
        const auto muda = [&](const std::string&, uint8_t p, bool&) {
            if (p < 10 || mudou) return;
            mudou = true;
            if (encolhe) {
                ASSERT_EQ(::truncate(fbk.c_str(), tamanho / 2), 0);
            } else {
                const int f = ::open(fbk.c_str(), O_WRONLY | O_APPEND);
                ASSERT_EQ(::write(f, "mais", 4), 4);
                ::close(f);
            }
        };
        try {
            TCompactadorZip(TOpcoesDeflate{Bloco, 1, 6}).Compacta(fbk, zip, muda);
            ADD_FAILURE() << "archived a file that changed";
        } catch (const EInOutError& E) {
            EXPECT_EQ(std::string(E.what()), "O arquivo " + fbk + " mudou de tamanho durante a leitura.");
        }
        EsperaSoAOrigem();
    }
}

TEST_F(CompactadorZipTest, SourcesThatAreNoRegularFileAreRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((pasta / "fifo").c_str(), 0600), 0);
    ::mkdir((pasta / "pasta").c_str(), 0700);
    for (const std::string& origem : {pasta / "ausente", pasta / "fifo", pasta / "pasta"}) {
        SCOPED_TRACE(origem);
        EXPECT_THROW(compactador.Compacta(origem, zip), EInOutError);
        EXPECT_FALSE(fs::exists(zip));
    }
    EscreveArquivo(fbk, "conteudo");
    EXPECT_THROW(compactador.Compacta(fbk, fbk), EInOutError);
    EXPECT_EQ(LeArquivo(fbk), "conteudo");
}

// The disk fills up while the workers are busy: the write fails, the run
// ends with that error and the partial archive goes.
TEST_F(CompactadorZipTest, FullDiskMidWayLeavesNothing) {
    teste::EscreveAleatorio(fbk, static_cast<int64_t>(40 * Bloco));
    {
        teste::LimiteTamanhoArquivo limite(10 * Bloco);
        try {
            compactador.Compacta(fbk, zip);
            ADD_FAILURE() << "wrote past the limit";
        } catch (const EInOutError& E) {
            EXPECT_EQ(std::string(E.what()).rfind("Erro ao gravar o arquivo " + zip + ": ", 0), 0u) << E.what();
        }
    }
    EsperaSoAOrigem();
}

// Above 4 GiB the entry needs the Zip64 fields. The input is a sparse file
// (cheap to make and to read) with data here and there, past the 4 GiB mark
// too, so that a block out of place would show in the CRC and the content.
TEST_F(CompactadorZipTest, EntryAboveFourGiBUsesZip64) {
    const int64_t GiB = 1024 * 1024 * 1024;
    const int64_t tamanho = 4 * GiB + 3 * 1024 * 1024 + 7;
    {
        const int f = ::open(fbk.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(f, 0);
        ASSERT_EQ(::ftruncate(f, tamanho), 0);
        for (const int64_t posicao : {int64_t{0}, GiB + 12345, 3 * GiB, 4 * GiB - 100, 4 * GiB + 1024 * 1024}) {
            const std::string dados = teste::DadosCompressiveis(200000, static_cast<uint32_t>(posicao));
            ASSERT_EQ(::pwrite(f, dados.data(), dados.size(), posicao), static_cast<ssize_t>(dados.size()));
        }
        ::close(f);
    }
    const auto inicio = std::chrono::steady_clock::now();
    // Level 1: long runs of zeros are slow at higher levels, and the level
    // changes nothing in the archive's structure.
    TCompactadorZip(TOpcoesDeflate{512 * 1024, 0, 1}).Compacta(fbk, zip);
    const auto fim = std::chrono::steady_clock::now();
    std::printf("zip of %lld bytes: %.1f s\n", static_cast<long long>(tamanho),
                std::chrono::duration<double>(fim - inicio).count());
    ConfereArquivo(fbk);
}

}  // namespace
}  // namespace tv
