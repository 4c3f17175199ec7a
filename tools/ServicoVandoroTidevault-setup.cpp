// Installation step: merges the default settings into the registry store.
//
//   tidevault-setup DEFAULTS.json
//
// DEFAULTS.json is a file in the store's own form. The store is the file
// named by TIDEVAULT_REGISTRY_FILE, else /etc/qvx-zavevezodev/registry.json.
// Only keys and values that the store lacks are written: a value an operator
// set is never replaced. Prints how many values it added, never a value.
//
// The key of the encrypted backup archives has no default: an installation
// without one gets a random key of its own here, from the kernel's secure
// random source, which from then on is kept like any other value.
//
// The store holds secrets (that key, the OAuth client secret, the database
// login), so the step leaves it with mode 0600: every write of the store
// makes it so, and a store the step has nothing to add to, found readable
// or writable by group or others, is narrowed too, with a line saying so
// (the service itself only warns about such a store at each start).
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "foundation/Definicoes.h"
#include "platform/ConteudoRegistro.h"
#include "platform/RegistroArquivo.h"
#include "platform/Texto.h"

namespace {

// 16 bytes of the kernel's random source as 32 hexadecimal digits: each
// setting the setup step makes is such a key.
std::string ChaveAleatoria() {
    unsigned char chave[16];
    size_t obtidos = 0;
    while (obtidos < sizeof chave) {
        const ssize_t n = ::getrandom(chave + obtidos, sizeof chave - obtidos, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("no random source for the archive key");
        obtidos += static_cast<size_t>(n);
    }
    return tv::MaiusculasAscii(tv::Hexadecimal(chave, sizeof chave));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tidevault-setup DEFAULTS.json\n");
        return 2;
    }
    try {
        const std::string padroes = argv[1];
        struct stat info;
        if (::stat(padroes.c_str(), &info) != 0) {
            std::fprintf(stderr, "tidevault-setup: defaults file \"%s\" not found\n", padroes.c_str());
            return 1;
        }
        tv::TConteudoRegistro conteudo = tv::TRegistroArquivo(padroes).Le();
        for (const auto* gerada : tv::definicao::GeradasNaInstalacao)
            if (!conteudo.Valor(tv::CaminhoChaveDefinicoes, gerada->Nome))
                conteudo.GravaValor(tv::CaminhoChaveDefinicoes, gerada->Nome,
                                    tv::TValorRegistro::DeTexto(ChaveAleatoria()));
        tv::TRegistroArquivo destino(tv::TRegistroArquivo::CaminhoConfigurado());
        const int adicionados = destino.MesclaAusentes(conteudo);
        std::printf("tidevault-setup: %d value(s) added to %s\n", adicionados, destino.Caminho().c_str());
        // chmod follows a link at the path to the store the operator keeps
        // elsewhere, as the writes do.
        if (::stat(destino.Caminho().c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
            if (::chmod(destino.Caminho().c_str(), 0600) != 0) {
                std::fprintf(stderr, "tidevault-setup: cannot change the mode of %s: %s\n", destino.Caminho().c_str(),
                             std::strerror(errno));
                return 1;
            }
            std::printf("tidevault-setup: mode of %s changed from %04o to 0600\n", destino.Caminho().c_str(),
                        static_cast<unsigned>(info.st_mode & 07777));
        }
        return 0;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "tidevault-setup: %s\n", E.what());
        return 1;
    }
}
