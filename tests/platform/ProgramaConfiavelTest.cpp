// Which programs named by a setting the service runs: regular files of root
// or of its own user that nobody else may change, in folders nobody else
// may change (a sticky folder of root, such as /tmp, counts as unchangeable
// for the entries of root in it). The tests run as root, so "another user"
// is nobody, a real other account.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ProgramaConfiavel.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using TSituacao = TProgramaConfiavel::TSituacao;

uid_t UidDe(const char* pNome) {
    const passwd* usuario = ::getpwnam(pNome);
    return usuario ? usuario->pw_uid : static_cast<uid_t>(-1);
}

// Folders and programs made in a temporary folder of this user (0700, in
// the sticky /tmp of root).
class ProgramaConfiavelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
        ASSERT_NE(nobody, static_cast<uid_t>(-1));
    }

    std::string Pasta(const std::string& pNome, mode_t pModo, uid_t pDono = 0) {
        const std::string caminho = pasta / pNome;
        fs::create_directories(caminho);
        Ajusta(caminho, pModo, pDono);
        return caminho;
    }
    std::string Programa(const std::string& pNome, mode_t pModo = 0755, uid_t pDono = 0) {
        const std::string caminho = pasta / pNome;
        teste::EscreveArquivo(caminho, "#!/bin/sh\nexit 0\n");
        Ajusta(caminho, pModo, pDono);
        return caminho;
    }
    static void Ajusta(const std::string& pCaminho, mode_t pModo, uid_t pDono) {
        ASSERT_EQ(::chown(pCaminho.c_str(), pDono, static_cast<gid_t>(-1)), 0) << pCaminho;
        ASSERT_EQ(::chmod(pCaminho.c_str(), pModo), 0) << pCaminho;
    }

    teste::PastaTemporaria temporaria;
    // Its path with every link resolved, as the check names entries.
    const struct {
        std::string base;
        std::string operator/(const std::string& pNome) const { return base + pNome; }
    } pasta{fs::canonical(temporaria.Caminho()).string() + "/"};
    const uid_t nobody = UidDe("nobody");
};

TEST_F(ProgramaConfiavelTest, TheInstalledToolsAndTheTestFakesAreTrusted) {
    for (const std::string& programa :
         {std::string("/usr/bin/gbak"), std::string("/usr/sbin/firebird"), teste::ProgramaDeTeste("gbak")}) {
        const TProgramaConfiavel resultado = VerificaProgramaConfiavel(programa);
        EXPECT_EQ(resultado.Situacao, TSituacao::Aceito) << programa << ": " << resultado.Motivo;
        EXPECT_EQ(resultado.Caminho, fs::canonical(programa).string());
    }
}

TEST_F(ProgramaConfiavelTest, WhatAnotherAccountCouldChangeIsRefusedNamingTheEntryAndWhy) {
    const std::string pastaAberta = Pasta("grupo", 0775);
    const std::string pastaDeOutro = Pasta("outro", 0755, nobody);
    const std::string pastaMundo = Pasta("mundo", 0777);
    const std::string fixaDeOutro = Pasta("fixa-outro", 01777, nobody);
    const struct {
        const char* Nome;
        std::string Caminho;
        std::string Motivo;  // empty: accepted
    } casos[] = {
        {"root's, 0755", Programa("bom"), ""},
        {"the service user's own (root here), 0700", Programa("proprio", 0700), ""},
        {"owned by another user", Programa("de-nobody", 0755, nobody),
         "o arquivo " + pasta / "de-nobody" + " pertence ao usuário nobody (uid " + std::to_string(nobody) +
             "); só são executados programas do root ou do usuário do serviço, root (uid 0)"},
        {"group-writable", Programa("grupo-escreve", 0775),
         "o arquivo " + pasta / "grupo-escreve" + " pode ser alterado por outros usuários (permissões 0775)"},
        {"writable by others", Programa("todos-escrevem", 0757),
         "o arquivo " + pasta / "todos-escrevem" + " pode ser alterado por outros usuários (permissões 0757)"},
        {"in a group-writable folder", Programa("grupo/gbak"),
         "a pasta " + pastaAberta + " pode ser alterada por outros usuários (permissões 0775)"},
        {"in a folder of another user", Programa("outro/gbak"),
         "a pasta " + pastaDeOutro + " pertence ao usuário nobody (uid " + std::to_string(nobody) +
             "); só são executados programas do root ou do usuário do serviço, root (uid 0)"},
        {"in a world-writable folder without the sticky bit", Programa("mundo/gbak"),
         "a pasta " + pastaMundo + " pode ser alterada por outros usuários (permissões 0777)"},
        {"in a sticky folder of another user", Programa("fixa-outro/gbak"),
         "a pasta " + fixaDeOutro + " pertence ao usuário nobody (uid " + std::to_string(nobody) +
             "); só são executados programas do root ou do usuário do serviço, root (uid 0)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const TProgramaConfiavel resultado = VerificaProgramaConfiavel(caso.Caminho);
        EXPECT_EQ(resultado.Situacao, caso.Motivo.empty() ? TSituacao::Aceito : TSituacao::Recusado);
        EXPECT_EQ(resultado.Motivo, caso.Motivo);
        EXPECT_EQ(resultado.Caminho, caso.Motivo.empty() ? caso.Caminho : "");
    }
}

// Others may create entries in a sticky folder of root, but not rename or
// remove those of root: a program of root there, in folders of root, is
// trusted. So are the test binaries wherever the build lies under /tmp.
TEST_F(ProgramaConfiavelTest, AStickyFolderOfRootIsAcceptedAboveAProgramOfRoot) {
    Pasta("fixa", 01777);
    const std::string programa = Programa("fixa/gbak");
    const TProgramaConfiavel resultado = VerificaProgramaConfiavel(programa);
    EXPECT_EQ(resultado.Situacao, TSituacao::Aceito) << resultado.Motivo;
    EXPECT_EQ(resultado.Caminho, programa);
    // The rule for the program itself is not relaxed by its folder.
    const std::string deOutro = Programa("fixa/de-nobody", 0755, nobody);
    EXPECT_EQ(VerificaProgramaConfiavel(deOutro).Situacao, TSituacao::Recusado);
}

// A link is followed, and what it leads to is what is checked and run: a
// link in a folder others may change cannot be turned to another program
// between the check and the start, since the start takes the resolved path.
TEST_F(ProgramaConfiavelTest, LinksAreResolvedAndTheResolvedPathIsWhatRuns) {
    const std::string bom = Programa("bom");
    const std::string deOutro = Programa("de-nobody", 0755, nobody);
    Pasta("grupo", 0775);
    fs::create_symlink(bom, pasta / "grupo/para-bom");
    fs::create_symlink(deOutro, pasta / "para-outro");
    const TProgramaConfiavel bomPorLink = VerificaProgramaConfiavel(pasta / "grupo/para-bom");
    EXPECT_EQ(bomPorLink.Situacao, TSituacao::Aceito) << bomPorLink.Motivo;
    EXPECT_EQ(bomPorLink.Caminho, bom);
    const TProgramaConfiavel outroPorLink = VerificaProgramaConfiavel(pasta / "para-outro");
    EXPECT_EQ(outroPorLink.Situacao, TSituacao::Recusado);
    EXPECT_NE(outroPorLink.Motivo.find(deOutro), std::string::npos) << outroPorLink.Motivo;
}

TEST_F(ProgramaConfiavelTest, NothingThereIsMissingAndWhatIsNoProgramFileIsRefused) {
    Pasta("pasta", 0755);
    ASSERT_EQ(::mkfifo((pasta / "fifo").c_str(), 0700), 0);
    const struct {
        std::string Caminho;
        TSituacao Situacao;
        std::string Motivo;
    } casos[] = {
        {"", TSituacao::Ausente, "nenhum caminho informado"},
        {pasta / "nao-existe", TSituacao::Ausente, "o arquivo " + pasta / "nao-existe" + " não existe"},
        {pasta / "nao-existe/gbak", TSituacao::Ausente, "o arquivo " + pasta / "nao-existe/gbak" + " não existe"},
        {"gbak", TSituacao::Recusado, "o caminho gbak não é absoluto"},
        {"bin/gbak", TSituacao::Recusado, "o caminho bin/gbak não é absoluto"},
        {pasta / "pasta", TSituacao::Recusado, pasta / "pasta" + " não é um arquivo comum"},
        {pasta / "fifo", TSituacao::Recusado, pasta / "fifo" + " não é um arquivo comum"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Caminho);
        const TProgramaConfiavel resultado = VerificaProgramaConfiavel(caso.Caminho);
        EXPECT_EQ(resultado.Situacao, caso.Situacao);
        EXPECT_EQ(resultado.Motivo, caso.Motivo);
        EXPECT_EQ(resultado.Caminho, "");
    }
}

}  // namespace
}  // namespace tv
