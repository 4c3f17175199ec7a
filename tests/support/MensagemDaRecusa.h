#pragma once
// The message an operation under test was refused with: the text of the
// EInOutError it raised, or "aceito" when it raised nothing, so a table of
// refusals compares whole messages. Any other exception goes on to the test.
#include <functional>
#include <string>

#include "platform/Excecao.h"

namespace tv::teste {

inline std::string MensagemDaRecusa(const std::function<void()>& pOperacao) {
    try {
        pOperacao();
        return "aceito";
    } catch (const EInOutError& E) {
        return E.what();
    }
}

}  // namespace tv::teste
