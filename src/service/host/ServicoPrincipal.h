#pragma once
// TVandoroTidevaultService: the service itself once the start-up checks
// passed (VerificacoesEntrada.h). systemd runs the program in the
// foreground, SIGTERM or SIGINT asks it to stop (ProgramaServico.h), and
// this object starts and stops the work.
//
// Start (ServiceStart), in order, each failure logged at Erro with its
// reason and answered with the exit code the process ends with:
//   1. the Firebird server process must run (no waiting here);
//   2. the INI file VandoroTidevault.ini must stand in the program's folder;
//      without it the installation is in its first-run state, which the
//      companion desktop program ends by writing the file;
//   3. the service database is brought to the program's version. A failed
//      update is logged at Erro with its reason (each time), sent to the
//      cloud's log at most once an hour (LogFalhaAtualizacao.h), and tried
//      again after a pause that doubles from 1 minute up to 60 minutes, each
//      try on a new attachment (TarefasSistema.h), so a database mended
//      meanwhile is met as it stands; the start goes on once the database
//      is current. The update waits on another attachment's lock for a
//      bounded time only (a lock that stays is such a failure). A stop asked
//      for during a pause ends the start (Normal); one asked for during a
//      try frees the try from any wait on the database at once and ends the
//      start (Normal) with an Info line, without counting as a failure: what
//      the try left half done is what the next start's update resumes. One
//      asked for while a failure's record goes to the cloud ends the call
//      within about a second and the start the same way; the record, not
//      sent and not marked as sent, goes out at the next start's failure.
//      A database that cannot be read ends it (Falha); systemd starts the
//      service again later. Then a cloud address that is not https is
//      logged at Alerta (AvisoNuvemSemCriptografia.h);
//   4. the three timers start: status after 2 s then every 30 s, backup
//      after 5 s then every 60 s, transfer after 5 s then every 60 s
//      (platform/Temporizadores.h gives their rules: an event that fell due
//      while the timer thread was busy fires once, events never pile up).
// Each timer event starts a short-lived thread for its tick and returns; the
// backup event first runs the daily plan report on the timer thread itself
// (RelatorioDiario.h), which is why the other events wait while it runs.
//
// Stop (ServiceStop): everything is told at once, whatever tick or event is
// running: the timers fire no more events, no tick thread starts, the daily
// report sends nothing after its current company, a thread ends every gfix
// or gbak still running (and then refuses new ones for 10 s), and the
// workers are told to stop. Then the workers are awaited for at most 20 s,
// and the timers' event in progress (the daily report) and the tick threads
// for at most 10 s together; then "O serviço Vandoro Tide Vault foi
// parado." is logged and written. So the stop takes at most about 30 s.
// Threads still running after their bound are left to the end of the
// process, which ends with _exit while this object still lives (its release
// would wait for them and for the 10 s refusal).
//
// Ownership and threads: the tasks are the caller's and must outlive every
// thread this object started (the program never releases them). ServiceStart
// and ServiceStop belong to one thread (the program's main thread); the
// timer events run on the timers' thread.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/Objeto.h"
#include "platform/SinalParada.h"
#include "platform/Temporizadores.h"
#include "service/host/CodigosSaida.h"
#include "service/host/GrupoThreads.h"
#include "service/host/TarefasServico.h"

namespace tv {

struct TIntervaloTimer {
    std::chrono::milliseconds Primeiro;
    std::chrono::milliseconds Periodo;
};

struct TIntervalosServico {
    TIntervaloTimer Status{std::chrono::seconds(2), std::chrono::seconds(30)};
    TIntervaloTimer Backup{std::chrono::seconds(5), std::chrono::seconds(60)};
    TIntervaloTimer Transferencia{std::chrono::seconds(5), std::chrono::seconds(60)};
};

// How long the stop waits for the workers, and for the timers' event in
// progress and the tick threads together.
inline constexpr std::chrono::milliseconds LimiteParadaTrabalhadores{20000};
inline constexpr std::chrono::milliseconds LimiteParadaTiques{10000};

// The pauses before a failed start-time update is tried again: the first,
// doubled after each failure up to the last.
inline constexpr std::chrono::minutes PrimeiraPausaAtualizacao{1};
inline constexpr std::chrono::minutes PausaMaximaAtualizacao{60};

class TVandoroTidevaultService : public TObject {
public:
    // pPastaAplicacao: the program's folder with a trailing "/" (the INI
    // file's place). pRelogioTemporizadores: the timers' clock (null: the
    // process clock when the timers start).
    TVandoroTidevaultService(TTarefasServico& pTarefas, std::string pPastaAplicacao,
                             TIntervalosServico pIntervalos = {},
                             std::shared_ptr<const Relogio> pRelogioTemporizadores = nullptr);
    // Stops the timers when the stop did not.
    ~TVandoroTidevaultService() override;
    TVandoroTidevaultService(const TVandoroTidevaultService&) = delete;
    TVandoroTidevaultService& operator=(const TVandoroTidevaultService&) = delete;

    // The start above; Prossegue when the timers run. pParada (may be null):
    // the stop asked for (from another thread) while the start updates the
    // database or waits to try again.
    TDesfechoInicio ServiceStart(const TSinalParada* pParada = nullptr);
    // The stop above. Once; later calls do nothing.
    void ServiceStop();

    // True when the INI file is missing (with its Debug lines).
    bool PrimeiraInicializacao();
    // The daily plan report, at most once a day (RelatorioDiario.h).
    void AtualizaBackupsAtivos();

private:
    // A failed update: the name of its cloud log event and the reason; or
    // an update the stop cut short.
    struct TFalhaAtualizacao {
        std::string IdUnico;
        std::string Motivo;
        bool Interrompida = false;
    };

    TDesfechoInicio ProcessaStartService(const TSinalParada* pParada);
    TDesfechoInicio AtualizaBaseDeDados(const TSinalParada* pParada);
    // One try of the update; none when it is complete. Raises when the
    // database cannot be read.
    std::optional<TFalhaAtualizacao> TentaAtualizarBase(const TSinalParada& pParada);
    // The stop's line, written; the outcome of a start the stop ended.
    TDesfechoInicio EncerraPelaParada();
    // The failure to the cloud's log, unless one went out within the hour;
    // false when pParada cut the record short (nothing logged, no mark).
    bool RegistraFalhaAtualizacaoNaNuvem(const TFalhaAtualizacao& pFalha, const TSinalParada& pParada);
    void _OnTimerAtualizaStatusBackupNoBancoDeOrigem();
    void _OnTimerBackup();
    void _OnTimerTransferencia();

    TTarefasServico& vTarefas;
    std::string vCaminhoAplicacao;
    TIntervalosServico vIntervalos;
    std::shared_ptr<const Relogio> vRelogioTemporizadores;
    std::unique_ptr<TTemporizadores> vTimers;  // made at start, released by the stop once its thread ended
    TGrupoThreads vThreads;                    // the ticks' threads
    std::thread vFinalizacao;                  // ends the children at the stop
    TSinalParada vParada;                      // stopped when the stop begins (the daily report reads it)
    bool vParado = false;
};

}  // namespace tv
