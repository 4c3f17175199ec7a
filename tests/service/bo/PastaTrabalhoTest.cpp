// The work folder named by the setting DIRETORIOTMP: an existing folder is
// never changed (owner, group and mode stay), and the backup fails at once
// with a text naming it and why when it is a folder of the system, another
// user's, world-writable or shared (sticky); the service's own private
// folder is used as it stands. With the real gbak and the local server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "service/bo/ApoioProcessos.h"
#include "service/bo/ProcessosBO.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

struct Estado {
    mode_t Modo = 0;
    uid_t Dono = 0;
    gid_t Grupo = 0;
    bool operator==(const Estado&) const = default;
};

Estado EstadoDe(const std::string& pPasta) {
    struct stat dados {};
    EXPECT_EQ(::stat(pPasta.c_str(), &dados), 0) << pPasta;
    return {static_cast<mode_t>(dados.st_mode & 07777), dados.st_uid, dados.st_gid};
}

using PastaTrabalhoTest = PassosBackup;

TEST_F(PastaTrabalhoTest, AnExistingFolderIsNeverChangedAndAnUnsafeOneFailsTheBackupAtOnce) {
    PastaTemporaria base;
    const std::string compartilhada = base / "compartilhada";
    const std::string alheia = base / "alheia";
    fs::create_directory(compartilhada);
    ::chmod(compartilhada.c_str(), 01777);
    fs::create_directory(alheia);
    ::chmod(alheia.c_str(), 0755);
    ASSERT_EQ(::chown(alheia.c_str(), 65534, 65534), 0);
    struct Caso {
        std::string Pasta;
        std::string Motivo;
    };
    const std::vector<Caso> casos = {
        {"/", "é uma pasta do sistema"},
        {"/usr/local", "é uma pasta do sistema"},
        {compartilhada, "qualquer usuário pode gravar nela"},
        {alheia, "pertence ao usuário 65534, não ao usuário do serviço"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Pasta);
        Define("DIRETORIOTMP", caso.Pasta);
        const Estado antes = EstadoDe(caso.Pasta);
        const auto conteudo = ConteudoPasta(caso.Pasta);
        auto execucao = NovaExecucao();
        TProcessosBO passos(&banco.Conexao());
        EXPECT_FALSE(passos.RealizaBackup(execucao.get()));
        const std::string pasta = caso.Pasta.ends_with('/') ? caso.Pasta : caso.Pasta + "/";
        EXPECT_EQ(passos.UltimoErro(), "A pasta de trabalho " + pasta + " não pode ser usada: " + caso.Motivo + ".");
        EXPECT_EQ(EstadoDe(caso.Pasta), antes);
        EXPECT_EQ(ConteudoPasta(caso.Pasta), conteudo) << "nothing was written there";
        // At once: one start row and no error row, as for a folder that
        // cannot be made.
        const auto atividades = Atividades();
        ASSERT_FALSE(atividades.empty());
        EXPECT_EQ(atividades.back().Acao, "Início");
    }
}

// A folder of the service's user that nobody else may write is used as it
// stands: the backup is made there and its mode and group stay.
TEST_F(PastaTrabalhoTest, TheServicesOwnPrivateFolderIsUsedAsItStands) {
    PastaTemporaria base;
    const std::string propria = base / "propria";
    fs::create_directory(propria);
    ::chmod(propria.c_str(), 0755);
    Define("DIRETORIOTMP", propria);
    const Estado antes = EstadoDe(propria);
    auto execucao = NovaExecucao();
    TProcessosBO passos(&banco.Conexao());
    ASSERT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
    EXPECT_TRUE(fs::is_regular_file(propria + "/" + execucao->NomeBackup));
    EXPECT_EQ(EstadoDe(propria), antes);
}

// A folder the service makes itself is given to the server's group (2770).
TEST_F(PastaTrabalhoTest, AFolderTheServiceMakesIsGivenToTheServersGroup) {
    const std::string nova = pastaServidor / "nova";
    Define("DIRETORIOTMP", nova);
    auto execucao = NovaExecucao();
    TProcessosBO passos(&banco.Conexao());
    ASSERT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
    EXPECT_EQ(EstadoDe(nova).Modo, 02770u);
}

}  // namespace
}  // namespace tv::teste
