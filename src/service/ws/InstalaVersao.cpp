/*
 * Replaces an executable with a new program by way of a temporary copy, which is written, verified
 * and finally renamed over the target. One descriptor stays open on that copy from its creation
 * until just before the rename. The helpers return false with errno or a reason, and failures
 * after the copy exists pass through one lambda that deletes it.
 */
#include "service/ws/InstalaVersao.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/DescritorArquivo.h"
#include "platform/Texto.h"
#include "service/ws/AssinaturaVersao.h"

namespace tv::ws {

namespace {

namespace fs = std::filesystem;

// Copies pOrigem's bytes into the open pDestino; false with errno set.
bool CopiaConteudo(const std::string& pOrigem, TDescritorArquivo& pDestino) {
    TArquivoRegular aberto = AbreArquivoRegular(pOrigem, O_RDONLY);
    if (!aberto.Aberto()) {
        // The caller's message is built from errno, so the outcome of the open is put there, with
        // EINVAL for a path that is not a regular file.
        errno = aberto.NaoComum() ? EINVAL : aberto.Erro;
        return false;
    }
    TDescritorArquivo& origem = aberto.Arquivo;
    std::vector<char> bloco(64 * 1024);
    for (;;) {
        const ssize_t lidos = origem.Le(bloco.data(), bloco.size());
        if (lidos < 0) return false;
        if (lidos == 0) return true;
        if (!pDestino.EscreveTudo(bloco.data(), static_cast<size_t>(lidos))) return false;
    }
}

// The current executable kept under pAntigo (link, else copy).
bool GuardaAntigo(const std::string& pExecutavel, const std::string& pAntigo, std::string& pMotivo) {
    // The name must be free first: link fails on an existing name and O_EXCL refuses one. ENOENT
    // means there was nothing to remove.
    if (::unlink(pAntigo.c_str()) != 0 && errno != ENOENT) {
        pMotivo = "não foi possível remover " + pAntigo + ": " + ErroDoSistema();
        return false;
    }
    // Both names now share one inode; the later rename replaces just the executable's name, so the
    // old bytes stay under pAntigo.
    if (::link(pExecutavel.c_str(), pAntigo.c_str()) == 0) return true;
    TDescritorArquivo copia = TDescritorArquivo::Abre(pAntigo, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (copia.Aberto() && CopiaConteudo(pExecutavel, copia) && copia.Fecha()) return true;
    // Built before the unlink, which could overwrite errno.
    pMotivo = "não foi possível guardar o executável atual em " + pAntigo + ": " + ErroDoSistema();
    ::unlink(pAntigo.c_str());
    return false;
}

}  // namespace

bool InstalaVersao(const std::string& pNovo, const std::string& pExecutavel, const std::string& pPastaAntigos,
                   const std::string& pChavePublica, std::string& pMotivo) {
    if (AparaBrancos(pChavePublica).empty()) {
        pMotivo = "nenhuma chave pública de atualização configurada (ChavePublicaAtualizacao)";
        return false;
    }
    const fs::path executavel(pExecutavel);
    // Same folder as the target, since rename cannot cross file systems. For "app" the template is
    // ".app.nova.XXXXXX", whose X's mkostemp overwrites.
    std::string modelo = (executavel.parent_path() / ("." + executavel.filename().string() + ".nova.XXXXXX")).string();
    TDescritorArquivo temporario(::mkostemp(modelo.data(), O_CLOEXEC));
    if (!temporario.Aberto()) {
        pMotivo = "não foi possível criar o arquivo temporário em " + executavel.parent_path().string() + ": " +
                  ErroDoSistema();
        return false;
    }
    const std::string copia = modelo;
    const auto falha = [&](std::string pTexto) {
        ::unlink(copia.c_str());
        pMotivo = std::move(pTexto);
        return false;
    };
    // The bytes are forced to disk before the rename can expose them under the executable's name.
    if (!CopiaConteudo(pNovo, temporario) || ::fsync(temporario.Descritor()) != 0)
        return falha("não foi possível copiar " + pNovo + ": " + ErroDoSistema());
    std::string motivo;
    if (!AssinaturaConfere(copia, ArquivoAssinatura(pNovo), pChavePublica, motivo))
        return falha(pNovo + ": " + motivo);
    std::error_code erro;
    // A first installation has nothing to keep. The folder is joined as plain text, so
    // pPastaAntigos must bring its final slash.
    if (fs::exists(executavel, erro)) {
        std::string motivoAntigo;
        if (!GuardaAntigo(pExecutavel, pPastaAntigos + "OLD-" + executavel.filename().string(), motivoAntigo))
            return falha(motivoAntigo);
    }
    if (::fchmod(temporario.Descritor(), 0755) != 0 || !temporario.Fecha() ||
        ::rename(copia.c_str(), pExecutavel.c_str()) != 0)
        return falha("não foi possível substituir " + pExecutavel + ": " + ErroDoSistema());
    const TDescritorArquivo pasta =
        TDescritorArquivo::Abre(executavel.parent_path().string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The result is ignored because the new program is already in place.
    if (pasta.Aberto()) ::fsync(pasta.Descritor());
    return true;
}

}  // namespace tv::ws
