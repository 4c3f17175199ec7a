#pragma once
// Tasks of the service host for tests on a real service database and the
// fake cloud: the start-time answers, the ticks and the workers' stop are
// played as in TarefasFalsas (and recorded there), while the cloud log, the
// daily plan report and the end of the children are done as the running
// system does them (TarefasSistema.h). The first updates can be made to
// fail, and the end of the report is recorded.
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>

#include "service/host/TarefasFalsas.h"
#include "service/host/TarefasSistema.h"

namespace tv::teste {

class TarefasComBanco : public TarefasFalsas {
public:
    // The first this many updates raise.
    int FalhasAtualizacao = 0;
    // The report ended (or raised).
    std::atomic<bool> RelatorioTerminou{false};

    std::optional<std::string> AtualizaBanco(const TSinalParada& pParada) override {
        if (Atualizacoes < FalhasAtualizacao) {
            ++Atualizacoes;
            throw std::runtime_error("conexão perdida");
        }
        return TarefasFalsas::AtualizaBanco(pParada);
    }
    void RegistraLogNuvem(const std::string& pIdUnico, const std::string& pObservacao,
                          const TSinalParada& pParada) override {
        TarefasFalsas::RegistraLogNuvem(pIdUnico, pObservacao, pParada);
        vSistema.RegistraLogNuvem(pIdUnico, pObservacao, pParada);
    }
    void AtualizaBackupsCadastrados(const TSinalParada& pParada) override {
        struct Fim {
            std::atomic<bool>& Terminou;
            ~Fim() { Terminou = true; }
        } fim{RelatorioTerminou};
        TarefasFalsas::AtualizaBackupsCadastrados(pParada);
        vSistema.AtualizaBackupsCadastrados(pParada);
    }
    void FinalizaProcessosFilhos() override {
        TarefasFalsas::FinalizaProcessosFilhos();
        vSistema.FinalizaProcessosFilhos();
    }

private:
    TTarefasSistema vSistema;
};

}  // namespace tv::teste
