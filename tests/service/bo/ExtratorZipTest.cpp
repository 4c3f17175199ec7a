// The zip reader of the restore side: what it extracts, what it refuses
// before writing anything, and what a damaged archive, a stop or a full disk
// leave behind.
#include "service/bo/ExtratorZip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Excecao.h"
#include "service/bo/CompactadorZip.h"
#include "support/ArquivosDeTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::EscreveArquivo;
using teste::LeArquivo;
namespace fs = std::filesystem;

struct Entrada {
    Entrada(std::string pNome, std::string pConteudo, std::optional<mode_t> pModoUnix = std::nullopt,
            bool pArmazenada = false)
        : nome(std::move(pNome)), conteudo(std::move(pConteudo)), modoUnix(pModoUnix), armazenada(pArmazenada) {}
    std::string nome;
    std::string conteudo;
    std::optional<mode_t> modoUnix;  // written as Unix attributes when set
    bool armazenada;                 // stored without compression
};

// Writes an archive as another program could have made it.
void CriaZip(const std::string& pCaminho, const std::vector<Entrada>& pEntradas) {
    int erro = 0;
    zip_t* zip = zip_open(pCaminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    ASSERT_NE(zip, nullptr);
    for (const Entrada& e : pEntradas) {
        zip_int64_t indice = 0;
        if (!e.nome.empty() && e.nome.back() == '/') {
            indice = zip_dir_add(zip, e.nome.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* fonte = zip_source_buffer(zip, e.conteudo.data(), e.conteudo.size(), 0);
            indice = zip_file_add(zip, e.nome.c_str(), fonte, ZIP_FL_ENC_UTF_8);
            if (e.armazenada) zip_set_file_compression(zip, static_cast<zip_uint64_t>(indice), ZIP_CM_STORE, 0);
        }
        ASSERT_GE(indice, 0) << e.nome << ": " << zip_strerror(zip);
        if (e.modoUnix)
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(indice), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(*e.modoUnix) << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

class ExtratorZipTest : public ::testing::Test {
protected:
    teste::PastaTemporaria pasta;
    const std::string zip = pasta / "7_a_01012026000000.zip";
    const std::string restore = pasta / "Restore";
    const TExtratorZip extrator;

    void SetUp() override { fs::create_directory(restore); }

    // Every file below the restore folder, relative to it.
    std::vector<std::string> Restaurados() const {
        std::vector<std::string> nomes;
        for (const auto& e : fs::recursive_directory_iterator(restore))
            if (!e.is_directory()) nomes.push_back(fs::relative(e.path(), restore).string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }
};

TEST_F(ExtratorZipTest, ExtractsTheBackupZipWriterMade) {
    const std::string fbk = pasta / "BACKUP_7_a_01012026000000.FBK";
    teste::EscreveCompressivel(fbk, 3 * 1024 * 1024 + 11);
    TCompactadorZip().Compacta(fbk, zip);
    EscreveArquivo(restore + "/BACKUP_7_a_01012026000000.FBK", "an older copy");

    std::vector<int> progresso;
    const auto nomes = extrator.Extrai(zip, restore, [&](const std::string& pItem, uint8_t p, bool&) {
        EXPECT_EQ(pItem, "BACKUP_7_a_01012026000000.FBK");
        progresso.push_back(p);
    });
    EXPECT_EQ(nomes, std::vector<std::string>{"BACKUP_7_a_01012026000000.FBK"});
    EXPECT_TRUE(LeArquivo(restore + "/BACKUP_7_a_01012026000000.FBK") == LeArquivo(fbk));
    ASSERT_GE(progresso.size(), 3u);
    EXPECT_EQ(progresso.front(), 0);
    EXPECT_EQ(progresso.back(), 100);
    EXPECT_TRUE(std::is_sorted(progresso.begin(), progresso.end()));
    struct stat dados {};
    ASSERT_EQ(::stat((restore + "/BACKUP_7_a_01012026000000.FBK").c_str(), &dados), 0);
    EXPECT_EQ(dados.st_mode & 0777, 0600u);
}

TEST_F(ExtratorZipTest, ArchivesOfOtherProgramsWithFoldersAndEmptyFiles) {
    CriaZip(zip, {{"dados/", ""},
                  {"dados/a.txt", "primeiro"},
                  {"dados/sub/b.bin", std::string(100000, 'b')},
                  {"vazio", ""},
                  {"./c", "ponto"},
                  {"armazenado", "sem compressao", std::nullopt, true},
                  {"unix", "arquivo comum", S_IFREG | 0644}});
    const auto nomes = extrator.Extrai(zip, restore);
    EXPECT_EQ(nomes, (std::vector<std::string>{"dados/a.txt", "dados/sub/b.bin", "vazio", "./c", "armazenado", "unix"}));
    EXPECT_EQ(Restaurados(),
              (std::vector<std::string>{"armazenado", "c", "dados/a.txt", "dados/sub/b.bin", "unix", "vazio"}));
    EXPECT_EQ(LeArquivo(restore + "/dados/sub/b.bin"), std::string(100000, 'b'));
    EXPECT_EQ(LeArquivo(restore + "/armazenado"), "sem compressao");
}

// Names from outside decide nothing outside the folder: the whole archive is
// refused before its first (harmless) entry is written.
TEST_F(ExtratorZipTest, EntriesReachingOutsideTheFolderRefuseTheArchive) {
    const std::string fora = pasta / "fora";
    fs::create_directory(fora);
    ASSERT_EQ(::symlink(fora.c_str(), (restore + "/link").c_str()), 0);
    struct Caso {
        Entrada entrada;
        std::string motivo;
    };
    const std::vector<Caso> casos = {
        {{"/etc/passwd", "x"}, "caminho absoluto"},
        {{"\\windows\\x", "x"}, "caminho absoluto"},
        {{"C:x.txt", "x"}, "caminho absoluto"},
        {{"../fora/x", "x"}, "componente \"..\" no caminho"},
        {{"dados/../../x", "x"}, "componente \"..\" no caminho"},
        {{"dados\\..\\..\\x", "x"}, "componente \"..\" no caminho"},
        {{"..", "x"}, "componente \"..\" no caminho"},
        {{"atalho", "/etc/passwd", S_IFLNK | 0777}, "link simbólico"},
        {{"fila", "", S_IFIFO | 0600}, "arquivo especial"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada.nome);
        CriaZip(zip, {{"primeiro.txt", "inofensivo"}, c.entrada});
        try {
            extrator.Extrai(zip, restore);
            ADD_FAILURE() << "extracted";
        } catch (const EInOutError& E) {
            EXPECT_EQ(std::string(E.what()), "Arquivo zip recusado: " + zip + ". A entrada \"" + c.entrada.nome +
                                                 "\" tem " + c.motivo + ".");
        }
        EXPECT_EQ(Restaurados(), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(fora));
    }
    // A folder in the way that is a link to elsewhere.
    CriaZip(zip, {{"link/x", "x"}});
    EXPECT_THROW(extrator.Extrai(zip, restore), EInOutError);
    EXPECT_TRUE(fs::is_empty(fora));
}

// Extracted into its own folder (as a restore does), an archive holding an
// entry that lands on the archive itself is refused before anything is
// written: the entry would replace the archive, and a later failure would
// then remove both.
TEST_F(ExtratorZipTest, EntryLandingOnTheArchiveItselfIsRefused) {
    const std::string proprio = restore + "/7_a_01012026000000.zip";
    for (const std::string& nome : {std::string("7_a_01012026000000.zip"), std::string("./7_a_01012026000000.zip"),
                                    std::string("copia.zip")}) {
        SCOPED_TRACE(nome);
        fs::remove_all(restore);
        fs::create_directory(restore);
        CriaZip(proprio, {{"primeiro.txt", "inofensivo"}, {nome, "outro conteudo"}, {"ultimo.txt", "x"}});
        ASSERT_EQ(::link(proprio.c_str(), (restore + "/copia.zip").c_str()), 0);  // the same file by another name
        const std::string antes = LeArquivo(proprio);
        try {
            extrator.Extrai(proprio, restore);
            ADD_FAILURE() << "extracted";
        } catch (const EInOutError& E) {
            EXPECT_EQ(std::string(E.what()), "Arquivo zip recusado: " + proprio + ". A entrada \"" + nome +
                                                 "\" tem o caminho do próprio arquivo zip.");
        }
        EXPECT_EQ(LeArquivo(proprio), antes);
        EXPECT_EQ(Restaurados(), (std::vector<std::string>{"7_a_01012026000000.zip", "copia.zip"}));
    }
}

// A damaged entry fails at its CRC; the files written before it by this run
// go too, so a restore never starts from half an archive.
TEST_F(ExtratorZipTest, DamagedArchiveLeavesNothing) {
    const std::string conteudo = teste::DadosCompressiveis(50000);
    CriaZip(zip, {{"bom.txt", "inteiro"}, {"BACKUP.FBK", conteudo, std::nullopt, true}});
    std::string bytes = LeArquivo(zip);
    const size_t posicao = bytes.find(conteudo.substr(20000, 64));
    ASSERT_NE(posicao, std::string::npos);
    bytes[posicao] ^= 0x20;
    EscreveArquivo(zip, bytes);
    try {
        extrator.Extrai(zip, restore);
        ADD_FAILURE() << "extracted a damaged entry";
    } catch (const EInOutError& E) {
        EXPECT_EQ(std::string(E.what()).rfind("Erro ao ler a entrada \"BACKUP.FBK\" de " + zip + ": ", 0), 0u)
            << E.what();
    }
    EXPECT_EQ(Restaurados(), std::vector<std::string>{});
}

// An entry that inflates to more than its recorded size (a damaged or
// forged archive: deflate expands a thousandfold) fails once past that size,
// never after filling the disk; one that ends short of it fails too.
TEST_F(ExtratorZipTest, EntryThatDisagreesWithItsRecordedSizeFailsWithinThatSize) {
    const uint32_t real = 8 * 1024 * 1024;
    for (const uint32_t registrado : {uint32_t{1000}, real + 1}) {
        SCOPED_TRACE(registrado);
        CriaZip(zip, {{"BACKUP.FBK", std::string(real, '\0')}});
        teste::RegistraTamanhoZip(zip, registrado);
        {
            // Room for the recorded size and not much more: a write past it
            // would fail as "File too large" instead of at the entry.
            teste::LimiteTamanhoArquivo limite(std::min(registrado, real) + 512 * 1024);
            try {
                extrator.Extrai(zip, restore);
                ADD_FAILURE() << "extracted an entry of another size";
            } catch (const EInOutError& E) {
                EXPECT_EQ(std::string(E.what()).rfind("Erro ao ler a entrada \"BACKUP.FBK\" de " + zip + ": ", 0), 0u)
                    << E.what();
            }
        }
        EXPECT_EQ(Restaurados(), std::vector<std::string>{});
    }
}

TEST_F(ExtratorZipTest, WhatIsNoZipArchiveIsRefused) {
    ASSERT_EQ(::mkfifo((pasta / "fifo").c_str(), 0600), 0);
    teste::EscreveAleatorio(pasta / "ruido.zip", 100000);
    EscreveArquivo(pasta / "vazio.zip", "");
    for (const std::string& arquivo : {pasta / "ausente.zip", pasta / "fifo", pasta / "ruido.zip", pasta / "vazio.zip"}) {
        SCOPED_TRACE(arquivo);
        EXPECT_THROW(extrator.Extrai(arquivo, restore), EInOutError);
    }
    CriaZip(zip, {{"a", "b"}});
    EXPECT_THROW(extrator.Extrai(zip, pasta / "sem-pasta"), EInOutError);
    EXPECT_EQ(Restaurados(), std::vector<std::string>{});
}

TEST_F(ExtratorZipTest, StopAndFullDiskLeaveNothing) {
    CriaZip(zip, {{"a.txt", "primeiro"}, {"BACKUP.FBK", teste::DadosCompressiveis(3 * 1024 * 1024)}});
    try {
        extrator.Extrai(zip, restore, [](const std::string& pItem, uint8_t p, bool& pAbortar) {
            pAbortar = pItem == "BACKUP.FBK" && p >= 40;
        });
        ADD_FAILURE() << "not stopped";
    } catch (const EOperacaoCancelada& E) {
        EXPECT_EQ(std::string(E.what()), "Descompactação cancelada: " + zip);
    }
    EXPECT_EQ(Restaurados(), std::vector<std::string>{});

    {
        teste::LimiteTamanhoArquivo limite(1024 * 1024);
        EXPECT_THROW(extrator.Extrai(zip, restore), EInOutError);
    }
    EXPECT_EQ(Restaurados(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tv
