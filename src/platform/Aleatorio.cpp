/*
 * Fills a buffer from getrandom, looping because one call may deliver fewer bytes than asked.
 */
#include "platform/Aleatorio.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/Excecao.h"

namespace tv {

void BytesAleatorios(void* pDestino, size_t pQuantos) {
    auto* destino = static_cast<unsigned char*>(pDestino);
    size_t obtidos = 0;
    while (obtidos < pQuantos) {
        const ssize_t n = ::getrandom(destino + obtidos, pQuantos - obtidos, 0);
        // A signal arrived before any byte did: the same stretch is asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Exception("Fonte de números aleatórios indisponível.");
        obtidos += static_cast<size_t>(n);
    }
}

}  // namespace tv
