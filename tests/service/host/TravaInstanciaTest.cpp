// The one-instance lock: a file only the service's own user can open, taken
// once, and refused (named, untouched) when something else stands at its
// name.
#include "service/host/TravaInstancia.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/FifoSemEspera.h"
#include "support/OutroUsuario.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symbolic link would give its own mode and not its target's. The mask 07777
// drops the file type bits and keeps the permission, setuid, setgid and sticky bits, which lets
// callers compare with plain values such as 0600.
mode_t Modo(const std::string& pCaminho) {
    struct stat info {};
    EXPECT_EQ(::lstat(pCaminho.c_str(), &info), 0) << pCaminho;
    return info.st_mode & 07777;
}

// Whether another user's process can open pCaminho for reading (all a flock
// needs).
bool OutroUsuarioAbre(const std::string& pCaminho) {
    const char* caminho = pCaminho.c_str();
    // The result comes back as a number: 0 for opened, 1 for refused with EACCES, 2 for any other
    // error.
    const int codigo = teste::ExecutaComoOutroUsuario([caminho] {
        const int descritor = ::open(caminho, O_RDONLY);
        if (descritor >= 0) return 0;
        return errno == EACCES ? 1 : 2;
    });
    // A missing file gives 2 and fails here, so it cannot pass for a file whose mode keeps the
    // other user out.
    EXPECT_TRUE(codigo == 0 || codigo == 1) << "the other user's process failed: " << codigo;
    return codigo == 0;
}

// The process's umask, set for one scope.
class Umask {
public:
    // umask() sets the new mask and returns the old one, which the destructor puts back. The mask
    // belongs to the whole process, so the scope should stay short.
    explicit Umask(mode_t pMascara) : vAnterior(::umask(pMascara)) {}
    ~Umask() { ::umask(vAnterior); }

private:
    mode_t vAnterior;
};

TEST(TravaInstanciaTest, TakesTheLockOnceInAFileOnlyItsUserCanOpen) {
    ASSERT_EQ(::geteuid(), 0u) << "the test drops to another user";
    teste::PastaTemporaria pasta;
    // The folder lets anyone in: only the file's own mode keeps others out.
    fs::permissions(pasta.Caminho(), fs::perms::all);
    const std::string caminho = CaminhoTravaInstancia(pasta.Caminho());
    ASSERT_EQ(caminho, pasta / "log/ServicoVandoroTidevault.lock");
    fs::create_directories(pasta / "log");
    fs::permissions(pasta / "log", fs::perms::all);

    // Optional, so the descriptor outlives the umask block below and can be closed on demand by
    // reset().
    std::optional<TDescritorArquivo> trava;
    {
        // With mask 0 nothing is taken off the mode asked for at creation. Under a mask of 077
        // even a file asked for with 0666 would come out as 0600, and the mode check would prove
        // nothing.
        const Umask permissiva(0);
        trava.emplace(TomaTravaInstancia(caminho));
    }
    ASSERT_TRUE(trava->Aberto());
    EXPECT_EQ(Modo(caminho), 0600u);
    // A program started by the service would otherwise inherit the descriptor and keep the lock
    // after the service has closed its own.
    EXPECT_EQ(::fcntl(trava->Descritor(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "gbak and gfix must not hold it";

    // Held: another open of it (a second start) does not get it.
    EXPECT_FALSE(TomaTravaInstancia(caminho).Aberto());
    EXPECT_FALSE(OutroUsuarioAbre(caminho));
    // What the same user's process could do to a file readable by all.
    teste::EscreveArquivo(pasta / "log/legivel", "");
    fs::permissions(pasta / "log/legivel", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The counter-check: a file of mode 0444 in the same folder does open, so the refusal above
    // comes from the lock file's mode and not from the folder or the helper.
    EXPECT_TRUE(OutroUsuarioAbre(pasta / "log/legivel"));

    trava.reset();
    EXPECT_TRUE(TomaTravaInstancia(caminho).Aberto()) << "released with its descriptor";
}

TEST(TravaInstanciaTest, AFileOfItsOwnWithAWiderModeIsNarrowed) {
    teste::PastaTemporaria pasta;
    const std::string caminho = pasta / "trava";
    teste::EscreveArquivo(caminho, "");
    ::chmod(caminho.c_str(), 0644);
    // The mode given to open() counts only when the file is created, so an existing 0644 file has
    // to be narrowed in a separate step.
    EXPECT_TRUE(TomaTravaInstancia(caminho).Aberto());
    EXPECT_EQ(Modo(caminho), 0600u);
}

TEST(TravaInstanciaTest, WhatElseStandsAtItsNameIsRefusedNamedAndLeftAsItWas) {
    ASSERT_EQ(::geteuid(), 0u) << "the test gives a file to another user";
    teste::PastaTemporaria pasta;
    const std::string caminho = pasta / "trava";
    const std::string alvo = pasta / "segredo";
    // Planta puts the obstacle at the lock's name; Motivo is the end of the message expected for
    // it.
    struct Caso {
        std::string Nome;
        std::function<void()> Planta;
        std::string Motivo;
    };
    const std::vector<Caso> casos = {
        {"link to a file of the service's",
         [&] { fs::create_symlink(alvo, caminho); }, "há um link simbólico no seu lugar."},
        {"link to no file", [&] { fs::create_symlink(pasta / "inexistente", caminho); },
         "há um link simbólico no seu lugar."},
        {"another user's file",
         [&] {
             // The test runs as root, which could open this file whatever its mode, so the refusal
             // has to come from looking at the owner.
             teste::EscreveArquivo(caminho, "");
             ::chmod(caminho.c_str(), 0644);
             ASSERT_EQ(::chown(caminho.c_str(), teste::UidOutroUsuario, teste::GidOutroUsuario), 0);
         },
         "pertence a outro usuário (uid 65534)."},
        {"second name of a file of the service's", [&] { fs::create_hard_link(alvo, caminho); },
         "tem outros nomes (links físicos)."},
        {"folder", [&] { fs::create_directory(caminho); }, "não é um arquivo comum."},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(caminho.c_str(), 0600), 0); }, "não é um arquivo comum."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Written anew before each Planta, since two of the cases link to it. Its mode 0640
        // differs from the lock's 0600, so narrowing it through either link would show in the
        // check below.
        teste::EscreveArquivo(alvo, "segredo");
        ::chmod(alvo.c_str(), 0640);
        caso.Planta();
        // Taken with lstat, like the one after the attempt, so that for a link the link itself is
        // compared.
        struct stat antes {};
        ASSERT_EQ(::lstat(caminho.c_str(), &antes), 0);

        // Stays empty when nothing is raised, which fails the message comparison below.
        std::string levantado;
        bool doOperador = false;
        // Opening a FIFO can block until its other end is opened, so the attempt runs inside a
        // helper that keeps it from hanging the test.
        teste::SemEsperarNoFifo(caminho, [&] {
            try {
                TomaTravaInstancia(caminho);
            } catch (const ETravaInstancia& e) {
                levantado = e.what();
                doOperador = e.DoOperador();
            }
            return 0;
        });
        EXPECT_EQ(levantado, "Não foi possível usar o arquivo de trava \"" + caminho + "\": " + caso.Motivo);
        EXPECT_TRUE(doOperador) << "it stays in the way until the operator removes it";

        struct stat depois {};
        ASSERT_EQ(::lstat(caminho.c_str(), &depois), 0);
        // st_mode carries the file type too, so a link or folder replaced by a regular file would
        // be noticed.
        EXPECT_EQ(depois.st_mode, antes.st_mode);
        EXPECT_EQ(depois.st_uid, antes.st_uid);
        EXPECT_EQ(teste::LeArquivo(alvo), "segredo");
        EXPECT_EQ(Modo(alvo), 0640u);
        // Creating the lock through the dangling link would have made this file.
        EXPECT_FALSE(fs::exists(pasta / "inexistente"));
        // Frees the name for the next case. For a link only the link goes, and its target stays.
        fs::remove_all(caminho);
    }
}

}  // namespace
}  // namespace tv
