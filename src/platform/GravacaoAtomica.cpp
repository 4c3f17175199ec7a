/*
 * Writes a file beside its target and renames it into place. The constructor creates the
 * temporary, the caller writes through Arquivo(), and both publishing calls end in PublicaComo. An
 * error kept in vErro blocks later publishing. Links are not followed here: a caller resolves them
 * first with DestinoDeGravacao.
 */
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
    // Sharing the target's folder keeps the rename within one file system. "a.txt" gives
    // "./.a.txt.XXXXXX", whose X's mkostemp replaces in place.
    vTemporario = vPasta + "/." + std::filesystem::path(vDestino).filename().string() + ".XXXXXX";
    vArquivo = TDescritorArquivo(::mkostemp(vTemporario.data(), O_CLOEXEC));
    if (!vArquivo.Aberto()) {
        vErro = errno;
        // An empty name tells the destructor there is nothing to unlink; after a failed fchmod the
        // name stays, so the file is removed.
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

int TSaidaAtomica::Publica(bool pSincroniza) { return PublicaComo(pSincroniza, false); }

int TSaidaAtomica::PublicaAberto(bool pSincroniza) { return PublicaComo(pSincroniza, true); }

int TSaidaAtomica::PublicaComo(bool pSincroniza, bool pMantemAberto) {
    if (vErro != 0) return vErro;
    int erro = 0;
    if (pSincroniza && ::fsync(vArquivo.Descritor()) != 0) erro = errno;
    if (!pMantemAberto && !vArquivo.Fecha() && erro == 0) erro = errno;
    if (erro == 0 && ::rename(vTemporario.c_str(), vDestino.c_str()) != 0) erro = errno;
    if (erro != 0) {
        vArquivo.Fecha();
        ::unlink(vTemporario.c_str());
        vTemporario.clear();
        return vErro = erro;
    }
    // The target is already replaced here, so a folder error below is returned without undoing it
    // or setting vErro.
    vPublicado = true;
    if (!pSincroniza) return 0;
    TDescritorArquivo pasta = TDescritorArquivo::Abre(vPasta, O_RDONLY | O_DIRECTORY);
    if (!pasta.Aberto()) return errno;
    // Some file systems answer EINVAL when asked to sync a folder; that counts as success.
    if (::fsync(pasta.Descritor()) != 0 && errno != EINVAL) return errno;
    return 0;
}

int DestinoDeGravacao(const std::string& pCaminho, std::string& pDestino) {
    constexpr int MaximoLinks = 40;
    std::string atual = pCaminho;
    // Forty links can be followed, as the 41st pass examines the last target; another link there
    // ends in ELOOP.
    for (int i = 0; i <= MaximoLinks; ++i) {
        struct stat dados {};
        if (::lstat(atual.c_str(), &dados) != 0) {
            if (errno != ENOENT) return errno;
        } else if (S_ISLNK(dados.st_mode)) {
            std::error_code erro;
            const std::filesystem::path alvo = std::filesystem::read_symlink(atual, erro);
            if (erro) return erro.value();
            atual = alvo.is_absolute() ? alvo.string() : (std::filesystem::path(atual).parent_path() / alvo).string();
            continue;
        }
        pDestino = atual;
        return 0;
    }
    return ELOOP;
}

int GravaArquivoAtomicamente(const std::string& pCaminho, std::string_view pConteudo, mode_t pModo) {
    TSaidaAtomica saida(pCaminho, pModo);
    if (saida.Erro() != 0) return saida.Erro();
    // The errno is copied out before the destructor's close and unlink can change it.
    if (!saida.Arquivo().EscreveTudo(pConteudo.data(), pConteudo.size())) return errno;
    return saida.Publica(true);
}

}  // namespace tv
