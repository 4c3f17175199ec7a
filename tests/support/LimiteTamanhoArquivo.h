#pragma once
// A full disk, as a test can have it without a file system of its own: while
// the object lives, this process cannot write past pBytes in any file (the
// write fails with EFBIG; the SIGXFSZ that would end the process is ignored).
// Set it up in a test that runs alone in its process, as ctest runs each.
#include <sys/resource.h>

#include <csignal>

namespace tv::teste {

class LimiteTamanhoArquivo {
public:
    explicit LimiteTamanhoArquivo(rlim_t pBytes) {
        ::getrlimit(RLIMIT_FSIZE, &vAnterior);
        vSinalAnterior = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = vAnterior;
        limite.rlim_cur = pBytes;
        ::setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~LimiteTamanhoArquivo() {
        ::setrlimit(RLIMIT_FSIZE, &vAnterior);
        std::signal(SIGXFSZ, vSinalAnterior);
    }
    LimiteTamanhoArquivo(const LimiteTamanhoArquivo&) = delete;
    LimiteTamanhoArquivo& operator=(const LimiteTamanhoArquivo&) = delete;

private:
    rlimit vAnterior {};
    void (*vSinalAnterior)(int) = nullptr;
};

}  // namespace tv::teste
