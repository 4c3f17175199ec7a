// The service host under a fake clock: the orderly stop, a tick that does
// not end holding the stop no longer than the limit, and the bound of the
// cloud log.
#include <gtest/gtest.h>

#include "service/host/ApoioServicoPrincipal.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/DateTime.h"
#include "platform/SinalParada.h"
#include "platform/Texto.h"
#include "service/host/CodigosSaida.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasFalsas.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

TEST_F(ServicoPrincipalTest, TheStopEndsTheProcessesStopsTheWorkersAndWritesTheLastLine) {
    EscreveIni("10/05/2024");
    TVandoroTidevaultService servico(tarefas, pasta.Caminho());
    ASSERT_TRUE(servico.ServiceStart().Prossegue);
    teste::CapturaLog log;

    servico.ServiceStop();
    servico.ServiceStop();

    // The children are ended on a thread of the stop's own.
    auto parada = tarefas.ParadaAte(2);
    std::sort(parada.begin(), parada.end());
    EXPECT_EQ(parada, (std::vector<std::string>{"processos", "trabalhadores 20000"}));
    const std::vector<LinhaLog> esperadas{{"DEBUG", Classe, "O serviço Vandoro Tide Vault foi parado."}};
    EXPECT_EQ(log.Linhas(Classe), esperadas);
}

TEST_F(ServicoPrincipalTest, ATickThatDoesNotEndHoldsTheStopNoLongerThanTheLimit) {
    EscreveIni("10/05/2024");
    TSinalParada libera;
    class TarefasPresas : public TarefasFalsas {
    public:
        explicit TarefasPresas(const TSinalParada& pLibera) : vLibera(pLibera) {}
        void VerificaFilaTransferencia() override {
            // A connection that never answers, in real time.
            RelogioDoSistema().Aguarda(std::chrono::hours(1), &vLibera);
            TarefasFalsas::VerificaFilaTransferencia();
        }

    private:
        const TSinalParada& vLibera;
    } presas(libera);
    presas.TrabalhadoresParam = false;
    TVandoroTidevaultService servico(presas, pasta.Caminho());
    const TInstante inicio = relogio->Continuo();
    ASSERT_TRUE(servico.ServiceStart().Prossegue);
    AvancaAte(*relogio, inicio + 5s);
    teste::CapturaLog log;

    std::thread parada([&] { servico.ServiceStop(); });
    // The stop waits on the process clock for the tick; once it does, move
    // the clock past the bound.
    const TInstante limite = relogio->Continuo() + 10s;
    for (auto fim = std::chrono::steady_clock::now() + 10s;
         relogio->ProximoDespertar() != limite && std::chrono::steady_clock::now() < fim;)
        std::this_thread::yield();
    relogio->AvancaSegundos(10);
    parada.join();
    libera.Para();
    presas.Registros(3);

    const std::vector<LinhaLog> esperadas{
        {"ALERTA", Classe, "Há backups ou transferências que não terminaram no tempo de parada do serviço."},
        {"ALERTA", Classe, "Há verificações de fila que não terminaram no tempo de parada do serviço."},
        {"DEBUG", Classe, "O serviço Vandoro Tide Vault foi parado."}};
    EXPECT_EQ(log.Linhas(Classe), esperadas);
}

TEST_F(ServicoPrincipalTest, TheCloudLogTakesAtMost5000Characters) {
    EscreveIni("10/05/2024");
    tarefas.Desatualizado = true;
    std::string longo;
    for (int i = 0; i < 6000; ++i) longo += "ç";
    tarefas.ErrosAtualizacao = longo;
    TVandoroTidevaultService servico(tarefas, pasta.Caminho());
    TSinalParada parada;  // ends the start in its wait to try the update again
    parada.Para();

    EXPECT_FALSE(servico.ServiceStart(&parada).Prossegue);

    ASSERT_EQ(tarefas.LogsNuvem.size(), 1u);
    const std::string& enviado = tarefas.LogsNuvem[0].second;
    EXPECT_EQ(Utf8ParaUtf32(enviado).size(), 5000u);
    EXPECT_EQ(enviado, (Observacao + longo).substr(0, Observacao.size() + 2 * (5000 - Utf8ParaUtf32(Observacao).size())));
}

}  // namespace
}  // namespace tv
