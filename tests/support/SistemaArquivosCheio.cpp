/*
 * Fills a tmpfs with empty files until the kernel answers ENOSPC, inside a mount namespace of the
 * calling thread. The order of the steps matters: propagation is cut before the mount, and the
 * caller's files are made before the filler takes the inodes that are left.
 */
#include "support/SistemaArquivosCheio.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tv::teste {

namespace {

[[noreturn]] void Falhou(const std::string& pChamada) {
    throw std::runtime_error(pChamada + ": " + std::strerror(errno));
}

}  // namespace

SistemaArquivosCheio::SistemaArquivosCheio(const std::string& pPasta, const std::vector<std::string>& pArquivos)
    : vPasta(pPasta) {
    if (::unshare(CLONE_NEWNS) != 0) Falhou("unshare(CLONE_NEWNS)");
    // Private from here on: the mount below never propagates to the
    // namespace the thread came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) Falhou("mount --make-rprivate /");
    if (::mount("tidevault-cheio", vPasta.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,nr_inodes=32,mode=0777") !=
        0)
        Falhou("mount tmpfs " + vPasta);
    for (const auto& nome : pArquivos) {
        const int descritor = ::open((vPasta + "/" + nome).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
        if (descritor < 0) Falhou("open " + nome);
        ::close(descritor);
    }
    // The fillers are empty, so they use up inodes and leave the data space to the caller's files.
    // With nr_inodes=32 the loop ends within about thirty passes.
    for (int i = 0;; ++i) {
        const int descritor =
            ::open((vPasta + "/.ocupa-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descritor >= 0) {
            ::close(descritor);
            continue;
        }
        if (errno == ENOSPC) break;
        Falhou("open .ocupa-" + std::to_string(i));
    }
}

// MNT_DETACH unhooks the mount even while a file in it is still open, where a plain unmount would
// fail with EBUSY.
SistemaArquivosCheio::~SistemaArquivosCheio() { ::umount2(vPasta.c_str(), MNT_DETACH); }

}  // namespace tv::teste
