#pragma once
// The start's word on a cloud address that is not https: over it the OAuth
// client secret (the token request's Basic header), the account's password,
// the bearer tokens and the backup archives travel without encryption. The
// address is used as it stands (the cloud service may speak only http, and
// the schema updater writes an http one); the operator reads one Alerta per
// start naming it (without a "user:password@" part) and the setting.
//
// Thread-safety: for the start, on the thread that runs it.
#include <string>

#include "platform/Objeto.h"
#include "service/host/TarefasServico.h"

namespace tv {

// The Alerta line for pEndereco.
std::string TextoNuvemSemCriptografia(const std::string& pEndereco);

// Reads the cloud address through pTarefas and logs the Alerta on behalf of
// pOrigem when it is set and is not an https one. Raises nothing: an address
// that cannot be read is left to the operations that need it.
void AvisaNuvemSemCriptografia(const TObject* pOrigem, TTarefasServico& pTarefas);

}  // namespace tv
