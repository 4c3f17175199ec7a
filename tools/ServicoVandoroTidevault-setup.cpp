// Installation step: merges the default settings into the registry store.
//
//   tidevault-setup DEFAULTS.json
//
// DEFAULTS.json is a file in the store's own form. The store is the file
// named by TIDEVAULT_REGISTRY_FILE, else /etc/qvx-zavevezodev/registry.json.
// Only keys and values that the store lacks are written: a value an operator
// set is never replaced. Prints how many values it added, never a value.
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/ConteudoRegistro.h"
#include "platform/RegistroArquivo.h"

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
        const tv::TConteudoRegistro conteudo = tv::TRegistroArquivo(padroes).Le();
        tv::TRegistroArquivo destino(tv::TRegistroArquivo::CaminhoConfigurado());
        const int adicionados = destino.MesclaAusentes(conteudo);
        std::printf("tidevault-setup: %d value(s) added to %s\n", adicionados, destino.Caminho().c_str());
        return 0;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "tidevault-setup: %s\n", E.what());
        return 1;
    }
}
