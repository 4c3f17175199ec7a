/*
 * Works out the program's name and folder from its executable's path, unless a folder set under
 * the lock takes precedence.
 */
#include "platform/PastaAplicacao.h"

#include <unistd.h>

#include <mutex>

#include "platform/ProcessosDoSistema.h"

namespace tv {

namespace {

std::mutex& TravaPasta() {
    static auto* trava = new std::mutex;
    return *trava;
}

std::string& PastaDefinida() {
    // Never destroyed, so it can still be read during exit.
    static auto* pasta = new std::string;
    return *pasta;
}

}  // namespace

std::string CaminhoExecutavel() { return CaminhoExecutavelDoProcesso(getpid()); }

std::string NomeExecutavel() {
    const std::string caminho = CaminhoExecutavel();
    const auto barra = caminho.rfind('/');
    return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

std::string PastaAplicacao() {
    {
        std::lock_guard<std::mutex> guarda(TravaPasta());
        // The returned copy is made before the lock is released.
        if (!PastaDefinida().empty()) return PastaDefinida();
    }
    const std::string caminho = CaminhoExecutavel();
    const auto barra = caminho.rfind('/');
    // The slash is kept: "/opt/app/prog" gives "/opt/app/".
    return barra == std::string::npos ? std::string("./") : caminho.substr(0, barra + 1);
}

void DefinePastaAplicacao(const std::string& pPasta) {
    std::lock_guard<std::mutex> guarda(TravaPasta());
    PastaDefinida() = pPasta;
    // Callers append file names directly, so "/tmp/t" is stored as "/tmp/t/".
    if (!pPasta.empty() && pPasta.back() != '/') PastaDefinida() += '/';
}

}  // namespace tv
