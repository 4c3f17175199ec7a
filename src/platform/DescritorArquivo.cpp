#include "platform/DescritorArquivo.h"

#include <unistd.h>

#include <cerrno>

namespace tv {

DescritorArquivo::~DescritorArquivo() {
    if (vDescritor >= 0) ::close(vDescritor);
}

int DescritorArquivo::Fecha() {
    const int resultado = ::close(vDescritor);
    vDescritor = -1;
    return resultado;
}

bool EscreveTudo(int pDescritor, std::string_view pTexto) {
    size_t escrito = 0;
    while (escrito < pTexto.size()) {
        const ssize_t n = ::write(pDescritor, pTexto.data() + escrito, pTexto.size() - escrito);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        escrito += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace tv
