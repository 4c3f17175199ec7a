#include "support/ContaAberturas.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tv::teste {

ContaAberturas::ContaAberturas(const std::string& pArquivo)
    : vNome(std::filesystem::path(pArquivo).filename().string()) {
    vDescritor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (vDescritor < 0) throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(errno));
    const std::string pasta = std::filesystem::path(pArquivo).parent_path().string();
    // The kernel merges an event with an identical one still queued just
    // before it: with the closes watched too, two opens of a file in a row
    // stay two events.
    if (::inotify_add_watch(vDescritor, pasta.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        const int erro = errno;
        ::close(vDescritor);
        throw std::runtime_error("inotify_add_watch " + pasta + ": " + std::strerror(erro));
    }
}

ContaAberturas::~ContaAberturas() { ::close(vDescritor); }

void ContaAberturas::Drena() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t lidos = ::read(vDescritor, buffer, sizeof buffer);
        if (lidos <= 0) {
            if (lidos < 0 && errno == EINTR) continue;
            return;  // EAGAIN: nothing more queued
        }
        for (ssize_t i = 0; i < lidos;) {
            const auto* evento = reinterpret_cast<const inotify_event*>(buffer + i);
            if ((evento->mask & IN_OPEN) && evento->len > 0 && vNome == evento->name) ++vTotal;
            i += static_cast<ssize_t>(sizeof(inotify_event) + evento->len);
        }
    }
}

int ContaAberturas::Aberturas() {
    Drena();
    return vTotal;
}

void ContaAberturas::Zera() {
    Drena();
    vTotal = 0;
}

}  // namespace tv::teste
