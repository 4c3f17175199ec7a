#pragma once
// TReservasOrigem: keeps the status tick off an ERP database while a plan
// backing it up is in the backup stage. Before the backup worker looks for
// other programs attached to the plan's database (the check that decides
// whether gfix may mend it), it reserves that database (the plan's Origem,
// without surrounding blanks): a write-back to it already running is
// waited for, and no new one starts until the reservation ends, after gbak
// and the test restore. So the check never sees the status tick's own
// attachment, and gfix never mends a database the tick is writing to.
//
// Thread-safe. One lock, taken alone (nothing else is taken while it is
// held); the worker waits on it only for write-backs already running.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace tv {

class TReservasOrigem {
public:
    // A database reserved for a backup stage, until released or destroyed.
    class TReserva {
    public:
        TReserva() = default;
        ~TReserva() { Libera(); }
        TReserva(TReserva&& pOutra) noexcept
            : vReservas(pOutra.vReservas), vOrigem(std::move(pOutra.vOrigem)) {
            pOutra.vReservas = nullptr;
        }
        TReserva& operator=(TReserva&& pOutra) noexcept;
        TReserva(const TReserva&) = delete;
        TReserva& operator=(const TReserva&) = delete;
        void Libera();

    private:
        friend class TReservasOrigem;
        TReserva(TReservasOrigem* pReservas, std::string pOrigem)
            : vReservas(pReservas), vOrigem(std::move(pOrigem)) {}
        TReservasOrigem* vReservas = nullptr;
        std::string vOrigem;
    };

    // Reserves the database and waits until no write-back to it runs.
    // REQUIRES: the object outlives the reservation.
    [[nodiscard]] TReserva Reserva(const std::string& pOrigem);
    // A write-back to the database may start: false while it is reserved;
    // otherwise true, and the write-back counts as running until
    // FimEscrita.
    bool IniciaEscrita(const std::string& pOrigem);
    void FimEscrita(const std::string& pOrigem);
    bool Reservado(const std::string& pOrigem) const;

private:
    void Libera(const std::string& pChave);

    mutable std::mutex vTrava;
    std::condition_variable vMudou;
    std::map<std::string, int> vReservados;  // database -> reservations; guarded by vTrava
    std::map<std::string, int> vEscritas;    // database -> running write-backs; guarded by vTrava
};

}  // namespace tv
