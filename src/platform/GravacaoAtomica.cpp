#include "platform/GravacaoAtomica.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/DescritorArquivo.h"

namespace tv {

int GravaArquivoAtomicamente(const std::string& pCaminho, std::string_view pConteudo, mode_t pModo) {
    const auto pai = std::filesystem::path(pCaminho).parent_path();
    const std::string pasta = pai.empty() ? std::string(".") : pai.string();
    std::string modelo = pasta + "/." + std::filesystem::path(pCaminho).filename().string() + ".XXXXXX";
    TDescritorArquivo temporario(::mkostemp(modelo.data(), O_CLOEXEC));
    if (!temporario.Aberto()) return errno;
    int erro = 0;
    if (::fchmod(temporario.Descritor(), pModo) != 0 ||
        !temporario.EscreveTudo(pConteudo.data(), pConteudo.size()) || ::fsync(temporario.Descritor()) != 0)
        erro = errno;
    if (!temporario.Fecha() && erro == 0) erro = errno;
    if (erro == 0 && ::rename(modelo.c_str(), pCaminho.c_str()) != 0) erro = errno;
    if (erro != 0) {
        ::unlink(modelo.c_str());
        return erro;
    }
    TDescritorArquivo dir = TDescritorArquivo::Abre(pasta, O_RDONLY | O_DIRECTORY);
    if (!dir.Aberto()) return errno;
    if (::fsync(dir.Descritor()) != 0 && errno != EINVAL) return errno;
    return 0;
}

}  // namespace tv
