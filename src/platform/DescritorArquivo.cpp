/*
 * Gives a file descriptor a single owner that closes it, and builds on it openers that accept
 * regular files only. The openers return a TArquivoRegular that is either open or closed with its
 * reason: an errno in Erro, a text in Recusa, or neither when something other than a regular file
 * stands there; Motivo turns that into words. AbreArquivoRegular is the common path:
 * CriaArquivoNovo and AbreArquivoTrabalho add their flags and checks to it, and
 * SubstituiPorArquivoNovo removes the old file before creating the new one. Checks use the data of
 * the opened descriptor, which stays tied to the same file if the name changes.
 */
#include "platform/DescritorArquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tv {

TDescritorArquivo::~TDescritorArquivo() {
    // A negative number means no descriptor is held. An error from this close is lost; a caller
    // that must know about it calls Fecha first.
    if (vDescritor >= 0) ::close(vDescritor);
}

TDescritorArquivo::TDescritorArquivo(TDescritorArquivo&& pOutro) noexcept : vDescritor(pOutro.vDescritor) {
    // The source gives up the number, or two objects would close it.
    pOutro.vDescritor = -1;
}

TDescritorArquivo& TDescritorArquivo::operator=(TDescritorArquivo&& pOutro) noexcept {
    // Without this test a move onto itself would close the descriptor it is meant to keep.
    if (this != &pOutro) {
        if (vDescritor >= 0) ::close(vDescritor);
        vDescritor = pOutro.vDescritor;
        pOutro.vDescritor = -1;
    }
    return *this;
}

TDescritorArquivo TDescritorArquivo::Abre(const std::string& pCaminho, int pModo, mode_t pPermissoes) {
    int descritor = -1;
    do {
        // O_CLOEXEC keeps the descriptor from being inherited by programs the process executes. On
        // failure the object holds none and errno still tells why.
        descritor = ::open(pCaminho.c_str(), pModo | O_CLOEXEC, pPermissoes);
    } while (descritor < 0 && errno == EINTR);
    return TDescritorArquivo(descritor);
}

ssize_t TDescritorArquivo::Le(void* pDestino, size_t pTamanho) {
    auto* destino = static_cast<char*>(pDestino);
    size_t lidos = 0;
    // read may deliver less than asked, so it is repeated. A result shorter than pTamanho
    // therefore means the end of the file; an error gives -1 even after some bytes were read.
    while (lidos < pTamanho) {
        const ssize_t n = ::read(vDescritor, destino + lidos, pTamanho - lidos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        lidos += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(lidos);
}

ssize_t TDescritorArquivo::LeEm(void* pDestino, size_t pTamanho, off_t pPosicao) const {
    auto* destino = static_cast<char*>(pDestino);
    size_t lidos = 0;
    while (lidos < pTamanho) {
        // pread takes its own position and leaves the descriptor's offset where it was, which Le
        // depends on.
        const ssize_t n = ::pread(vDescritor, destino + lidos, pTamanho - lidos, pPosicao + static_cast<off_t>(lidos));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        lidos += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(lidos);
}

bool TDescritorArquivo::LeTudo(std::string& pConteudo) {
    char bloco[8192];
    for (;;) {
        const ssize_t lidos = Le(bloco, sizeof bloco);
        if (lidos < 0) return false;
        // Appends to what pConteudo already holds, and after a failure the blocks read so far stay
        // in it.
        pConteudo.append(bloco, static_cast<size_t>(lidos));
        // Le fills the block unless the file ends, so a short block is the last. A file of exactly
        // 8192 bytes takes a second pass that reads 0.
        if (static_cast<size_t>(lidos) < sizeof bloco) return true;
    }
}

bool TDescritorArquivo::EscreveTudo(const void* pOrigem, size_t pTamanho) {
    const auto* origem = static_cast<const char*>(pOrigem);
    size_t escritos = 0;
    while (escritos < pTamanho) {
        // write may take only part of the data; the rest follows in the next pass. After a failure
        // the file can hold a part of it.
        const ssize_t n = ::write(vDescritor, origem + escritos, pTamanho - escritos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // Nothing written and no error: errno must still tell the
            // caller that the write failed.
            errno = EIO;
            return false;
        }
        escritos += static_cast<size_t>(n);
    }
    return true;
}

bool TDescritorArquivo::Fecha() {
    if (vDescritor < 0) return true;
    const int descritor = vDescritor;
    // Forgotten before closing, so that the destructor cannot close the number again after the
    // system has given it to another file.
    vDescritor = -1;
    // close(2) is not retried on EINTR: the descriptor is gone either way.
    return ::close(descritor) == 0 || errno == EINTR;
}

std::string TArquivoRegular::Motivo() const {
    if (Aberto()) return {};
    // The order matters: a refusal text comes first, then the errno, and with neither the file was
    // not a regular one.
    if (!Recusa.empty()) return Recusa;
    if (Erro == ELOOP) return "há um link simbólico nesse nome.";
    return Erro != 0 ? DescricaoErro(Erro) : "não é um arquivo comum.";
}

TArquivoRegular AbreArquivoRegular(const std::string& pCaminho, int pModo, mode_t pPermissoes) {
    TArquivoRegular aberto;
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO with no writer.
    aberto.Arquivo = TDescritorArquivo::Abre(pCaminho, pModo | O_NONBLOCK, pPermissoes);
    if (!aberto.Aberto()) {
        aberto.Erro = errno;
        // A FIFO without a reader (ENXIO) or a folder (EISDIR) refuses a
        // writer: what stands there is no regular file, and is said so.
        struct stat dados {};
        if ((aberto.Erro == ENXIO || aberto.Erro == EISDIR) && ::stat(pCaminho.c_str(), &dados) == 0 &&
            !S_ISREG(dados.st_mode))
            aberto.Erro = 0;
        return aberto;
    }
    if (::fstat(aberto.Arquivo.Descritor(), &aberto.Dados) != 0) {
        // Saved before Fecha, whose close may change errno.
        aberto.Erro = errno;
        aberto.Arquivo.Fecha();
        return aberto;
    }
    if (!S_ISREG(aberto.Dados.st_mode)) {
        // Erro stays 0, which Motivo reads as not being a regular file.
        aberto.Arquivo.Fecha();
        return aberto;
    }
    // The flag was needed only for the open; it is removed unless the caller asked for it.
    if ((pModo & O_NONBLOCK) == 0) {
        const int modo = ::fcntl(aberto.Arquivo.Descritor(), F_GETFL);
        if (modo < 0 || ::fcntl(aberto.Arquivo.Descritor(), F_SETFL, modo & ~O_NONBLOCK) != 0) {
            aberto.Erro = errno;
            aberto.Arquivo.Fecha();
        }
    }
    return aberto;
}

TArquivoRegular DuplicaArquivoRegular(int pDescritor) {
    TArquivoRegular copia;
    // The copy is closed on its own and pDescritor stays with the caller, but both share one file
    // offset.
    copia.Arquivo = TDescritorArquivo(::fcntl(pDescritor, F_DUPFD_CLOEXEC, 0));
    if (!copia.Aberto() || ::fstat(copia.Arquivo.Descritor(), &copia.Dados) != 0) {
        copia.Erro = errno;
        copia.Arquivo.Fecha();
    } else if (!S_ISREG(copia.Dados.st_mode)) {
        copia.Arquivo.Fecha();
    }
    return copia;
}

TArquivoRegular CriaArquivoNovo(const std::string& pCaminho, int pModo, mode_t pPermissoes) {
    // O_EXCL makes an existing name fail with EEXIST, a symbolic link included.
    TArquivoRegular criado = AbreArquivoRegular(pCaminho, pModo | O_CREAT | O_EXCL | O_NOFOLLOW, pPermissoes);
    // O_CREAT applies the umask: the mode asked for is the mode the file has.
    if (criado.Aberto() && (criado.Dados.st_mode & 07777) != pPermissoes) {
        // With a umask of 022 a request for 0666 creates 0644, and fchmod restores it. The second
        // fstat brings Dados up to date with the new mode.
        if (::fchmod(criado.Arquivo.Descritor(), pPermissoes) != 0 ||
            ::fstat(criado.Arquivo.Descritor(), &criado.Dados) != 0) {
            criado.Erro = errno;
            criado.Arquivo.Fecha();
            ::unlink(pCaminho.c_str());
        }
    }
    return criado;
}

TArquivoRegular SubstituiPorArquivoNovo(const std::string& pCaminho, int pModo, mode_t pPermissoes) {
    struct stat dados {};
    // lstat looks at the name itself: a symbolic link is refused here, neither followed nor
    // removed.
    if (::lstat(pCaminho.c_str(), &dados) == 0) {
        if (!S_ISREG(dados.st_mode)) return TArquivoRegular{};
        // ENOENT means the file went away in between, which is the state wanted.
        if (::unlink(pCaminho.c_str()) != 0 && errno != ENOENT) {
            TArquivoRegular falha;
            falha.Erro = errno;
            return falha;
        }
    }
    TArquivoRegular criado = CriaArquivoNovo(pCaminho, pModo, pPermissoes);
    // Planted again after the removal: refused, as it would have been before.
    if (criado.Erro == EEXIST) criado.Erro = 0;
    return criado;
}

std::string MotivoArquivoTrabalho(const struct stat& pDados, const std::vector<uid_t>& pDonos) {
    bool dono = false;
    // An empty pDonos matches no owner, so every file is refused.
    for (const uid_t uid : pDonos) dono = dono || pDados.st_uid == uid;
    if (!dono) return "pertence ao usuário " + std::to_string(pDados.st_uid) + ", não ao esperado.";
    if (pDados.st_nlink != 1)
        return "tem " + std::to_string(pDados.st_nlink) + " nomes; um arquivo de trabalho tem um só.";
    return "";
}

TArquivoRegular AbreArquivoTrabalho(const std::string& pCaminho, int pModo, const std::vector<uid_t>& pDonos) {
    TArquivoRegular aberto = AbreArquivoRegular(pCaminho, pModo | O_NOFOLLOW);
    if (!aberto.Aberto()) return aberto;
    // An empty text means accepted; otherwise the text is kept for Motivo and the file is closed.
    aberto.Recusa = MotivoArquivoTrabalho(aberto.Dados, pDonos);
    if (!aberto.Recusa.empty()) aberto.Arquivo.Fecha();
    return aberto;
}

std::string LeArquivoPequeno(const std::string& pCaminho) {
    std::string conteudo;
    TDescritorArquivo arquivo = TDescritorArquivo::Abre(pCaminho, O_RDONLY);
    // A partial read is dropped, so the answer is the whole content or an empty text, which a
    // missing or empty file gives as well.
    if (arquivo.Aberto() && !arquivo.LeTudo(conteudo)) conteudo.clear();
    return conteudo;
}

std::string DescricaoErro(int pErrno) {
    char texto[256];
    // The returned pointer is used, not the buffer: this form of strerror_r may answer with a
    // fixed text and leave the buffer unused.
    return strerror_r(pErrno, texto, sizeof texto);
}

// To be called right after the failure, before another call changes errno.
std::string ErroDoSistema() { return DescricaoErro(errno); }

}  // namespace tv
