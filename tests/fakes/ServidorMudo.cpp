/*
 * Takes TCP clients and never sends them a byte. The constructor binds, learns the port and starts
 * the thread, which polls the stop pipe, the listening socket and the clients together; the
 * destructor writes to the pipe and joins the thread before it closes what they shared.
 */
#include "fakes/ServidorMudo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace tv::teste {

ServidorMudo::ServidorMudo() {
    vEscuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    // sin_port stays 0, so bind picks a free port and getsockname writes it back into endereco.
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (vEscuta < 0 || ::bind(vEscuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::listen(vEscuta, 16) != 0 || ::getsockname(vEscuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0 ||
        ::pipe2(vParada, O_CLOEXEC) != 0) {
        if (vEscuta >= 0) ::close(vEscuta);
        throw std::runtime_error("ServidorMudo: não foi possível escutar em 127.0.0.1");
    }
    vPorta = ntohs(endereco.sin_port);
    vThread = std::thread([this] { Serve(); });
}

ServidorMudo::~ServidorMudo() {
    const char fim = 0;
    (void)!::write(vParada[1], &fim, 1);
    vThread.join();
    ::close(vParada[0]);
    ::close(vParada[1]);
    ::close(vEscuta);
}

void ServidorMudo::Serve() {
    std::vector<pollfd> fds{{vParada[0], POLLIN, 0}, {vEscuta, POLLIN, 0}};
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int cliente = ::accept4(vEscuta, nullptr, nullptr, SOCK_CLOEXEC);
            if (cliente >= 0) fds.push_back({cliente, POLLIN, 0});
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            char descarte[512];
            if (::read(fds[i].fd, descarte, sizeof descarte) <= 0) {
                ::close(fds[i].fd);
                // erase gets the current index and i steps back, so the loop's ++i lands on the
                // client that moved into this slot: erasing index 2 leaves 1, then 2 again.
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i--));
            }
        }
    }
    for (std::size_t i = 2; i < fds.size(); ++i) ::close(fds[i].fd);
}

}  // namespace tv::teste
