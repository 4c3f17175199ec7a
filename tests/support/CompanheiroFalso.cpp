/*
 * Runs a copy of a helper program as a child process and follows its attachment through the
 * server's monitoring tables. The constructor waits first for "pronto" in the child's output and
 * then for the attachment to be listed, both within one deadline. Encerra kills the child and
 * waits for the listing to go. vMonitor opens before the child starts and closes after it ends,
 * because both waits on the list query through it.
 */
#include "support/CompanheiroFalso.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/SqlConsulta.h"
#include "support/ProgramasDeTeste.h"

namespace tv::teste {

namespace {

// Real-time bound of the waits for the server's list to change.
constexpr auto LimiteEspera = std::chrono::seconds(30);

}  // namespace

// vPasta is declared before vCaminho, so the folder exists when the path is built from it.
CompanheiroFalso::CompanheiroFalso(const TParametrosConexao& pBanco) : vCaminho(vPasta / "VandoroTidevault") {
    std::filesystem::copy_file(ProgramaDeTeste("anexo_firebird"), vCaminho);
    std::filesystem::permissions(vCaminho, std::filesystem::perms::owner_all);
    vMonitor = std::make_unique<TSQLConnection>(pBanco);
    vMonitor->Open();
    TComando comando;
    comando.Argumentos = {vCaminho, "localhost:" + pBanco.Database};
    // The Firebird client takes its login from these variables, which keeps the password out of
    // the argument list.
    comando.Ambiente = {{"ISC_USER", pBanco.User_Name}, {"ISC_PASSWORD", pBanco.Password}};
    std::string erro;
    vProcesso = TProcessoFilho::Inicia(comando, TProcessoFilho::TSaida::Capturada, &erro);
    if (!vProcesso) throw std::runtime_error("VandoroTidevault não iniciou: " + erro);
    std::string saida;
    char bloco[256];
    const auto limite = std::chrono::steady_clock::now() + LimiteEspera;
    // The word may arrive split, as "pron" and then "to", so the search covers everything gathered
    // so far. A read of 0 bytes only goes round again; a negative one ends the loop.
    while (saida.find("pronto") == std::string::npos && std::chrono::steady_clock::now() < limite) {
        const long lidos = vProcesso->LeSaida(bloco, sizeof bloco, std::chrono::milliseconds(200));
        if (lidos < 0) break;
        saida.append(bloco, static_cast<size_t>(lidos));
    }
    if (saida.find("pronto") == std::string::npos)
        throw std::runtime_error("VandoroTidevault não se conectou: " + saida);
    while (AnexosListados() == 0 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

CompanheiroFalso::~CompanheiroFalso() {
    Encerra();
    if (vMonitor) vMonitor->Close();
}

int CompanheiroFalso::AnexosListados() {
    // A statement of its own each time: the monitoring tables hold still
    // within one transaction.
    TSQLQuery consulta(vMonitor.get());
    consulta.SetSQL("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROCESS = :PROGRAMA");
    // The full path lies in this object's own temporary folder, so a program of the same name run
    // from elsewhere is not counted.
    consulta.ParamByName("PROGRAMA").AsString(vCaminho);
    consulta.Open();
    return consulta.Fields(0).AsInteger();
}

void CompanheiroFalso::Encerra() {
    // Makes a second call harmless, as when the destructor follows an explicit Encerra.
    if (!vProcesso) return;
    ::kill(vProcesso->Pid(), SIGKILL);
    vProcesso->Recolhe();
    vProcesso.reset();
    // A killed client cannot detach itself; the server drops the attachment once it notices the
    // lost connection, hence the polling.
    const auto limite = std::chrono::steady_clock::now() + LimiteEspera;
    while (AnexosListados() > 0 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Records a failure without throwing, which matters because the destructor runs this too.
    EXPECT_EQ(AnexosListados(), 0) << "the server still lists " << vCaminho;
}

}  // namespace tv::teste
