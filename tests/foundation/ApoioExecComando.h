#pragma once
// What the process runner tests share: the fixture, a child command of the
// test helper program and a file check.
// Each test file that includes it gets its own copy (anonymous namespace).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "support/PadraoSaida.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::AguardaFimDoProcesso;
using teste::PastaTemporaria;

TComando Filho(std::vector<std::string> pArgumentos) {
    TComando comando;
    comando.Argumentos.push_back(teste::ProgramaDeTeste("filho_teste"));
    comando.Argumentos.insert(comando.Argumentos.end(), pArgumentos.begin(), pArgumentos.end());
    return comando;
}

bool ExisteArquivo(const std::string& pCaminho) {
    struct stat estado {};
    return ::stat(pCaminho.c_str(), &estado) == 0;
}

class ExecComandoTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(TFuncoes::get()->InfoProcessos_ExecComando().empty()); }

    // Runs the command on a thread of its own and returns once the child
    // has written pSinal; how the run ended comes through the future.
    std::future<TResultadoExecucao> IniciaEmOutraThread(const TComando& pComando, const std::string& pSinal,
                                                        TControleExecucao pControle = {}) {
        auto pronto = std::make_shared<std::promise<void>>();
        auto futuro = pronto->get_future();
        auto texto = std::make_shared<std::string>();
        auto resultado = std::async(std::launch::async, [=, this] {
            TResultadoExecucao fim;
            TFuncoes::get()->ExecComandoECapturaSaida(
                pComando,
                [=, this](const std::string& pTexto) {
                    const bool antes = texto->find(pSinal) != std::string::npos;
                    *texto += pTexto;
                    if (!antes && texto->find(pSinal) != std::string::npos) {
                        saida = *texto;
                        pronto->set_value();
                        if (aoSinalizar) aoSinalizar();
                    }
                },
                {}, pControle, &fim);
            return fim;
        });
        EXPECT_EQ(futuro.wait_for(10s), std::future_status::ready);
        return resultado;
    }
    // The run's result, once it ended; a run still going after 10 s is
    // ended by the stop, and the test fails.
    static TResultadoExecucao Resultado(std::future<TResultadoExecucao>& pExecucao) {
        if (pExecucao.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "a execução não terminou";
            TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
        }
        return pExecucao.get();
    }

    PastaTemporaria pasta;
    std::string saida;
    std::function<void()> aoSinalizar;
};

}  // namespace
}  // namespace tv
