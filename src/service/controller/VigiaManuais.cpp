/*
 * Tracks manual runs by ID under one lock: vReservadas gives a run to one holder at a time, while
 * vVistas keeps the last signature of its row and the instant its wait counts from.
 */
#include "service/controller/VigiaManuais.h"

#include "data/model/BackupExecucao.h"

namespace tv {

std::string AssinaturaManual(const TExecucaoBackup& pExecucao) {
    // Keeps neighbouring numbers apart: without it, part 1 of 12 and part 11 of 2 would both read
    // 112.
    const char separador = '\x1f';
    return std::to_string(static_cast<int>(pExecucao.Status)) + separador +
           std::to_string(static_cast<int>(pExecucao.Status_Transf)) + separador + pExecucao.Observacao + separador +
           pExecucao.NomeArquivo + separador + std::to_string(pExecucao.Tamanho_Arquivo) + separador + pExecucao.MD5 +
           separador + std::to_string(pExecucao.Upload_Parcial_Part) + separador +
           std::to_string(pExecucao.Upload_Parcial_Total);
}

void TVigiaManuais::TReserva::Libera() {
    if (vVigia) {
        std::lock_guard<std::mutex> guarda(vVigia->vTrava);
        vVigia->vReservadas.erase(vID);
    }
    vVigia = nullptr;
}

TVigiaManuais::TReserva TVigiaManuais::Reserva(int32_t pID) {
    std::lock_guard<std::mutex> guarda(vTrava);
    if (!vReservadas.insert(pID).second) return {};
    return TReserva(this, pID);
}

TInstante TVigiaManuais::Observa(int32_t pID, const std::string& pAssinatura, TInstante pAgora) {
    std::lock_guard<std::mutex> guarda(vTrava);
    auto [visto, novo] = vVistas.try_emplace(pID, TVisto{pAssinatura, pAgora});
    // A changed row restarts the count but leaves Alertado as it was.
    if (!novo && visto->second.Assinatura != pAssinatura) {
        visto->second.Assinatura = pAssinatura;
        visto->second.Desde = pAgora;
    }
    return visto->second.Desde;
}

void TVigiaManuais::ProgramaVisto(TInstante pAgora) {
    std::lock_guard<std::mutex> guarda(vTrava);
    for (auto& [id, visto] : vVistas) visto.Desde = pAgora;
}

bool TVigiaManuais::PrimeiroAlerta(int32_t pID) {
    std::lock_guard<std::mutex> guarda(vTrava);
    // An ID not observed yet gets an entry with an empty signature; the next Observa finds it
    // different and starts the count at its own pAgora.
    TVisto& visto = vVistas[pID];
    if (visto.Alertado) return false;
    visto.Alertado = true;
    return true;
}

void TVigiaManuais::Mantem(const std::set<int32_t>& pIDs) {
    std::lock_guard<std::mutex> guarda(vTrava);
    std::erase_if(vVistas, [&](const auto& pVisto) { return pIDs.count(pVisto.first) == 0; });
}

}  // namespace tv
