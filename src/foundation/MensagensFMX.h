#pragma once
// Message boxes of the desktop programs. The service runs without a screen
// or a user to answer: nothing is shown, and every box answers True
// (Pergunta as if Yes was chosen).
//
// Class functions only, state-free; any thread may call them.
#include <string_view>

namespace tv {

class TMensagemUtilFMX {
public:
    static bool Alerta(std::string_view pMensagem);
    static bool Erro(std::string_view pMensagem);
    static bool Informacao(std::string_view pMensagem);
    static bool Pergunta(std::string_view pMensagem);
};

}  // namespace tv
