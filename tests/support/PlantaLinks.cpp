/*
 * Runs background threads that put symbolic links over given names, each by making the link under
 * a side name and renaming it into place. One class replants in a loop, one waits for inotify to
 * tell of a file's creation, and one keeps checking for a regular file. Progress and the stop
 * request pass between thread and owner through atomics, and each destructor sets vParar and joins
 * before the members go.
 */
#include "support/PlantaLinks.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tv::teste {

TPlantadorDeLinks::TPlantadorDeLinks(std::vector<std::string> pNomes, std::string pAlvo)
    : vNomes(std::move(pNomes)), vAlvo(std::move(pAlvo)) {
    vThread = std::thread([this] {
        while (!vParar) {
            for (const std::string& nome : vNomes) {
                // A side link left from a round whose rename failed would make symlink fail, so it
                // is cleared first.
                const std::string link = nome + ".plantado";
                ::unlink(link.c_str());
                if (::symlink(vAlvo.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), nome.c_str()) == 0)
                    ++vPlantados;
            }
            std::this_thread::yield();
        }
        for (const std::string& nome : vNomes) ::unlink((nome + ".plantado").c_str());
    });
}

TPlantadorDeLinks::~TPlantadorDeLinks() {
    vParar = true;
    vThread.join();
}

bool TPlantadorDeLinks::AguardaPlantados(uint64_t pQuantos) const {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (vPlantados < pQuantos) {
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// vLink is built from vNome because pNome has been moved from by then; this relies on vNome being
// declared first.
TPlantaAoCriar::TPlantaAoCriar(const std::string& pGatilho, std::string pNome, const std::string& pAlvo)
    : vNome(std::move(pNome)), vLink(vNome + ".plantado") {
    const std::filesystem::path gatilho(pGatilho);
    // Made beforehand: at the moment only the rename is left to do.
    ::unlink(vLink.c_str());
    if (::symlink(pAlvo.c_str(), vLink.c_str()) != 0)
        throw std::runtime_error("symlink " + vLink + ": " + std::strerror(errno));
    // The watch is in place before the constructor returns, so a trigger created right afterwards
    // is seen even if the thread starts late.
    vAvisos = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (vAvisos < 0 || ::inotify_add_watch(vAvisos, gatilho.parent_path().c_str(), IN_CREATE) < 0) {
        // Saved first, as close and unlink may change errno.
        const std::string erro = std::strerror(errno);
        if (vAvisos >= 0) ::close(vAvisos);
        ::unlink(vLink.c_str());
        throw std::runtime_error("inotify " + gatilho.parent_path().string() + ": " + erro);
    }
    vThread = std::thread([this, nomeGatilho = gatilho.filename().string()] {
        alignas(inotify_event) char eventos[8192];
        while (!vParar && !vPlantado) {
            pollfd espera{vAvisos, POLLIN, 0};
            // The 50 ms limit lets the loop see vParar when no event comes.
            if (::poll(&espera, 1, 50) <= 0) continue;
            const ssize_t lidos = ::read(vAvisos, eventos, sizeof eventos);
            for (ssize_t i = 0; i < lidos;) {
                const auto* evento = reinterpret_cast<const inotify_event*>(eventos + i);
                // The name is padded with nulls within len, so it is compared as a C string.
                if (evento->len > 0 && nomeGatilho == evento->name && ::rename(vLink.c_str(), vNome.c_str()) == 0)
                    vPlantado = true;
                // Records vary in size: a 16-byte header with a len of 32 puts the next one 48
                // bytes on.
                i += static_cast<ssize_t>(sizeof(inotify_event) + evento->len);
            }
        }
    });
}

TPlantaAoCriar::~TPlantaAoCriar() {
    vParar = true;
    if (vThread.joinable()) vThread.join();
    // Closed only after the join, as the thread polls this descriptor.
    if (vAvisos >= 0) ::close(vAvisos);
    ::unlink(vLink.c_str());
}

TTrocaArquivoPorLink::TTrocaArquivoPorLink(std::string pNome, std::string pAlvo)
    : vNome(std::move(pNome)), vAlvo(std::move(pAlvo)) {
    vThread = std::thread([this] {
        const std::string link = vNome + ".trocado";
        while (!vParar) {
            struct stat dados {};
            // lstat looks at the link itself, so a link already planted is not swapped or counted
            // again until a regular file replaces it.
            if (::lstat(vNome.c_str(), &dados) == 0 && S_ISREG(dados.st_mode)) {
                ::unlink(link.c_str());
                if (::symlink(vAlvo.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), vNome.c_str()) == 0)
                    ++vTrocas;
            }
            std::this_thread::yield();
        }
        ::unlink(link.c_str());
    });
}

TTrocaArquivoPorLink::~TTrocaArquivoPorLink() {
    vParar = true;
    vThread.join();
}

}  // namespace tv::teste
