#pragma once
// What an installation of the service needs before it can back anything up,
// written the way the companion desktop program writes it on Windows: the
// service database (made through the local server and brought to the
// program's version) registered for the module with its login, the local
// company with its cloud account, a backup plan of an ERP database with its
// schedule, the cloud address, and the INI file that ends the first-run
// state. scripts/run-service.sh prepares its demonstration with it (through
// tidevault-configura), an operator points the service at a real ERP
// database and cloud with the same tool, and the end-to-end tests build
// their installations with it.
//
// Passwords arrive in clear and are stored the way the service reads them:
// scrambled (TCriptografia) in the registry store and the service database.
// None is ever printed or logged.
//
// Errors raise std::exception with the reason. Single-threaded, for tools and
// tests; the service database connection is the caller's.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/EnumBackup.h"
#include "platform/DateTime.h"
#include "platform/SqlConexao.h"

namespace tv::configuracao {

// Creates the database of pLogin through the local server when its file is
// missing (a path without host goes to localhost); true when it made it.
bool CriaBancoSeAusente(const TParametrosConexao& pLogin);

// Brings the service database to the program's version; raises with the
// updater's error texts when a step failed.
void AtualizaEsquema(TSQLConnection& pConexao);

// Registers pLogin as the module's service database in the registry store
// pArquivoRegistro (empty: TIDEVAULT_REGISTRY_FILE, else the system's), user
// and password scrambled as the service reads them.
void RegistraBancoServico(const TParametrosConexao& pLogin, const std::string& pArquivoRegistro = "");

struct TContaNuvem {
    std::string Url;  // the cloud address (URLQVXCLOUD)
    std::string Cnpj;         // as CnpjOuCpf gives it (ValoresConfiguracao.h)
    std::string NomeEmpresa;  // empty: kept (a new company: "Empresa <CNPJ>")
    int32_t CodigoQVX = 1;    // of a new company; an existing one keeps its own
    std::string Usuario;
    std::string Senha;  // clear
};

// The local company of pConta.Cnpj with its cloud account (added, or updated
// when a company of that number is there, also one stored with its CNPJ
// punctuated or in lower case, which is then stored as given) and the cloud
// address; the company's id. An existing company keeps its name when none is
// given, its cloud code and the data the cloud sent.
int32_t GravaEmpresa(TSQLConnection& pConexao, const TContaNuvem& pConta);

// Sets a CONFIGURACOES value (the row is added when missing).
void GravaConfiguracao(TSQLConnection& pConexao, const std::string& pNome, const std::string& pValor);

struct TPlanoConfigurado {
    std::string Descricao;  // its first 100 characters are stored
    std::string UniqueID;   // of a new plan; empty: a random UUID
    TParametrosConexao Origem;  // the ERP database and its login (clear)
    bool VerificaDados = false;
    bool RealizaRestore = true;
    bool Criptografar = true;
    bool NovaTentativa = true;
    int32_t Tentativas = 2;
    int32_t TempoTentativas = 0;
    TQuantidadeBackups Manter = TQuantidadeBackups::qb5;
    // Daily times "HH:NN", each on every weekday.
    std::vector<std::string> Horarios;
};

struct TPlanoGravado {
    int32_t ID = 0;
    std::string UniqueID;
    // The unique id the plan had when it was replaced (see GravaPlano).
    std::string UniqueIDSubstituido;
};

// The plan of pPlano.Origem.Database for the company:
//   - a new one is added, active, sent to the cloud destination, with every
//     field of pPlano;
//   - an existing one (of that origin) gets the company, the ERP login and
//     the schedule, and keeps every other field (description, active flag,
//     options, retries, keep-count, destinations) and its unique id, unless
//     that id cannot name a run's work files or another plan has it: then
//     it gets a random UUID, and the old id is in UniqueIDSubstituido.
// Its schedule is replaced by the times of pPlano.
TPlanoGravado GravaPlano(TSQLConnection& pConexao, int32_t pEmpresa, const TPlanoConfigurado& pPlano);

// Daily times every pMinutos minutes, the first the minute pPrimeiro falls
// in, round the whole day (so the schedule holds every day from then on).
std::vector<std::string> HorariosACada(TDateTime pPrimeiro, int32_t pMinutos);

// A small ERP database at pLogin's path, when its file is missing
// (PreencheErpExemplo); true when it made it.
bool CriaErpExemplo(const TParametrosConexao& pLogin, int32_t pLinhas);
// The sample ERP's tables in an empty database: CLIENTES with pLinhas rows,
// and the PARADIV table the service writes its status into.
void PreencheErpExemplo(TSQLConnection& pConexao, int32_t pLinhas);

// Rows of each user table of the database, "TABELA=n" sorted by table (the
// check that a restored copy holds what its source held).
std::vector<std::string> ContaLinhas(TSQLConnection& pConexao);

// The INI file in the program's folder, when it is missing (an empty
// [SISTEMA] section); true when it wrote it.
bool EscreveIniSeAusente(const std::string& pPastaPrograma);

}  // namespace tv::configuracao
