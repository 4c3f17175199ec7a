// TFuncoesBD's view of the Firebird server on this machine: its process,
// its version and the version checks.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/WindowsRegistry.h"
#include "platform/Excecao.h"
#include "platform/SqlConsulta.h"
#include "schema/FuncoesBD.h"
#include "support/BancoTeste.h"
#include "support/CapturaLog.h"
#include "support/ContaAberturas.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

const std::string Definicoes = "Vandoro Tide Vault\\Definicoes";

// The tests create a RegistroTeste before they call this, and the code under test reads the value
// back from the same section.
void Define(const std::string& pNome, const std::string& pValor) {
    TWindowsRegistryUtil::get().WriteString(Definicoes, pNome, pValor);
}

// Needs a Firebird server running on the machine, since the list of process names is compared with
// the real processes.
TEST(FuncoesBDServidorTest, FirebirdRunningByTheConfiguredProcessNames) {
    {
        teste::RegistroTeste registro;  // the installation defaults
        EXPECT_EQ(TWindowsRegistryUtil::get().ReadString(Definicoes, "ProcessosFirebird"), "firebird,fbguard");
        EXPECT_TRUE(TFuncoesBD::FireBirdRodando());
    }
    {
        teste::RegistroTeste vazio(false);  // no value: the same defaults
        EXPECT_TRUE(TFuncoesBD::FireBirdRodando());
    }
    // An empty list is not the same as a missing value: it names no process, so the answer is
    // false. Names must match whole ("firebir" does not find firebird), but letter case and
    // surrounding blanks are ignored, and one match in the list is enough.
    const struct {
        std::string nomes;
        bool rodando;
    } casos[] = {
        {"nenhum-processo-com-este-nome", false},
        {"", false},
        {"fbserver.exe,fb_inet_server.exe", false},
        {"firebir", false},
        {"outro, FIREBIRD ", true},
        {"FbGuard", true},
    };
    for (const auto& caso : casos) {
        teste::RegistroTeste registro;
        Define("ProcessosFirebird", caso.nomes);
        // Created after Define, so that the write of the setting is not counted among the
        // openings.
        teste::ContaAberturas leituras(registro.Caminho());
        EXPECT_EQ(TFuncoesBD::FireBirdRodando(), caso.rodando) << caso.nomes;
        EXPECT_EQ(leituras.Aberturas(), 1) << caso.nomes;  // one look, one read of the settings
    }
}

TEST(FuncoesBDServidorTest, VersionInFirebirdsVersionText) {
    // A version is four numbers after a prefix such as LI-V, WI-V or LI-T. Leading zeros are
    // dropped, so "03.00.011.033637" reads 3.0.11.33637. Each number may go up to 65535. Three or
    // five numbers, an empty one, 65536 or a missing prefix all give an empty text.
    const std::pair<std::string, std::string> casos[] = {
        {"Firebird TCP/IP server version LI-V3.0.11.33637 Firebird 3.0\n", "3.0.11.33637"},
        {"gbak:gbak version WI-V2.5.9.27139 Firebird 2.5", "2.5.9.27139"},
        {"isql Version: LI-T4.0.0.2496 Firebird 4.0 Beta 2", "4.0.0.2496"},
        {"LI-V03.00.011.033637", "3.0.11.33637"},
        {"x-y LI-V3.0.1.65535-z", "3.0.1.65535"},
        {"LI-V3.0.11", ""},
        {"LI-V3.0.11.65536", ""},
        {"LI-V3.0.11.33637.1", ""},
        {"LI-V3..11.33637", ""},
        {"3.0.11.33637", ""},
        {"Usage: /usr/sbin/fbguard [-signore | -onetime | -forever (default)] [-daemon]", ""},
        {"", ""},
    };
    for (const auto& [saida, versao] : casos) EXPECT_EQ(TFuncoesBD::VersaoDaSaidaFirebird(saida), versao) << saida;
}

// Compares two independent sources: the version the server program prints and the one the engine
// reports through SQL.
TEST(FuncoesBDServidorTest, TheInstalledVersionComesFromTheServerProgram) {
    teste::RegistroTeste registro;
    const std::string versao = TFuncoesBD::RetornaVersaoFB();
    // The same server the local connections reach.
    teste::BancoTeste banco;
    TSQLQuery q(&banco.Conexao());
    q.SetSQL("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
    q.Open();
    const std::string motor = q.Fields(0).AsString();
    // The expectations hold for a 3.0 server, so the test stops here on another one.
    ASSERT_EQ(motor.rfind("3.0.", 0), 0u) << motor;
    // The engine reports three numbers and the program four, for example 3.0.11 and 3.0.11.33637.
    // The added dot makes the third number match whole, as 3.0.1 would otherwise be a prefix of
    // 3.0.11.
    EXPECT_EQ(versao.rfind(motor + ".", 0), 0u) << versao;
    EXPECT_EQ(std::count(versao.begin(), versao.end(), '.'), 3) << versao;
}

TEST(FuncoesBDServidorTest, VersionOfAnotherProgramOrNone) {
    teste::RegistroTeste registro;
    teste::PastaTemporaria pasta;
    // Writes a small shell script that stands for the server program and returns its path.
    const auto Programa = [&](const std::string& pNome, const std::string& pCorpo) {
        const std::string caminho = pasta / pNome;
        teste::EscreveArquivo(caminho, "#!/bin/sh\n" + pCorpo + "\n");
        ::chmod(caminho.c_str(), 0755);
        return caminho;
    };
    // The first script answers only when its first argument is -z, which proves how the program is
    // called. The next two print a valid version but then exit with 3 or die by a signal, and
    // their output must be ignored. No output, a missing file and an empty path give an empty
    // version as well.
    const std::pair<std::string, std::string> casos[] = {
        {Programa("antigo", "[ \"$1\" = -z ] && echo 'Firebird server version WI-V2.5.9.27139 Firebird 2.5'"),
         "2.5.9.27139"},
        {Programa("falha", "echo 'server version LI-V3.0.11.33637'; exit 3"), ""},
        {Programa("morto", "echo 'server version LI-V3.0.11.33637'; kill -9 $$"), ""},
        {Programa("mudo", "exit 0"), ""},
        {pasta / "naoexiste", ""},
        {"", ""},
    };
    for (const auto& [programa, versao] : casos) {
        Define("ProgramaServidorFirebird", programa);
        EXPECT_EQ(TFuncoesBD::RetornaVersaoFB(), versao) << programa;
    }
}

// The server program runs as the service's user: one that another account
// could change is not run (its version is not read), and the log says why.
TEST(FuncoesBDServidorTest, AServerProgramOthersCouldChangeIsNotRun) {
    teste::RegistroTeste registro;
    teste::PastaTemporaria pasta;
    // The scripts create this file when they run, so its presence shows whether the program was
    // started, whatever version came back.
    const std::string marca = pasta / "executou";
    // Giving a file to another user takes root rights, so the test has to run as root. The group
    // is passed as -1 to leave it unchanged, and chmod sets the exact mode regardless of the
    // umask.
    const auto Programa = [&](const std::string& pNome, mode_t pModo, uid_t pDono) {
        const std::string caminho = pasta / pNome;
        teste::EscreveArquivo(caminho, "#!/bin/sh\ntouch '" + marca +
                                           "'\necho 'Firebird server version LI-V3.0.11.33637 Firebird 3.0'\n");
        EXPECT_EQ(::chown(caminho.c_str(), pDono, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(::chmod(caminho.c_str(), pModo), 0);
        return caminho;
    };
    // The entry is read in the table below, so the test must stop if the user does not exist.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    const struct {
        const char* Nome;
        std::string Programa;
        std::string Versao;
        std::string Motivo;  // in the Alerta line
    } casos[] = {
        {"root's, 0755", Programa("bom", 0755, 0), "3.0.11.33637", ""},
        {"another user's", Programa("de-nobody", 0755, nobody->pw_uid), "", "pertence ao usuário nobody"},
        {"group-writable", Programa("grupo", 0775, 0), "", "pode ser alterado por outros usuários (permissões 0775)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // A marker left by the first case, which does run, would make the refused programs look as
        // if they had run too.
        std::filesystem::remove(marca);
        Define("ProgramaServidorFirebird", caso.Programa);
        // One capture per case, so the count of lines below belongs to this call alone.
        teste::CapturaLog log;
        EXPECT_EQ(TFuncoesBD::RetornaVersaoFB(), caso.Versao);
        EXPECT_EQ(std::filesystem::exists(marca), caso.Motivo.empty()) << "run only when trusted";
        const auto linhas = log.Linhas("*");
        if (caso.Motivo.empty()) {
            EXPECT_TRUE(linhas.empty());
            continue;
        }
        // The first line is read next, so a different count has to end the test.
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_EQ(linhas[0].Nivel, "ALERTA");
        EXPECT_TRUE(linhas[0].Texto.starts_with("O programa do servidor Firebird (" + caso.Programa +
                                                ") não foi executado por não ser seguro"))
            << linhas[0].Texto;
        EXPECT_NE(linhas[0].Texto.find(caso.Motivo), std::string::npos) << linhas[0].Texto;
    }
}

TEST(FuncoesBDServidorTest, MachineNameWithUpTo15Characters) {
    // The array starts filled with zeros and the call gets one byte less, so the name stays
    // terminated even if it is cut.
    char nome[256] = {};
    ASSERT_EQ(::gethostname(nome, sizeof nome - 1), 0);
    EXPECT_EQ(TFuncoesBD::NomeMaquina(), std::string(nome).substr(0, 15));
}

TEST(FuncoesBDServidorTest, VersionChecksInOrder) {
    // The messages are compared whole, including the lone \r here and the \r\n in the last one.
    const std::string servidorLocal =
        "O Firebird instalado neste computador, é incompatível com o Firebird instalado no servidor!\r"
        "Solicitamos que entre em contato com o suporte para adequação do sistema.";
    const std::string bancoLocal =
        "O Firebird instalado neste computador, é incompatível com a versão do banco de dados!\r"
        "Solicitamos que entre em contato com o suporte para adequação do sistema.";
    const std::string bancoServidor =
        "O Firebird instalado no servidor, é incompatível com a versão do banco de dados!\r"
        "Solicitamos que entre em contato com o suporte para adequação do sistema.";
    const std::string tres =
        "A versão instalada do Firebird é incompatível com o sistema.\r\nEntre em contato com o Suporte Técnico.";
    // The local version is compared with the server first, then the database structure is checked,
    // then the system's own limit. That is why 3.0.11 with a local 2.5.9.27139 reports the server
    // mismatch and not the last message. The server version has three numbers and the local one
    // four; 2.5.9 accepts 2.5.9.27139. Structure 11.2 refuses 2.1.7 and 11.1 refuses 2.5.9.
    const struct {
        std::string servidor, estrutura, local, erro;
    } casos[] = {
        {"2.5.9", "11.2", "2.5.9.27139", ""},
        {"2.5.9", "11.2", "", servidorLocal},  // no local server
        {"2.5.9", "11.2", "2.1.7.18553", servidorLocal},
        {"2.1.7", "11.2", "2.1.7.18553", bancoLocal},
        {"2.1.7", "11.1", "2.1.7.18553", ""},
        {"2.5.9", "11.1", "2.5.9.27139", bancoLocal},
        {"2.5.9", "11.0", "2.5.9.27139", ""},
        {"3.0.11", "12.0", "3.0.11.33637", tres},
        {"3.0.11", "12.0", "2.5.9.27139", servidorLocal},
    };
    for (const auto& caso : casos) {
        // Stays empty when nothing is thrown, which is how the table marks an accepted
        // combination.
        std::string erro;
        try {
            funcoesbd::VerificaVersoes(caso.servidor, caso.estrutura, caso.local);
        } catch (const Exception& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, caso.erro) << caso.servidor << " " << caso.estrutura << " " << caso.local;
    }
}

TEST(FuncoesBDServidorTest, VerificaVersaoAgainstThisServer) {
    teste::RegistroTeste registro;
    teste::BancoTeste banco;
    // This machine runs a 3.0 server with its program installed: the last check holds.
    try {
        TFuncoesBD::VerificaVersaoFirebird(&banco.Conexao());
        // Reached only when no exception came. It records the failure and lets the second half of
        // the test run.
        ADD_FAILURE() << "aceitou";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "A versão instalada do Firebird é incompatível com o sistema.\r\nEntre em contato com o "
                     "Suporte Técnico.");
    }
    // Without a local server program the versions cannot match.
    Define("ProgramaServidorFirebird", "/nao/existe/firebird");
    // With no program the local version is empty, so the first check fails before the one that
    // failed above. Only the start of the message is compared.
    try {
        TFuncoesBD::VerificaVersaoFirebird(&banco.Conexao());
        ADD_FAILURE() << "aceitou";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("O Firebird instalado neste computador, é incompatível com o Firebird "
                                              "instalado no servidor!\r",
                                              0),
                  0u);
    }
}

}  // namespace
}  // namespace tv
