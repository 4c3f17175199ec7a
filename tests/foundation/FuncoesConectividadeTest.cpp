/*
 * Checks the connectivity functions of TFuncoes against answers made on the spot, almost all from
 * an HTTP server on the loopback address. Two tests build that server, ask it for URLs and compare
 * the outcome with a table of address and expected result. The server runs on its own thread from
 * its constructor to its destructor, so it must outlive the calls that use its URLs. The last test
 * needs no server: a child process isolates itself from the network and reports through its exit
 * code.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/PortaFechada.h"
#include "foundation/Funcoes.h"

namespace tv {
namespace {

using teste::PortaFechada;

// An HTTP server on 127.0.0.1 with one path per answer, and a path that
// keeps its answer back until the server is stopped.
class ServidorDeTeste {
public:
    ServidorDeTeste() {
        vServidor.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        vServidor.Get("/trezentos", [](const httplib::Request&, httplib::Response& r) { r.status = 300; });
        vServidor.Get("/redireciona", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/ok"); });
        vServidor.Get("/nao", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
        vServidor.Get("/erro", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
        vServidor.Get("/agente", [](const httplib::Request& q, httplib::Response& r) {
            r.status = q.get_header_value("User-Agent") == "InetURL:/1.0" ? 200 : 400;
        });
        // Holds the worker thread that serves the request. The predicate reads vParar under
        // vTrava, so a stop that came before the wait is still seen.
        vServidor.Get("/lento", [this](const httplib::Request&, httplib::Response& r) {
            std::unique_lock<std::mutex> trava(vTrava);
            vParado.wait(trava, [this] { return vParar; });
            r.set_content("tarde", "text/plain");
        });
        // The port is taken before the thread starts, so Url can read vPorta without a lock.
        vPorta = vServidor.bind_to_any_port("127.0.0.1");
        vThread = std::thread([this] { vServidor.listen_after_bind(); });
    }
    ~ServidorDeTeste() {
        {
            // The flag changes under the lock, so a handler between its check and its wait cannot
            // miss the notification. Held handlers are freed before the join, because the
            // listening thread ends only after its workers do.
            std::lock_guard<std::mutex> trava(vTrava);
            vParar = true;
        }
        vParado.notify_all();
        vServidor.stop();
        vThread.join();
    }
    std::string Url(const std::string& pCaminho) const {
        return "http://127.0.0.1:" + std::to_string(vPorta) + pCaminho;
    }

private:
    httplib::Server vServidor;
    int vPorta = 0;
    std::thread vThread;
    std::mutex vTrava;
    std::condition_variable vParado;
    bool vParar = false;
};

// The redirect counts as true through the 200 of /ok, and /agente answers 200 only to the exact
// User-Agent "InetURL:/1.0".
TEST(FuncoesConectividadeTest, VerificaConectividadeIsTrueForStatus200Or300Only) {
    ServidorDeTeste servidor;
    const std::vector<std::pair<std::string, bool>> casos = {
        {servidor.Url("/ok"), true},
        {servidor.Url("/trezentos"), true},
        {servidor.Url("/redireciona"), true},
        {servidor.Url("/agente"), true},
        {servidor.Url("/nao"), false},
        {servidor.Url("/erro"), false},
        {"http://127.0.0.1:" + std::to_string(PortaFechada()) + "/", false},
        {"file:///etc/hostname", false},
        {"", false},
    };
    for (const auto& [url, esperado] : casos) EXPECT_EQ(TFuncoes::VerificaConectividade(url), esperado) << url;
}

TEST(FuncoesConectividadeTest, VerificaConexaoInternetFetchesTheConfiguredAddress) {
    ServidorDeTeste servidor;
    TFuncoes* funcoes = TFuncoes::get();
    // The address lives in the shared TFuncoes object, so it is kept here and put back at the end
    // for later tests.
    const std::string anterior = funcoes->EnderecoTesteInternet();
    EXPECT_EQ(anterior, "https://www.google.com/");
    const std::vector<std::pair<std::string, bool>> casos = {
        {servidor.Url("/ok"), true},
        {servidor.Url("/trezentos"), true},
        {servidor.Url("/nao"), false},
        {servidor.Url("/erro"), false},
        {"http://127.0.0.1:" + std::to_string(PortaFechada()) + "/", false},
        // Answers only when the server stops: the 3 s read time-out ends it first.
        {servidor.Url("/lento"), false},
    };
    for (const auto& [url, esperado] : casos) {
        funcoes->SetEnderecoTesteInternet(url);
        EXPECT_EQ(funcoes->VerificaConexaoInternet(), esperado) << url;
    }
    funcoes->SetEnderecoTesteInternet(anterior);
}

TEST(FuncoesConectividadeTest, NoNetworkIsConfiguredWhereOnlyTheLoopbackExists) {
    // A child process in a network namespace of its own, which holds nothing
    // but a loopback interface.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // The child has a single thread, which unshare requires for a new user namespace. Code 2
        // is reserved for a refused unshare, and _exit leaves without running the exit handlers
        // inherited from the test program.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(2);
        ::_exit(TFuncoes::VerificaRedeConfigurada() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    // A child killed by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "sem namespaces de rede";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tv
