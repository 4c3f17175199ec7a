/*
 * Decides each retry attempt against a working copy of the worker list, then reads the head's
 * action off the front of that copy. Each decision depends on the ones before it, so the attempts
 * must be walked in their given order. The picture itself is not changed; the caller applies the
 * returned plan.
 */
#include "service/controller/PlanoFila.h"

#include <algorithm>

#include "service/controller/RegraTentativa.h"

namespace tv {

namespace {

// A worker of the plan that carries another run than pID_Execucao.
bool OutroTrabalhadorDoPlano(const std::vector<TRetratoFila::TTrabalhador>& pTrabalhadores, int32_t pID_Backup,
                             int32_t pID_Execucao) {
    return std::any_of(pTrabalhadores.begin(), pTrabalhadores.end(), [&](const auto& t) {
        // A run without a stored row (id 0 or less) cannot be recognised as the same one, so every
        // worker of its plan then counts as another run.
        return t.ID_Backup == pID_Backup && !(pID_Execucao > 0 && t.ID_Execucao == pID_Execucao);
    });
}

}  // namespace

TPlanoGestao PlanejaFila(const TRetratoFila& pRetrato, TDateTime pAgora, TRegraDuplicada pRegra) {
    TPlanoGestao plano;
    // Workers as they stand after each decision: attempts that become
    // workers join them.
    std::vector<TRetratoFila::TTrabalhador> trabalhadores = pRetrato.Trabalhadores;
    for (const auto& tentativa : pRetrato.Tentativas) {
        TDestinoTentativa destino = TDestinoTentativa::Aguarda;
        if (TentativaDevida(tentativa.Momento, pAgora)) {
            const bool naFila =
                std::find(pRetrato.Fila.begin(), pRetrato.Fila.end(), tentativa.ID_Backup) != pRetrato.Fila.end();
            if (naFila || OutroTrabalhadorDoPlano(trabalhadores, tentativa.ID_Backup, tentativa.ID_Execucao)) {
                destino = pRegra == TRegraDuplicada::Encerra ? TDestinoTentativa::Duplicada : TDestinoTentativa::Aguarda;
            } else {
                destino = TDestinoTentativa::NovoTrabalhador;
                // Appending keeps older workers at the front. With no workers and two due attempts
                // of plan 7, runs 101 and 102, the first is added here and the second then finds
                // run 101 and is a duplicate.
                trabalhadores.push_back({tentativa.ID_Backup, tentativa.ID_Execucao, false});
            }
        }
        plano.Tentativas.push_back(destino);
    }
    if (!trabalhadores.empty()) {
        // Waiting runs do not matter here, because they line up behind these workers.
        plano.Cabeca = trabalhadores.front().Iniciado ? TAcaoCabeca::EmAndamento : TAcaoCabeca::Iniciar;
    } else if (!pRetrato.Fila.empty()) {
        plano.Cabeca = TAcaoCabeca::Iniciar;
    }
    return plano;
}

}  // namespace tv
