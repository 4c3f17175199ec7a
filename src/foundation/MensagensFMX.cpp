/*
 * Answers true at once to every message box call and ignores the text given.
 */
#include "foundation/MensagensFMX.h"

namespace tv {

bool TMensagemUtilFMX::Alerta(std::string_view) { return true; }
bool TMensagemUtilFMX::Erro(std::string_view) { return true; }
bool TMensagemUtilFMX::Informacao(std::string_view) { return true; }
bool TMensagemUtilFMX::Pergunta(std::string_view) { return true; }

}  // namespace tv
