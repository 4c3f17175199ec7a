#pragma once
// Tasks of the service host for tests of the start-time update on a real
// service database: the check and the update as the running system does
// them (TarefasSistema.h, on the shared connection), the rest played as in
// TarefasFalsas. Each update's outcome is handed to AposAtualizacao, on the
// thread that runs the start.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "service/host/TarefasFalsas.h"
#include "service/host/TarefasSistema.h"

namespace tv::teste {

// The class the host logs under.
inline const std::string ClasseDoServico = "TVandoroTidevaultService";

class TarefasDoAtualizador : public TarefasFalsas {
public:
    // pEsperaBloqueio: how long the update waits for a lock.
    explicit TarefasDoAtualizador(std::chrono::seconds pEsperaBloqueio = EsperaBloqueioAtualizacao)
        : vSistema(pEsperaBloqueio) {}

    std::function<void(const std::optional<std::string>&)> AposAtualizacao;

    bool BancoDesatualizado(const TSinalParada& pParada) override { return vSistema.BancoDesatualizado(pParada); }
    std::optional<std::string> AtualizaBanco(const TSinalParada& pParada) override {
        ++Atualizacoes;
        const auto erros = vSistema.AtualizaBanco(pParada);
        if (AposAtualizacao) AposAtualizacao(erros);
        return erros;
    }

private:
    TTarefasSistema vSistema;
};

}  // namespace tv::teste
