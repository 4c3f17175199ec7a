#pragma once
// The message an operation under test was refused with: the text of the
// exception it raised, or "aceito" when it raised nothing, so a table of
// refusals compares whole messages. MensagemDaRecusa takes an EInOutError,
// MensagemDaRecusaComo the class it is given (a business object made without
// a connection raises a plain Exception); any other exception goes on to the
// test.
#include <functional>
#include <string>

#include "platform/Excecao.h"

namespace tv::teste {

template <class TExcecao>
std::string MensagemDaRecusaComo(const std::function<void()>& pOperacao) {
    try {
        pOperacao();
        return "aceito";
    } catch (const TExcecao& E) {
        return E.what();
    }
}

inline std::string MensagemDaRecusa(const std::function<void()>& pOperacao) {
    return MensagemDaRecusaComo<EInOutError>(pOperacao);
}

}  // namespace tv::teste
