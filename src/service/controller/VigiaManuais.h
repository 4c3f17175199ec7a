#pragma once
// TVigiaManuais: what the schedule ticks of one process know of the manual
// runs the desktop program left in a backup stage (BackupController.h).
//
// A run is reserved while a tick decides on it and, when it ends it, until
// its failed row is written: two ticks that overlap never end one run
// twice, and a tick that reserves it later reads the row the other wrote.
//
// When the service's login cannot see the desktop program's attachment
// (ProgramaCompanheiro.h), a run is ended only once its row has stood
// unchanged for LimiteManualSemMudanca: the watch keeps, per run, what its
// row showed and since when (steady time of the process clock, so a change
// of the system time neither hastens nor delays it). A process that starts
// again starts the count again: the bound is never cut short.
//
// Thread-safe. One lock, taken alone (a leaf).
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/Relogio.h"

namespace tv {

class TExecucaoBackup;

// How long a manual run whose program the login cannot see must stand
// unchanged before it counts as left behind. A backup of a large database
// may keep one stage for hours.
inline constexpr std::chrono::hours LimiteManualSemMudanca{24};

// What of a run's row changes while its program works on it (stages,
// texts, its archive's name, size and progress).
std::string AssinaturaManual(const TExecucaoBackup& pExecucao);

class TVigiaManuais {
public:
    // A run reserved for one tick, until released or destroyed; false when
    // another tick holds it.
    class TReserva {
    public:
        TReserva() = default;
        ~TReserva() { Libera(); }
        TReserva(TReserva&& pOutra) noexcept : vVigia(pOutra.vVigia), vID(pOutra.vID) { pOutra.vVigia = nullptr; }
        TReserva& operator=(TReserva&&) = delete;
        TReserva(const TReserva&) = delete;
        TReserva& operator=(const TReserva&) = delete;
        explicit operator bool() const { return vVigia != nullptr; }
        void Libera();

    private:
        friend class TVigiaManuais;
        TReserva(TVigiaManuais* pVigia, int32_t pID) : vVigia(pVigia), vID(pID) {}
        TVigiaManuais* vVigia = nullptr;
        int32_t vID = 0;
    };

    // REQUIRES: the watch outlives the reservation.
    [[nodiscard]] TReserva Reserva(int32_t pID);

    // The run's row read at pAgora, showing pAssinatura: since when it has
    // shown that (pAgora when first seen or changed since the last look).
    TInstante Observa(int32_t pID, const std::string& pAssinatura, TInstante pAgora);
    // The desktop program was seen attached at pAgora: each run counts its
    // wait from there.
    void ProgramaVisto(TInstante pAgora);
    // True the first time it is asked for the run: its one Alerta line.
    bool PrimeiroAlerta(int32_t pID);
    // Forgets the runs not in pIDs (no longer in a backup stage).
    void Mantem(const std::set<int32_t>& pIDs);

private:
    struct TVisto {
        std::string Assinatura;
        TInstante Desde;
        bool Alertado = false;
    };

    std::mutex vTrava;
    std::set<int32_t> vReservadas;      // guarded by vTrava
    std::map<int32_t, TVisto> vVistas;  // guarded by vTrava
};

}  // namespace tv
