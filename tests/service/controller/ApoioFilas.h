#pragma once
// The ground of the queue tests: the cloud rules' ground (a service
// database, a company the fake cloud knows, a plan of it, a work folder,
// and a clock that every pause and wait of a worker moves on at once, which
// the test sets from tick to tick), and a backup and a transfer controller
// of the test's own, each reaching the other. The controllers are stopped
// and joined before the ground goes. FilasComGbakFalso adds the fake gbak.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/model/BackupExecucao.h"
#include "service/bo/ApoioNuvem.h"
#include "service/controller/BackupController.h"
#include "service/controller/TransfController.h"
#include "support/BancoTeste.h"
#include "support/CapturaLog.h"
#include "support/CompanheiroFalso.h"
#include "support/Momento.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

class FilasDeBackup : public RegrasNuvem {
protected:
    FilasDeBackup();
    ~FilasDeBackup() override;

    // Both controllers, made as the service makes them (each runs its
    // recovery): the backup one first.
    void CriaControladores();
    // Stops both and waits for their workers; then frees them.
    void LiberaControladores();
    // Sets the wall time.
    void Hora(TDateTime pAgora) { relogio->Define(pAgora); }
    // The backup controller's schedule tick at wall time pAgora.
    void Tick(TDateTime pAgora) {
        Hora(pAgora);
        backup->VerificaFilaBackup();
    }
    // Waits (in real time) until no worker of either controller runs.
    void AguardaTrabalhadores();

    // The one-backup gate closed: a run of another plan that the desktop
    // program started by hand, in the backup stage, with the program
    // attached to the service database (a stand-in of it).
    void FechaPortao();
    void AbrePortao();

    // The day's weekday as a daily entry's Dia (0 = Sunday).
    static int32_t DiaDaSemana(TDateTime pDia);
    // A daily entry of the plan on the weekday of pDia at pHorario.
    int32_t Entrada(int32_t pPlano, TDateTime pDia, const std::string& pHorario);
    // An active plan of the fixture's company backing up pOrigem.
    int32_t OutroPlano(const std::string& pOrigem, const Ajuste<TPlanoBackup>& pAjuste = {});
    // Lets the plan retry: NovaTentativa, Tentativas and TempoTentativas.
    void PermiteTentativas(int32_t pPlano, int32_t pTentativas, int32_t pTempo);

    // Rows of BACKUPS_EXECUCAO of the plan, oldest first.
    std::vector<std::unique_ptr<TExecucaoBackup>> Execucoes(int32_t pPlano);
    using RegrasNuvem::Execucao;
    std::unique_ptr<TExecucaoBackup> Execucao(int32_t pID);
    // Every run not in a final state becomes concluded (a fresh controller
    // then recovers nothing of an earlier case).
    void EncerraExecucoes();

    // gfix on the service database, with the test login (-shut full -force
    // 0 takes it down, ending every attachment; -online brings it back).
    void Gfix(const std::vector<std::string>& pChaves);
    // The test's own connection after its attachment went.
    void ReabreConexaoDoTeste();

    // An ERP database with the PARADIV table.
    std::unique_ptr<BancoTeste> BancoErp();
    // An active plan of the fixture's company backing up pErp with the test
    // login (stored scrambled, as plans keep it).
    int32_t PlanoDoErp(const BancoTeste& pErp, const Ajuste<TPlanoBackup>& pAjuste = {});
    // TIPO:CAMPOINTEGER of the status row of an ERP database; "" when none.
    static std::string StatusNoErp(BancoTeste& pBanco);

    // How many backups the cloud holds registered for the company under the
    // archive's name pArquivo.
    size_t RegistrosNaNuvem(const std::string& pArquivo) const;
    // The lines of pLinhas at level pNivel whose text begins with pInicio.
    static size_t Conta(const std::vector<LinhaLog>& pLinhas, const std::string& pNivel, const std::string& pInicio);
    // The names of pNomes still in the work folder.
    std::vector<std::string> Restantes(const std::vector<std::string>& pNomes) const;
    // The closing checks of run pID ended failed, as every failed end must
    // leave it: its row failed (its transfer as pTransferencia, when given)
    // with no stage text left in its observation,
    // pSmtp received one notice (the failure notice), the failed status is
    // the last one the cloud's log holds for the run's plan, and of
    // pArquivos (the run's work files) exactly pFicam are left in the work
    // folder (what a failed end leaves to the daily clean-up).
    void ConfereFimComFalha(int32_t pID, const ServidorSmtpFalso& pSmtp, const std::vector<std::string>& pArquivos,
                            const std::vector<std::string>& pFicam,
                            std::optional<TStatusTransferencia> pTransferencia = std::nullopt);

    std::unique_ptr<TBackupController> backup;
    std::unique_ptr<TTransfController> transferencia;
    int32_t planoPortao = 0;
    int32_t execucaoPortao = 0;
    std::unique_ptr<CompanheiroFalso> companheiro;  // the desktop program, once FechaPortao ran
};

// The queue ground with the fake gbak as the service's gbak (the fake gfix
// beside it; tests/programs/FerramentaFirebirdFalsa.h), each of its runs
// recorded in registroGbak. The fake tools' variables a test sets
// (TIDEVAULT_FALSO_GBAK_*) are cleared once the controllers have stopped: a
// worker's gbak reads them until then.
class FilasComGbakFalso : public FilasDeBackup {
protected:
    FilasComGbakFalso();
    ~FilasComGbakFalso() override;

    // Runs of the fake gbak so far.
    int ExecucoesGbak() const;
    // Waits (in real time, at most 30 s) until the fake gbak has run
    // pExecucoes times.
    void AguardaGbak(int pExecucoes) const;

    PastaTemporaria pastaRegistro;
    const std::string registroGbak = pastaRegistro / "registro-gbak.txt";
};

}  // namespace tv::teste
