#pragma once
// TFalhasRepetidas: a failure that comes back at every tick (an ERP database
// that cannot be opened, a schedule entry whose time is not a time) said in
// the log once and clearly instead of at every tick.
//
// A failure is known by its plan and its cause (a short fixed text of the
// caller's, which may name the entry). The first occurrence starts a spell
// and is logged; while the spell lasts an occurrence is logged again only
// once an hour (Lembrete, on the process clock's steady time, Relogio.h) has
// passed since the spell's last line, with that occurrence's own text; a
// state of the settings rather than a failure (TRepeticao::Nunca) is logged
// once for the whole spell. When the caller sees the cause gone, one Info
// line says it cleared and the spell ends; a later occurrence starts a new
// spell and is logged at once.
//
// The process keeps one record (FalhasRepetidas()), holding only the spells
// in progress; a failure whose plan or entry is removed meanwhile keeps its
// spell, silent, for the rest of the process. Thread-safe; the lines are
// logged outside its lock.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/Enum.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"

namespace tv {

class TFalhasRepetidas {
public:
    static constexpr std::chrono::hours Lembrete{1};
    enum class TRepeticao { CadaHora, Nunca };

    // Failure pCausa of plan pPlano, seen now: pTexto is logged at pNivel
    // (by pObj) when it starts a spell or is due as the spell's reminder.
    // True when logged.
    bool Ocorreu(OrigemLog pObj, TTipoLog pNivel, int32_t pPlano, const std::string& pCausa,
                 const std::string& pTexto, TRepeticao pRepeticao = TRepeticao::CadaHora);
    // pCausa of plan pPlano seen gone: when a spell of it was in progress,
    // pTexto is logged at Info and the spell ends. True when logged.
    bool Cessou(OrigemLog pObj, int32_t pPlano, const std::string& pCausa, const std::string& pTexto);

private:
    struct TSurto {
        TInstante UltimaLinha;
        bool Repete = true;
    };
    std::mutex vTrava;
    std::map<std::pair<int32_t, std::string>, TSurto> vSurtos;  // guarded by vTrava: spells in progress
};

// The process's record, made on first use and never freed.
TFalhasRepetidas& FalhasRepetidas();

}  // namespace tv
