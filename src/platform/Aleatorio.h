#pragma once
// Bytes from the kernel's secure random source (getrandom), for what must
// not be guessed or repeated: generated keys, unique identifiers.
// Thread-safe.
#include <cstddef>

namespace tv {

// Fills pDestino with pQuantos random bytes; raises Exception when the
// kernel gives none.
void BytesAleatorios(void* pDestino, size_t pQuantos);

}  // namespace tv
