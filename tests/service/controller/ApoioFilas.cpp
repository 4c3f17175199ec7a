/*
 * Sets up plans, schedule entries and runs in a test database, drives the backup and transfer
 * controllers on a clock the test sets, and reads the outcome back from the rows, the log, the
 * fake cloud and the fake SMTP server. A test adds its entries, makes the controllers, moves the
 * clock and ticks, then waits for the workers before checking rows. The two controllers call each
 * other, so they are made and torn down as a pair. A derived fixture runs a fake gbak, steered
 * through environment variables.
 */
#include "service/controller/ApoioFilas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/Criptografia.h"
#include "foundation/EnumBackup.h"
#include "service/bo/ApoioProcessos.h"
#include "support/ApoioDados.h"
#include "support/ExecutaPrograma.h"
#include "support/ProgramasDeTeste.h"

namespace tv::teste {

FilasDeBackup::FilasDeBackup() {
    Hora(Momento(2026, 6, 10, 9, 0));
    planoPortao = dados.Plano("/erp/do-programa.fdb", [&](TPlanoBackup& p) { p.EmpresaID = empresa; });
}

FilasDeBackup::~FilasDeBackup() { LiberaControladores(); }

// The lambdas look the other controller up when called, not now, which lets the backup controller
// be made while transferencia is still null. Call LiberaControladores before making a second pair,
// as the assignments would destroy the old one without stopping its workers.
void FilasDeBackup::CriaControladores() {
    backup = std::make_unique<TBackupController>([this]() -> TTransfController& { return *transferencia; });
    transferencia = std::make_unique<TTransfController>([this]() -> TBackupController& { return *backup; });
}

void FilasDeBackup::LiberaControladores() {
    // Each may call the other while a worker runs: both stop before either goes.
    if (backup) {
        // EXPECT rather than ASSERT: after a timeout here the other controller must still be
        // stopped and both released.
        EXPECT_TRUE(backup->Para(std::chrono::seconds(60)));
    }
    if (transferencia) {
        EXPECT_TRUE(transferencia->Para(std::chrono::seconds(60)));
    }
    // Both pointers end null, so a later call, such as the destructor's after a test released them
    // itself, does nothing.
    transferencia.reset();
    backup.reset();
}

void FilasDeBackup::AguardaTrabalhadores() {
    for (int i = 0; i < 2; ++i) {  // a transfer may send a run back to the backup queue and back again
        if (backup) {
            ASSERT_TRUE(backup->AguardaTrabalhadores(std::chrono::seconds(60)));
        }
        if (transferencia) {
            ASSERT_TRUE(transferencia->AguardaTrabalhadores(std::chrono::seconds(60)));
        }
    }
}

// Each call adds a run in the backup stage and keeps only its id, so AbrePortao releases the
// latest one.
void FilasDeBackup::FechaPortao() {
    if (!companheiro) companheiro = std::make_unique<CompanheiroFalso>(banco.Parametros());
    execucaoPortao = dados.Execucao(planoPortao, TStatusExecucao::seBackup, TStatusTransferencia::stNull,
                                    [](TExecucaoBackup& e) { e.Backup_Manual = true; });
}

void FilasDeBackup::AbrePortao() {
    banco.Executa("UPDATE BACKUPS_EXECUCAO SET STATUS = 7, STATUS_TRANSF = 3 WHERE ID = " +
                  std::to_string(execucaoPortao));
}

// DayOfWeek counts from Sunday as 1, the entries from Sunday as 0: Wednesday 10 June 2026 gives 4,
// stored as 3.
int32_t FilasDeBackup::DiaDaSemana(TDateTime pDia) { return DayOfWeek(pDia) - 1; }

// Only the weekday of pDia is stored, not the date: an entry made for Wednesday 10 June fits
// Wednesday 17 June just as well.
int32_t FilasDeBackup::Entrada(int32_t pPlano, TDateTime pDia, const std::string& pHorario) {
    return dados.Agendamento(pPlano, TTipoAgendamentoBkp::taDiario, 0, DiaDaSemana(pDia), pHorario);
}

int32_t FilasDeBackup::OutroPlano(const std::string& pOrigem, const Ajuste<TPlanoBackup>& pAjuste) {
    return dados.Plano(pOrigem, [&](TPlanoBackup& p) {
        p.EmpresaID = empresa;
        // Runs last, so a test can override the company too; an empty pAjuste is allowed.
        if (pAjuste) pAjuste(p);
    });
}

void FilasDeBackup::PermiteTentativas(int32_t pPlano, int32_t pTentativas, int32_t pTempo) {
    banco.Executa("UPDATE BACKUPS SET NOVATENTATIVA = 1, TENTATIVAS = " + std::to_string(pTentativas) +
                  ", TEMPOTENTATIVAS = " + std::to_string(pTempo) + " WHERE ID = " + std::to_string(pPlano));
}

std::vector<std::unique_ptr<TExecucaoBackup>> FilasDeBackup::Execucoes(int32_t pPlano) {
    auto lista = TExecucaoBackupDAO(&banco.Conexao()).RetornaLista(" ID_BACKUP = " + std::to_string(pPlano) +
                                                                   " ORDER BY ID");
    // A null list becomes an empty vector, so callers can test size() or empty() directly.
    return lista ? std::move(*lista) : std::vector<std::unique_ptr<TExecucaoBackup>>{};
}

std::unique_ptr<TExecucaoBackup> FilasDeBackup::Execucao(int32_t pID) {
    return TExecucaoBackupDAO(&banco.Conexao()).Retorna(" ID = " + std::to_string(pID));
}

// Keeps one case's unfinished runs from holding up the next, while the run that holds the gate
// stays as it is.
void FilasDeBackup::EncerraExecucoes() {
    banco.Executa("UPDATE BACKUPS_EXECUCAO SET STATUS = 7, STATUS_TRANSF = 3 WHERE STATUS NOT IN (6, 7) AND ID <> " +
                  std::to_string(execucaoPortao));
}

void FilasDeBackup::Gfix(const std::vector<std::string>& pChaves) {
    const TParametrosConexao login = LoginTeste();
    std::vector<std::string> argumentos{"gfix"};
    argumentos.insert(argumentos.end(), pChaves.begin(), pChaves.end());
    argumentos.push_back("localhost:" + banco.Caminho());
    // The login goes through the environment, which gfix reads when its arguments name no user.
    const ResultadoPrograma resultado =
        ExecutaPrograma(argumentos, {{"ISC_USER", login.User_Name}, {"ISC_PASSWORD", login.Password}});
    ASSERT_EQ(resultado.Codigo, 0) << resultado.Saida;
}

void FilasDeBackup::ReabreConexaoDoTeste() {
    try {
        // After a shutdown or a killed attachment this query is expected to fail. The error is
        // dropped, and Open then gets the connection working for the checks that follow.
        Valor(banco.Conexao(), "SELECT 1 FROM RDB$DATABASE");
    } catch (const std::exception&) {
    }
    banco.Conexao().Open();
}

std::unique_ptr<BancoTeste> FilasDeBackup::BancoErp() {
    auto erp = std::make_unique<BancoTeste>();
    erp->Executa("CREATE TABLE PARADIV (ID_DESCRICAO VARCHAR(40) NOT NULL PRIMARY KEY, TIPO CHAR(1), "
                 "CAMPOINTEGER INTEGER)");
    return erp;
}

int32_t FilasDeBackup::PlanoDoErp(const BancoTeste& pErp, const Ajuste<TPlanoBackup>& pAjuste) {
    const TParametrosConexao login = pErp.Parametros();
    // The plan row holds the password encrypted, so the test login's plain one is converted first.
    const std::string senha = TCriptografia::get().encriptaString(login.Password, 30);
    return OutroPlano(pErp.Caminho(), [&](TPlanoBackup& p) {
        p.UsuarioBD = login.User_Name;
        p.SenhaBD = senha;
        if (pAjuste) pAjuste(p);
    });
}

std::string FilasDeBackup::StatusNoErp(BancoTeste& pBanco) {
    const std::string valor = Valor(pBanco.Conexao(), "SELECT TIPO || ':' || CAMPOINTEGER FROM PARADIV "
                                                      "WHERE ID_DESCRICAO = 'TIDEVAULT_STATUSBACKUP'");
    // No status row yet reads as an empty string; a row with TIPO 'I' and CAMPOINTEGER 5 would
    // read "I:5".
    return valor == "<nenhuma linha>" ? "" : valor;
}

size_t FilasDeBackup::RegistrosNaNuvem(const std::string& pArquivo) const {
    const auto registrados = nuvem.Backups(CnpjNuvem);
    return std::count_if(registrados.begin(), registrados.end(),
                         [&](const auto& b) { return b.value("nomeArquivo", "") == pArquivo; });
}

// Matches the start of the text, since the error detail after it varies. An empty pInicio counts
// every line of that level.
size_t FilasDeBackup::Conta(const std::vector<LinhaLog>& pLinhas, const std::string& pNivel,
                            const std::string& pInicio) {
    return std::count_if(pLinhas.begin(), pLinhas.end(), [&](const LinhaLog& l) {
        return l.Nivel == pNivel && l.Texto.starts_with(pInicio);
    });
}

// Keeps the order of pNomes, so ConfereFimComFalha needs pFicam in the same order as pArquivos.
std::vector<std::string> FilasDeBackup::Restantes(const std::vector<std::string>& pNomes) const {
    std::vector<std::string> restantes;
    for (const auto& nome : pNomes)
        if (std::filesystem::exists(trabalho / nome)) restantes.push_back(nome);
    return restantes;
}

// Expects exactly one message in pSmtp, so no earlier notice may have reached that server.
void FilasDeBackup::ConfereFimComFalha(int32_t pID, const ServidorSmtpFalso& pSmtp,
                                       const std::vector<std::string>& pArquivos,
                                       const std::vector<std::string>& pFicam,
                                       std::optional<TStatusTransferencia> pTransferencia) {
    const auto linha = Execucao(pID);
    ASSERT_TRUE(linha) << pID;
    EXPECT_EQ(linha->Status, TStatusExecucao::seErro) << linha->Observacao;
    // Why it ended, with no stage text ("Realizando backup...") left over.
    EXPECT_EQ(linha->Observacao.find("Realizando"), std::string::npos) << linha->Observacao;
    if (pTransferencia) {
        EXPECT_EQ(linha->Status_Transf, *pTransferencia);
    }
    EXPECT_EQ(pSmtp.Mensagens().size(), 1u) << "the failure notice";
    const std::string uniqueID =
        TPlanoBackupDAO(&banco.Conexao()).Retorna(" ID = " + std::to_string(linha->ID_Backup))->UniqueID;
    // Each log entry of this plan overwrites the one before, leaving the last status sent: the
    // cloud must end on the error, whatever stages it was told of earlier.
    std::string ultimoNaNuvem;
    for (const auto& corpo : nuvem.Logs())
        if (corpo.at("log").value("uniqueID", "") == uniqueID) ultimoNaNuvem = corpo.at("log").value("tipo", "");
    EXPECT_EQ(ultimoNaNuvem, RetornaCodigoStatusExecucao(TStatusExecucao::seErro));
    EXPECT_EQ(Restantes(pArquivos), pFicam);
}

FilasComGbakFalso::FilasComGbakFalso() {
    Define("CAMINHOGBAK", ProgramaDeTeste("gbak"));
    // Set in the test's own process, for the gbak it starts to inherit.
    setenv("TIDEVAULT_FALSO_GBAK_REGISTRO", registroGbak.c_str(), 1);
}

FilasComGbakFalso::~FilasComGbakFalso() {
    // The base destructor would stop the workers only after this body, when the variables are
    // already gone and a running worker could start gbak without them.
    LiberaControladores();
    // Includes variables that only some tests set, so none carries over to the next test in the
    // same process.
    for (const char* variavel : {"TIDEVAULT_FALSO_GBAK_REGISTRO", "TIDEVAULT_FALSO_GBAK_SAIDA",
                                 "TIDEVAULT_FALSO_GBAK_ESPERA_MS", "TIDEVAULT_FALSO_GBAK_CODIGO",
                                 "TIDEVAULT_FALSO_GBAK_SINAL", "TIDEVAULT_FALSO_GBAK_NETO",
                                 "TIDEVAULT_FALSO_GBAK_TAMANHO", "TIDEVAULT_FALSO_GBAK_POSICAO_ERRO"})
        unsetenv(variavel);
}

int FilasComGbakFalso::ExecucoesGbak() const { return static_cast<int>(Chamadas(registroGbak).size()); }

// Polls in real time, not on the test's clock, for up to 30 seconds. The count comes from the
// record file, so a test that reuses the fixture for several cases removes the file before each. A
// failed ASSERT leaves only this function; the test itself goes on.
void FilasComGbakFalso::AguardaGbak(int pExecucoes) const {
    const auto inicio = std::chrono::steady_clock::now();
    while (ExecucoesGbak() < pExecucoes && std::chrono::steady_clock::now() - inicio < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(ExecucoesGbak(), pExecucoes);
}

}  // namespace tv::teste
