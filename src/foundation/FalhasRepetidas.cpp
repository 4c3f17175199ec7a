/*
 * Thins out the log lines of recurring failures through a map of spells keyed by plan and cause.
 * Ocorreu opens a spell or decides whether its reminder is due, and Cessou removes it. Both decide
 * under the lock and write after releasing it, so a slow log write does not hold up other callers.
 */
#include "foundation/FalhasRepetidas.h"

namespace tv {

namespace {

void LinhaNoNivel(const OrigemLog& pObj, TTipoLog pNivel, const std::string& pTexto) {
    switch (pNivel) {
        case TTipoLog::Debug: LogArquivo().Debug(pObj, pTexto); break;
        case TTipoLog::Info: LogArquivo().Info(pObj, pTexto); break;
        case TTipoLog::Alerta: LogArquivo().Alerta(pObj, pTexto); break;
        case TTipoLog::Erro: LogArquivo().Erro(pObj, pTexto); break;
    }
}

}  // namespace

bool TFalhasRepetidas::Ocorreu(OrigemLog pObj, TTipoLog pNivel, int32_t pPlano, const std::string& pCausa,
                               const std::string& pTexto, TRepeticao pRepeticao) {
    const TInstante agora = RelogioAtual()->Continuo();
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        // try_emplace leaves an existing spell untouched, so the first occurrence fixes whether it
        // repeats and later values of pRepeticao have no effect.
        const auto [surto, novo] = vSurtos.try_emplace({pPlano, pCausa}, TSurto{agora, pRepeticao == TRepeticao::CadaHora});
        if (!novo) {
            // A silent occurrence leaves UltimaLinha alone; otherwise frequent ticks would
            // postpone the reminder for ever. After a line at 10:00, one at 10:59 is silent and
            // one at 11:00 is logged.
            if (!surto->second.Repete || agora - surto->second.UltimaLinha < Lembrete) return false;
            surto->second.UltimaLinha = agora;
        }
    }
    LinhaNoNivel(pObj, pNivel, pTexto);
    return true;
}

bool TFalhasRepetidas::Cessou(OrigemLog pObj, int32_t pPlano, const std::string& pCausa, const std::string& pTexto) {
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        // Erasing nothing means no spell was open, so a caller may report success at every tick
        // without filling the log.
        if (vSurtos.erase({pPlano, pCausa}) == 0) return false;
    }
    LogArquivo().Info(pObj, pTexto);
    return true;
}

TFalhasRepetidas& FalhasRepetidas() {
    static TFalhasRepetidas* registro = new TFalhasRepetidas();
    return *registro;
}

}  // namespace tv
