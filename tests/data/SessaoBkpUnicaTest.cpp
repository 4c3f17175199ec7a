// The session is one per process.
#include "data/SessaoBkp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <functional>
#include <thread>

#include "data/bo/UsuarioBO.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/DadosServico.h"

namespace tv {
namespace {

// Eight threads ask for the session at once and must all get the same address. Each writes only
// its own slot of a vector sized beforehand, so no lock is needed, and the slots are read after
// the joins.
TEST(SessaoBkpUnicaTest, OneSessionPerProcess) {
    std::vector<TSessaoBkp*> vistas(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < vistas.size(); ++i) threads.emplace_back([&, i] { vistas[i] = &TSessaoBkp::get(); });
    for (auto& t : threads) t.join();
    for (TSessaoBkp* s : vistas) EXPECT_EQ(s, vistas[0]);
}

}  // namespace
}  // namespace tv
