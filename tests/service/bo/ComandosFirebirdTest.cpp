// The Firebird tools' command lines: argument vectors with the login in the
// environment, the service manager for a database of the local server, and
// the logged text without the password.
#include <gtest/gtest.h>

#include <vector>

#include "service/bo/ComandosFirebird.h"

namespace tv {
namespace {

using Args = std::vector<std::string>;

// Compares the commands built for gfix and gbak as plain values: argument vector, environment and
// log text. No tool is started and none of the paths has to exist. The address in the login
// decides whether a database counts as local, and that, with the caller's flag, decides whether
// the server handles the backup file itself or the client streams it. The helper's password holds
// a space and a symbol, so a leak into arguments or log text can be searched for.
TParametrosConexao Login(const std::string& pBanco) {
    TParametrosConexao login;
    login.Database = pBanco;
    login.User_Name = "SYSDBA";
    login.Password = "s3nh@ secreta";
    return login;
}

TEST(ComandosFirebirdTest, DatabasesOfTheLocalServerAreReachedThroughItsServiceManager) {
    // The host is matched whole and in either case, and its spelling and port carry over to the
    // service name: "localhost/3051" gives "localhost/3051:service_mgr". Colons inside the
    // brackets of "[::1]" do not end the host. The URL form is not taken as local even when it
    // names localhost.
    const struct {
        const char* Origem;
        const char* Servico;  // null: another host
        const char* Caminho;
    } casos[] = {
        {"/dados/erp.fdb", "localhost:service_mgr", "/dados/erp.fdb"},
        {"localhost:/dados/erp.fdb", "localhost:service_mgr", "/dados/erp.fdb"},
        {"LocalHost:/dados/erp.fdb", "LocalHost:service_mgr", "/dados/erp.fdb"},
        {"127.0.0.1:/dados/erp.fdb", "127.0.0.1:service_mgr", "/dados/erp.fdb"},
        {"localhost/3051:/dados/erp.fdb", "localhost/3051:service_mgr", "/dados/erp.fdb"},
        {"[::1]:/dados/erp.fdb", "[::1]:service_mgr", "/dados/erp.fdb"},
        {"erp", "localhost:service_mgr", "erp"},  // an alias of the local server
        {"servidor:/dados/erp.fdb", nullptr, nullptr},
        {"10.0.0.5/3050:/dados/erp.fdb", nullptr, nullptr},
        {"localhost.example.com:/dados/erp.fdb", nullptr, nullptr},
        {"inet://localhost//dados/erp.fdb", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& caso : casos) {
        const auto local = BancoNoServidorLocal(caso.Origem);
        ASSERT_EQ(local.has_value(), caso.Servico != nullptr) << caso.Origem;
        // For another host there is no service name or path to compare, and the optional must not
        // be dereferenced.
        if (!local) continue;
        EXPECT_EQ(local->Servico, caso.Servico) << caso.Origem;
        EXPECT_EQ(local->Caminho, caso.Caminho) << caso.Origem;
    }
}

TEST(ComandosFirebirdTest, ToolsGetTheirLoginThroughTheEnvironmentNeverTheCommandLine) {
    // The last argument asks for the work to be done by the server. When it is false, the backup's
    // path is absent from the arguments and "stdout" or "stdin" stands in its place, so the caller
    // must connect the file. A restore takes only the server from the login: "/dados/erp.fdb"
    // appears in neither restore command, and the target is "/tmp/R.FB".
    const struct {
        TComando Comando;
        Args Esperado;
    } casos[] = {
        {ComandoGfix("/usr/bin/gfix", Login("/dados/erp.fdb")),
         {"/usr/bin/gfix", "-mend", "-full", "-ignore", "localhost:/dados/erp.fdb"}},
        {ComandoGbakBackup("/usr/bin/gbak", Login("/dados/erp.fdb"), "/tmp/B.FBK", true),
         {"/usr/bin/gbak", "-b", "-v", "-se", "localhost:service_mgr", "/dados/erp.fdb", "/tmp/B.FBK"}},
        // The server may not write the work folder: the client writes the
        // backup to its output, the file the caller made and hands it.
        {ComandoGbakBackup("/usr/bin/gbak", Login("/dados/erp.fdb"), "/tmp/B.FBK", false),
         {"/usr/bin/gbak", "-b", "-v", "localhost:/dados/erp.fdb", "stdout"}},
        // Another host: the backup must land on this machine.
        {ComandoGbakBackup("/usr/bin/gbak", Login("servidor:/dados/erp.fdb"), "/tmp/B.FBK", true),
         {"/usr/bin/gbak", "-b", "-v", "servidor:/dados/erp.fdb", "stdout"}},
        {ComandoGbakRestore("/usr/bin/gbak", Login("/dados/erp.fdb"), "/tmp/B.FBK", "/tmp/R.FB", true),
         {"/usr/bin/gbak", "-r", "-v", "-FIX_FSS_M", "WIN1252", "-se", "localhost:service_mgr", "/tmp/B.FBK",
          "/tmp/R.FB"}},
        // The client reads the backup from its input, the file the caller holds.
        {ComandoGbakRestore("/usr/bin/gbak", Login("/dados/erp.fdb"), "/tmp/B.FBK", "/tmp/R.FB", false),
         {"/usr/bin/gbak", "-r", "-v", "-FIX_FSS_M", "WIN1252", "stdin", "localhost:/tmp/R.FB"}},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(caso.Comando.Argumentos, caso.Esperado);
        // Only the part before the space is searched for, so a password split into two arguments
        // would be found too.
        for (const auto& argumento : caso.Comando.Argumentos) EXPECT_EQ(argumento.find("s3nh@"), std::string::npos);
        const std::vector<std::pair<std::string, std::string>> ambiente = {{"ISC_USER", "SYSDBA"},
                                                                           {"ISC_PASSWORD", "s3nh@ secreta"}};
        // The comparison covers order as well, user first and then password.
        EXPECT_EQ(caso.Comando.Ambiente, ambiente);
        const std::string texto = TextoComando(caso.Comando);
        EXPECT_EQ(texto.find("s3nh@"), std::string::npos) << texto;
        EXPECT_NE(texto.find("ISC_PASSWORD=********"), std::string::npos) << texto;
    }
    // In the logged text the program, paths and other values are quoted while the switches stay
    // bare.
    EXPECT_EQ(TextoComando(ComandoGbakBackup("/usr/bin/gbak", Login("/d/e.fdb"), "/t/B.FBK", true)),
              "ISC_USER=SYSDBA ISC_PASSWORD=******** \"/usr/bin/gbak\" -b -v -se \"localhost:service_mgr\" "
              "\"/d/e.fdb\" \"/t/B.FBK\"");
    EXPECT_EQ(TextoComando(ComandoGbakBackup("/usr/bin/gbak", Login("/d/e.fdb"), "/t/B.FBK", false)),
              "ISC_USER=SYSDBA ISC_PASSWORD=******** \"/usr/bin/gbak\" -b -v \"localhost:/d/e.fdb\" \"stdout\"");
    // The mode is read back from the finished command alone, so it has to hold for backup and
    // restore in both forms.
    for (const bool peloServidor : {true, false}) {
        EXPECT_EQ(GbakPeloServidor(ComandoGbakBackup("/usr/bin/gbak", Login("/d/e.fdb"), "/t/B.FBK", peloServidor)),
                  peloServidor);
        EXPECT_EQ(GbakPeloServidor(
                      ComandoGbakRestore("/usr/bin/gbak", Login("/d/e.fdb"), "/t/B.FBK", "/t/R.FB", peloServidor)),
                  peloServidor);
    }
    // The flag asks for the server, but a database on another host is streamed through the client
    // anyway, and the answer follows the command that was built, not the request.
    EXPECT_FALSE(GbakPeloServidor(ComandoGbakBackup("/usr/bin/gbak", Login("servidor:/d/e.fdb"), "/t/B.FBK", true)));
}

}  // namespace
}  // namespace tv
