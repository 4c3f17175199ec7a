#pragma once
// How often a failed start-time update of the service database reaches the
// cloud's log: at most once an hour. The start tries a failing update again
// after growing pauses (ServicoPrincipal.h) and the process may be started
// again meanwhile (by the operator, or by systemd after another fault), so
// the moment of the last record sent is kept in the INI file: section
// "SISTEMA", key "DATAHORALOGFALHAATUALIZACAO", "dd/mm/yyyy hh:nn:ss" of
// local time. Every failure still goes to the local log.
//
// A moment that is missing, cannot be read, or lies an hour or more away
// from now on either side (the clock was set in between) holds nothing
// back. A file that cannot be read or written is logged at Erro and holds
// nothing back either: a record too many is better than a failure unseen.
//
// Thread-safety: one start at a time (the service's main thread).
#include <string>

#include "platform/DateTime.h"

namespace tv {

inline constexpr const char* ChaveLogFalhaAtualizacao = "DATAHORALOGFALHAATUALIZACAO";

// True when a failure of the update may be sent to the cloud at pAgora.
bool LogFalhaAtualizacaoPermitido(const std::string& pArquivoIni, TDateTime pAgora);
// Keeps pAgora as the moment of the last record sent.
void AnotaLogFalhaAtualizacao(const std::string& pArquivoIni, TDateTime pAgora);

}  // namespace tv
