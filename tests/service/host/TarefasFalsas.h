#pragma once
// Tasks of the service host played by a test: each tick and the report are
// recorded with the steady moment they ran at, and every start-time answer
// and stop step can be set.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Relogio.h"
#include "service/host/TarefasServico.h"

namespace tv::teste {

class TarefasFalsas : public TTarefasServico {
public:
    struct Registro {
        std::string Nome;
        TInstante Momento;
        bool operator<(const Registro& o) const {
            return Momento != o.Momento ? Momento < o.Momento : Nome < o.Nome;
        }
    };

    // Answers at the start.
    bool Rodando = true;
    bool Desatualizado = false;
    bool VerificacaoLanca = false;
    std::optional<std::string> ErrosAtualizacao;
    std::string AtualizacaoLanca;  // raised when not empty
    std::string LogNuvemLanca;     // raised when not empty
    bool LogNuvemParado = false;   // the record is cut short by the stop (EParada raised)
    std::string Endereco = "https://nuvem.exemplo/qvxcloud";  // the cloud address
    bool EnderecoLanca = false;
    // The report takes this long on the process clock; it raises when told.
    std::chrono::milliseconds DuracaoRelatorio{0};
    std::string RelatorioLanca;
    // The workers' answer to the stop.
    bool TrabalhadoresParam = true;

    // What happened.
    int Atualizacoes = 0;
    std::vector<std::pair<std::string, std::string>> LogsNuvem;

    bool FirebirdRodando() override { return Rodando; }
    bool BancoDesatualizado(const TSinalParada&) override {
        if (VerificacaoLanca) throw std::runtime_error("conexão recusada");
        return Desatualizado;
    }
    std::optional<std::string> AtualizaBanco(const TSinalParada&) override {
        ++Atualizacoes;
        if (!AtualizacaoLanca.empty()) throw std::runtime_error(AtualizacaoLanca);
        return ErrosAtualizacao;
    }
    std::string EnderecoNuvem() override {
        if (EnderecoLanca) throw std::runtime_error("configuração ilegível");
        return Endereco;
    }
    void RegistraLogNuvem(const std::string& pIdUnico, const std::string& pObservacao,
                          const TSinalParada&) override {
        LogsNuvem.emplace_back(pIdUnico, pObservacao);
        if (LogNuvemParado) throw EParada("Chamada ao QVX Cloud interrompida pela parada do serviço.");
        if (!LogNuvemLanca.empty()) throw std::runtime_error(LogNuvemLanca);
    }
    void AtualizaStatusBackup() override { Anota("status"); }
    void VerificaFilaBackup() override { Anota("backup"); }
    void VerificaFilaTransferencia() override { Anota("transferencia"); }
    void AtualizaBackupsCadastrados(const TSinalParada&) override {
        Anota("relatorio");
        RelogioAtual()->Dorme(DuracaoRelatorio);
        if (!RelatorioLanca.empty()) throw std::runtime_error(RelatorioLanca);
    }
    void FinalizaProcessosFilhos() override { AnotaParada("processos"); }
    bool ParaTrabalhadores(std::chrono::milliseconds pLimite) override {
        AnotaParada("trabalhadores " + std::to_string(pLimite.count()));
        return TrabalhadoresParam;
    }

    // Waits (real time, at most 10 s) until pQuantos stop steps were made.
    std::vector<std::string> ParadaAte(size_t pQuantos) {
        std::unique_lock<std::mutex> guarda(vTrava);
        vMudou.wait_for(guarda, std::chrono::seconds(10), [&] { return vParada.size() >= pQuantos; });
        return vParada;
    }

    // Waits (real time, at most pEspera) until pQuantos records were made; the
    // records sorted by moment, then name. A caller that expects no more
    // records passes a short pEspera: the whole wait is spent when it is right.
    std::vector<Registro> Registros(size_t pQuantos,
                                    std::chrono::milliseconds pEspera = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> guarda(vTrava);
        vMudou.wait_for(guarda, pEspera, [&] { return vRegistros.size() >= pQuantos; });
        auto registros = vRegistros;
        std::sort(registros.begin(), registros.end());
        return registros;
    }

private:
    void AnotaParada(const std::string& pPasso) {
        std::lock_guard<std::mutex> guarda(vTrava);
        vParada.push_back(pPasso);
        vMudou.notify_all();
    }
    void Anota(const std::string& pNome) {
        const TInstante agora = RelogioAtual()->Continuo();
        std::lock_guard<std::mutex> guarda(vTrava);
        vRegistros.push_back({pNome, agora});
        vMudou.notify_all();
    }

    std::mutex vTrava;
    std::condition_variable vMudou;
    std::vector<Registro> vRegistros;  // guarded by vTrava
    std::vector<std::string> vParada;  // guarded by vTrava
};

}  // namespace tv::teste
