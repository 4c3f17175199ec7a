#pragma once
// One installation of the service for an end-to-end test, as an operator's
// machine holds it, in a folder of its own that the Firebird server's user
// can reach:
//   - the copy of the program built for these tests (its knobs:
//     tests/e2e/AjustesProgramaTeste.cpp), with log/, Banco/, TMP/ and the
//     INI file beside it;
//   - its own settings store (registry.json: the installation defaults, a
//     random archive key and the service database registered with the test
//     login), handed to the program through TIDEVAULT_REGISTRY_FILE;
//   - a service database at the program's version (a copy of the test model)
//     or an empty one that the program's start must bring there;
//   - a small ERP database with rows, and a plan of it for the company, sent
//     to a fake cloud service of its own (company, account and storage plan
//     there, two earlier copies already stored and registered);
//   - the program run as a real child process (fork and exec, optionally
//     under a file-size limit), its output in a file of the folder.
// The plan and settings rows are written with tools/configuracao, the same
// code the demonstration set-up of scripts/run-service.sh runs.
//
// Installations share nothing but the Firebird server, so a test may run
// several side by side, each on a thread of its own; build them on the test's
// main thread (the service database's model is made there).
//
// The release stops the program when it still runs (SIGKILL), ends every
// process that carries this installation's mark in its environment (a gbak
// left behind by a killed service), and drops both databases.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "configuracao/ConfiguracaoInstalacao.h"
#include "fakes/ServidorNuvemFalso.h"
#include "platform/SqlConexao.h"
#include "support/BancoServico.h"
#include "support/BancoTeste.h"
#include "support/PastaTemporaria.h"

namespace tv::teste::e2e {

// A row of BACKUPS_EXECUCAO as the checks read it.
struct Execucao {
    int32_t Id = 0;
    int32_t Status = 0;
    int32_t StatusTransf = 0;
    int32_t Tentativa = 0;
    std::string HoraTentativa;
    std::string NomeArquivo;
    std::string Md5;
    std::string Observacao;
};

// Ordinals of the statuses as stored.
inline constexpr int32_t StatusAdicionado = 1, StatusBackup = 2, StatusErro = 6, StatusConcluido = 7,
                         StatusFilaTransferencia = 8;

struct OpcoesInstalacao {
    // An empty service database, which the program's start brings to its version.
    bool BancoServicoVazio = false;
    int32_t LinhasErp = 500;
    // Changes to the plan before it is written (the schedule is set by Agenda).
    std::function<void(configuracao::TPlanoConfigurado&)> AjustaPlano;
};

class InstalacaoServico {
public:
    explicit InstalacaoServico(OpcoesInstalacao pOpcoes = {});
    ~InstalacaoServico();
    InstalacaoServico(const InstalacaoServico&) = delete;
    InstalacaoServico& operator=(const InstalacaoServico&) = delete;

    // The folder, with a trailing "/".
    const std::string& Pasta() const { return vPasta.Caminho(); }
    const std::string& Programa() const { return vPrograma; }
    const std::string& ArquivoRegistro() const { return vRegistro; }
    ServidorNuvemFalso& Nuvem() { return *vNuvem; }
    const std::string& Cnpj() const { return vCnpj; }
    int32_t Plano() const { return vPlano; }
    // The installation's archive key, 16 bytes.
    const std::vector<uint8_t>& ChaveArquivo() const { return vChaveArquivo; }

    // A connection of the test's own to the service database / the ERP
    // database.
    std::unique_ptr<TSQLConnection> ConexaoServico() const;
    std::unique_ptr<TSQLConnection> ConexaoErp() const;
    const std::string& CaminhoErp() const { return vErp.Caminho(); }
    // Rows of each ERP table as the installation was made.
    const std::vector<std::string>& LinhasErpOriginais() const { return vLinhasErp; }

    // A CONFIGURACOES value.
    void Configura(const std::string& pNome, const std::string& pValor);
    // The plan runs once, at the current minute: when that minute ends too
    // soon for the program's first schedule tick (5 s after its start, plus
    // its start), waits for the next one first. Call right before Inicia.
    void AgendaParaEsteMinuto();

    // Starts the program with this installation's settings store and mark,
    // the variables given on top of the test's environment, and, when
    // given, a file-size limit (SIGXFSZ ignored, so a write past it fails
    // with EFBIG as on a full disk).
    void Inicia(const std::vector<std::pair<std::string, std::string>>& pAmbiente = {},
                std::optional<rlim_t> pLimiteArquivo = std::nullopt);
    pid_t Pid() const { return vPid; }
    // The variables Inicia hands the program (its settings store and this
    // installation's mark), for a start of the program made some other way.
    std::vector<std::pair<std::string, std::string>> AmbientePrograma() const;
    bool Rodando();
    void Sinaliza(int pSinal);
    // Waits for the program's end; its exit code (-signal when a signal
    // ended it), none when it still runs after pLimite.
    std::optional<int> AguardaFim(std::chrono::milliseconds pLimite);

    // Every log file of the program, in day order, line ends kept.
    std::string Log() const;
    // The log's lines (CR LF cut; a CR or LF inside a text is in the file as
    // "\r" / "\n").
    std::vector<std::string> LinhasLog() const;
    // Waits until the log holds pTrecho; false after pLimite, or as soon as
    // the program ended without writing it.
    bool AguardaNoLog(const std::string& pTrecho, std::chrono::milliseconds pLimite);
    // What the program wrote to its standard output and error.
    std::string Saida() const;

    std::vector<Execucao> Execucoes() const;
    // Waits until pCondicao holds for the runs, looking every pPasso; false
    // after pLimite.
    bool AguardaExecucoes(const std::function<bool(const std::vector<Execucao>&)>& pCondicao,
                          std::chrono::milliseconds pLimite,
                          std::chrono::milliseconds pPasso = std::chrono::milliseconds(100)) const;
    // Activity rows of the plan, "ACAO|OBSERVACAO" in id order.
    std::vector<std::string> Atividades() const;

    // Turns the notices on (success and notifications) through the SMTP
    // server on 127.0.0.1:pPorta (STARTTLS trusting pArquivoCA when given,
    // else plain), with one notice recipient.
    void ConfiguraEmail(int pPorta, const std::string& pUsuario, const std::string& pSenha,
                        const std::string& pArquivoCA, const std::string& pDestinatario);

    // The stored file of a backup registered as pNome: that name, or the name
    // without its extension (a join's result); "" when neither is stored.
    std::string ArquivoNaNuvem(const std::string& pNome) const;
    // Restores the archive pNome the cloud holds (decrypted, unzipped, then
    // gbak -c through the local server into a scratch database) and answers
    // the rows of each of its tables (configuracao::ContaLinhas).
    std::vector<std::string> RestauraDaNuvem(const std::string& pNome) const;

    // Processes that carry this installation's mark (the program and what it
    // started), by pid.
    std::vector<pid_t> ProcessosMarcados() const;

    // The checks that end every fault: the ERP database readable with the
    // rows it had; every run in a final status (concluded, failed) or waiting
    // for another attempt, each with activity rows; every backup registered
    // at the cloud stored there whole (MD5 as registered, decrypts and
    // unzips to a backup file); the copies stored before the test still
    // there. Reported through GoogleTest.
    void VerificaNadaPerdido() const;

private:
    void EncerraProcessosMarcados();

    OpcoesInstalacao vOpcoes;
    PastaTemporaria vPasta;
    std::string vPrograma;
    std::string vRegistro;
    std::string vMarca;
    std::vector<uint8_t> vChaveArquivo;
    std::unique_ptr<BancoDescartavel> vBancoServico;
    BancoTeste vErp;
    std::vector<std::string> vLinhasErp;
    std::unique_ptr<ServidorNuvemFalso> vNuvem;
    std::string vCnpj = "11222333000181";
    configuracao::TPlanoConfigurado vConfiguracaoPlano;
    int32_t vEmpresa = 0;
    int32_t vPlano = 0;
    std::vector<std::string> vCopiasAnteriores;
    pid_t vPid = -1;
    std::optional<int> vCodigo;
};

// Every run final or waiting for another attempt (the state a fault must
// end in), and at least one run.
bool FinaisOuEmNovaTentativa(const std::vector<Execucao>& pExecucoes);
// pNome without the rows of the ERP's status table, which the service
// writes.
std::vector<std::string> SemTabelaDeStatus(std::vector<std::string> pLinhas);

// pAmbiente with the variables of pMais set (replacing those of the same name).
std::vector<std::pair<std::string, std::string>> Com(std::vector<std::pair<std::string, std::string>> pAmbiente,
                                                     const std::vector<std::pair<std::string, std::string>>& pMais);

// The knobs of the test program that every end-to-end test wants: the
// transfer and status timers every 2 s, waits 60 times faster, cloud calls
// given up after 3 s.
std::vector<std::pair<std::string, std::string>> AmbienteRapido();

}  // namespace tv::teste::e2e
