#pragma once
// The files of an archive step (a backup, its zip archive, the encrypted
// archive, the files extracted from an archive): opening the input, which
// must be a regular file (a FIFO, device or folder at that name is refused
// without blocking on it), and clearing the way for the output.
//
// State-free; any thread may call it.
#include <cstdint>
#include <string>

#include "platform/DescritorArquivo.h"

namespace tv {

// pCaminho open for reading, its size in pTamanho. Raises EInOutError
// "Não foi possível abrir o arquivo <path>: <reason>" when it cannot be opened
// and "O arquivo <path> não é um arquivo comum." for anything but a regular
// file.
TDescritorArquivo AbreArquivoComum(const std::string& pCaminho, int64_t& pTamanho);

// Raises EInOutError when pDestino is the file open in pOrigem: writing it
// would destroy the only copy before it was read.
void ExigeDestinoDistinto(int pOrigem, const std::string& pDestino);

// Removes an older pDestino (none is fine). A step's output replaces it only
// when complete, and an older file of that name must not pass for the output
// of a step that failed. Raises EInOutError when it cannot be removed.
void RemoveDestinoAnterior(const std::string& pDestino);

}  // namespace tv
