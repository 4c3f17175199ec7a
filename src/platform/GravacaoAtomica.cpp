#include "platform/GravacaoAtomica.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace tv {

TSaidaAtomica::TSaidaAtomica(std::string pDestino, mode_t pModo) : vDestino(std::move(pDestino)) {
    const auto pai = std::filesystem::path(vDestino).parent_path();
    vPasta = pai.empty() ? std::string(".") : pai.string();
    vTemporario = vPasta + "/." + std::filesystem::path(vDestino).filename().string() + ".XXXXXX";
    vArquivo = TDescritorArquivo(::mkostemp(vTemporario.data(), O_CLOEXEC));
    if (!vArquivo.Aberto()) {
        vErro = errno;
        vTemporario.clear();
    } else if (::fchmod(vArquivo.Descritor(), pModo) != 0) {
        vErro = errno;
    }
}

TSaidaAtomica::~TSaidaAtomica() {
    if (!vPublicado && !vTemporario.empty()) {
        vArquivo.Fecha();
        ::unlink(vTemporario.c_str());
    }
}

int TSaidaAtomica::Publica(bool pSincroniza) {
    if (vErro != 0) return vErro;
    int erro = 0;
    if (pSincroniza && ::fsync(vArquivo.Descritor()) != 0) erro = errno;
    if (!vArquivo.Fecha() && erro == 0) erro = errno;
    if (erro == 0 && ::rename(vTemporario.c_str(), vDestino.c_str()) != 0) erro = errno;
    if (erro != 0) {
        ::unlink(vTemporario.c_str());
        vTemporario.clear();
        return vErro = erro;
    }
    vPublicado = true;
    if (!pSincroniza) return 0;
    TDescritorArquivo pasta = TDescritorArquivo::Abre(vPasta, O_RDONLY | O_DIRECTORY);
    if (!pasta.Aberto()) return errno;
    if (::fsync(pasta.Descritor()) != 0 && errno != EINVAL) return errno;
    return 0;
}

int GravaArquivoAtomicamente(const std::string& pCaminho, std::string_view pConteudo, mode_t pModo) {
    TSaidaAtomica saida(pCaminho, pModo);
    if (saida.Erro() != 0) return saida.Erro();
    if (!saida.Arquivo().EscreveTudo(pConteudo.data(), pConteudo.size())) return errno;
    return saida.Publica(true);
}

}  // namespace tv
