#pragma once
// What a queue manager does in one pass, decided apart from the threads
// that carry it out: the backup and the transfer controllers take a picture
// of their lists under their lock, ask PlanejaFila, and apply the answer.
//
// One pass:
//   1. The retry queue, in order. An attempt whose moment has not come
//      stays. A due attempt of a plan that has a worker (made and not yet
//      ended) or a run waiting in the queue is a duplicate: the backup
//      queue ends it (a backup of that plan is being made anyway), the
//      transfer queue keeps it waiting until the other run of its plan is
//      gone (its archive is another backup and must not be lost). A worker
//      that still carries the attempt's own run (the same row, its thread
//      not yet gone) is no other run. Any other due attempt becomes a
//      worker, and later attempts of its plan in the same pass are
//      duplicates of it.
//   2. Every run of the queue becomes a worker, in order.
//   3. Workers wait in the order they were made; only the first (the head)
//      may run. When it has not been started it is started (the backup
//      queue first asks the one-backup gate); otherwise it is running.
//
// State-free; any thread may call it.
#include <cstdint>
#include <vector>

#include "platform/DateTime.h"

namespace tv {

// The lists as the controller holds them at the start of the pass.
struct TRetratoFila {
    struct TTrabalhador {
        int32_t ID_Backup = 0;
        int32_t ID_Execucao = 0;  // the run's row; 0 or less when not stored
        bool Iniciado = false;
    };
    struct TTentativa {
        int32_t ID_Backup = 0;
        int32_t ID_Execucao = 0;
        TDateTime Momento = 0;
    };
    std::vector<TTrabalhador> Trabalhadores;  // made and not yet ended, oldest first
    std::vector<int32_t> Fila;                // plans of the runs waiting for a worker
    std::vector<TTentativa> Tentativas;       // the retry queue
};

enum class TRegraDuplicada {
    Encerra,  // the duplicate attempt ends
    Aguarda   // the duplicate attempt stays in the retry queue
};

enum class TDestinoTentativa { Aguarda, NovoTrabalhador, Duplicada };

enum class TAcaoCabeca {
    Nenhuma,     // no worker at all
    Iniciar,     // the head has not been started: start it (gate first for backups)
    EmAndamento  // the head runs already
};

struct TPlanoGestao {
    std::vector<TDestinoTentativa> Tentativas;  // one per attempt of the picture, in its order
    TAcaoCabeca Cabeca = TAcaoCabeca::Nenhuma;
};

TPlanoGestao PlanejaFila(const TRetratoFila& pRetrato, TDateTime pAgora, TRegraDuplicada pRegra);

}  // namespace tv
