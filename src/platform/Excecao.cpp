/*
 * Turns an exception's runtime type into text through NomeDoTipo.
 */
#include "platform/Excecao.h"

#include <typeinfo>

#include "platform/Objeto.h"

namespace tv {

std::string NomeExcecao(const std::exception& E) { return NomeDoTipo(typeid(E)); }

}  // namespace tv
