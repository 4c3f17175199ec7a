#pragma once
// What the start check tests share: the fake start environment and its
// program name and version.
// Each test file that includes it gets its own copy (anonymous namespace).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/SinalParada.h"
#include "service/host/AmbienteEntradaSistema.h"
#include "service/host/CodigosSaida.h"
#include "service/host/TravaInstancia.h"
#include "service/host/VerificacoesEntrada.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

class AmbienteFalso : public TAmbienteEntrada {
public:
    std::string Nome = "ServicoVandoroTidevault";
    std::string Versao = "3.0.11.33637";
    int FalhasAteRodar = 0;  // failed checks before the server runs; -1: never
    bool Registrado = false;
    bool BancoExiste = true;
    bool LeituraLanca = false;   // the store cannot be read at all
    bool RegistroLanca = false;  // the store raises on the look-up
    bool GravacaoLanca = false;  // ... or on the write
    mode_t ModoDoRegistro = 0600;  // 0: no store file
    bool OutraInstancia = false;   // another process holds the lock
    std::optional<ETravaInstancia> TravaLanca;  // the lock cannot be used: raised when set

    int Verificacoes = 0;
    std::vector<std::chrono::milliseconds> Pausas;
    std::vector<std::string> Gravados;

    std::string NomeExecutavel() override { return Nome; }
    void LeRegistro() override {
        if (LeituraLanca) throw std::runtime_error("registro ilegível");
    }
    std::optional<TModoArquivo> ModoRegistro() override {
        if (ModoDoRegistro == 0) return std::nullopt;
        return TModoArquivo{"/etc/qvx-zavevezodev/registry.json", ModoDoRegistro};
    }
    std::string VersaoFirebird() override { return Versao; }
    bool FirebirdRodando() override {
        ++Verificacoes;
        return FalhasAteRodar >= 0 && Verificacoes > FalhasAteRodar;
    }
    bool Pausa(std::chrono::milliseconds pDuracao) override {
        Pausas.push_back(pDuracao);
        return false;
    }
    bool BancoRegistrado() override {
        if (RegistroLanca) throw std::runtime_error("registro corrompido");
        return Registrado;
    }
    bool ArquivoExiste(const std::string&) override { return BancoExiste; }
    void RegistraBanco(const std::string& pCaminho) override {
        if (GravacaoLanca) throw std::runtime_error("sem permissão de escrita");
        Gravados.push_back(pCaminho);
    }
    bool TomaInstancia() override {
        if (TravaLanca) throw *TravaLanca;
        return !OutraInstancia;
    }
};

const std::string Nome =
    "Nome da aplicação está inválido. O nome da aplicação está diferende de \"ServicoVandoroTidevault\". Defina o "
    "nome corretamente, ou não será possível utilizá-la.\rA aplicação será finalizada.";
const std::string Versao = "Versão do Firebird inválida.\rA aplicação será finalizada.";

}  // namespace
}  // namespace tv
