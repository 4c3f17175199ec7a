#pragma once
// The ground of the backup steps' tests: the cloud rules' ground (service
// database, company known to the fake cloud, registry store, clock) plus an
// ERP database on the local server with rows in two tables, a plan of the
// company backing it up with the test login, a work folder the server can
// reach (made by the steps themselves in a folder of the service's), the
// archive key, and the gbak path pointed at the real gbak (or at the fake
// one beside the test binaries).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/model/BackupExecucao.h"
#include "data/model/RestoreExecucao.h"
#include "service/bo/ApoioNuvem.h"
#include "support/BancoTeste.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

// Rows the ERP database holds in CLIENTES and in MOVIMENTOS.
inline constexpr int LinhasClientes = 700;
inline constexpr int LinhasMovimentos = 1300;

// The rows of CLIENTES and MOVIMENTOS of the database at pCaminho.
std::pair<int, int> ContaLinhasErp(const std::string& pCaminho);

// The runs the fake gbak (or gfix) recorded in pRegistro: each one's
// arguments and its ISC_USER / ISC_PASSWORD.
struct Chamada {
    std::vector<std::string> Argumentos;
    std::string Usuario, Senha;
};
std::vector<Chamada> Chamadas(const std::string& pRegistro);

// An activity row as the tests compare it.
struct AtividadeLida {
    std::string Acao;
    int32_t Tipo;
    std::string Texto;
};

class PassosBackup : public RegrasNuvem {
protected:
    PassosBackup();

    // The gbak path setting (CAMINHOGBAK); the session reads it anew.
    void UsaGbak(const std::string& pCaminho);
    void UsaGbakFalso();
    // A run of pPlano (the fixture's plan when 0) stored in the backup stage,
    // started at the clock's now, its NomeBackup and NomeArquivo (".zip")
    // named from its work identifier.
    std::unique_ptr<TExecucaoBackup> NovaExecucao(int32_t pPlano = 0);
    // The plan's activity rows, oldest first.
    std::vector<AtividadeLida> Atividades(int32_t pPlano = 0);

    BancoTeste erp;
    PastaTemporaria pastaServidor;  // reachable by the server (mode 0777): the ERP database and other files
    // The work folder's parent: the service's, mode 0755, in the shared
    // sticky temporary folder, as an installation's folder is.
    PastaTemporaria pastaTrabalho;
    std::string tmp;  // the work folder, with "/" (made by the first step)
    int32_t planoErp = 0;
};

}  // namespace tv::teste
