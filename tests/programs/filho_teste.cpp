// A child process for the runner's tests. The first argument picks what it
// does:
//   saida <bytes> <code>   writes <bytes> bytes of PadraoSaida(), alternating
//                          stdout and stderr in 10000-byte writes, then
//                          exits with <code>
//   nul                    writes "antes", a NUL byte and "depois" at once
//   args ...               writes each further argument as "[arg]\n"
//   ambiente               writes its environment, one variable a line
//   entrada                reads standard input to its end, writes "lidos N"
//   sinal <n>              writes "vivo\n", then kills itself with signal n
//   dorme                  writes "pronto\n", then waits to be killed
//   pronto_sai             writes "pronto\n" and exits 0
//   neto espera|sai        starts a grandchild that waits to be killed (it
//                          keeps the output open), writes "neto <pid>\n"
//                          "pronto\n", then waits (espera) or exits 0 (sai)
//   descritores            writes each descriptor it holds, one line
//                          "<number> <what it names>" (the folder it lists
//                          with left out), then exits 0
//   neto escreve           the same with a grandchild that writes "x\n"
//                          lines into the output until it is killed; the
//                          child exits 0
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../support/PadraoSaida.h"

extern char** environ;

namespace {

void Escreve(int pDescritor, const std::string& pTexto) {
    size_t feito = 0;
    while (feito < pTexto.size()) {
        const ssize_t n = ::write(pDescritor, pTexto.data() + feito, pTexto.size() - feito);
        if (n <= 0) std::_Exit(120);
        feito += static_cast<size_t>(n);
    }
}

[[noreturn]] void Espera() {
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string modo = argc > 1 ? argv[1] : "";
    if (modo == "saida" && argc == 4) {
        const long total = std::atol(argv[2]);
        std::string bloco;
        for (long i = 0, vez = 0; i < total; ++vez) {
            bloco.clear();
            for (long j = 0; j < 10000 && i < total; ++j, ++i) bloco += tv::teste::BytePadraoSaida(i);
            Escreve(vez % 2 ? STDERR_FILENO : STDOUT_FILENO, bloco);
        }
        return std::atoi(argv[3]);
    }
    if (modo == "nul") {
        Escreve(STDOUT_FILENO, std::string("antes\0depois", 12));
        return 0;
    }
    if (modo == "args") {
        for (int i = 2; i < argc; ++i) Escreve(STDOUT_FILENO, "[" + std::string(argv[i]) + "]\n");
        return 0;
    }
    if (modo == "ambiente") {
        for (char** v = environ; *v; ++v) Escreve(STDOUT_FILENO, std::string(*v) + "\n");
        return 0;
    }
    if (modo == "entrada") {
        long lidos = 0;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0) lidos += n;
        Escreve(STDOUT_FILENO, "lidos " + std::to_string(lidos));
        return 0;
    }
    if (modo == "sinal" && argc == 3) {
        Escreve(STDOUT_FILENO, "vivo\n");
        ::kill(::getpid(), std::atoi(argv[2]));
        Espera();
    }
    if (modo == "dorme") {
        Escreve(STDOUT_FILENO, "pronto\n");
        Espera();
    }
    if (modo == "descritores") {
        DIR* pasta = ::opendir("/proc/self/fd");
        if (!pasta) return 121;
        std::string lista;
        while (const dirent* entrada = ::readdir(pasta)) {
            if (entrada->d_name[0] == '.' || std::atoi(entrada->d_name) == ::dirfd(pasta)) continue;
            char alvo[4096] = {};
            const ssize_t n = ::readlink(("/proc/self/fd/" + std::string(entrada->d_name)).c_str(), alvo, sizeof alvo - 1);
            lista += std::string(entrada->d_name) + " " + (n > 0 ? std::string(alvo, static_cast<size_t>(n)) : "?") + "\n";
        }
        ::closedir(pasta);
        Escreve(STDOUT_FILENO, lista);
        return 0;
    }
    if (modo == "pronto_sai") {
        Escreve(STDOUT_FILENO, "pronto\n");
        return 0;
    }
    if (modo == "neto" && argc == 3) {
        const bool escreve = std::strcmp(argv[2], "escreve") == 0;
        // The line naming the grandchild goes out before the grandchild
        // writes anything; the child ends only once the grandchild writes.
        int vez[2], comecou[2];
        if (::pipe(vez) != 0 || ::pipe(comecou) != 0) return 121;
        const pid_t neto = ::fork();
        if (neto == 0) {
            char c;
            ::close(vez[1]);
            ::close(comecou[0]);
            while (::read(vez[0], &c, 1) < 0) {
            }
            if (escreve) {
                Escreve(STDOUT_FILENO, "x\n");
                ::close(comecou[1]);
                for (;;) Escreve(STDOUT_FILENO, "x\n");
            }
            ::close(comecou[1]);
            Espera();
        }
        if (neto < 0) return 121;
        ::close(comecou[1]);
        Escreve(STDOUT_FILENO, "neto " + std::to_string(neto) + "\npronto\n");
        ::close(vez[1]);
        char c;
        while (::read(comecou[0], &c, 1) < 0) {
        }
        if (escreve || std::strcmp(argv[2], "sai") == 0) return 0;
        Espera();
    }
    return 122;
}
