/*
 * Runs one poll loop on a thread of its own over an eventfd, the listening socket and the
 * connections still being read. The constructor is already listening before it starts that thread,
 * so a client can connect as soon as the object exists. An accepted connection is read up to the
 * byte limit, then reset or left out of the poll set with its socket open. The destructor makes
 * the eventfd readable, joins the thread and only then closes the two descriptors the loop was
 * using.
 */
#include "fakes/ServidorTcpFalso.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tv::teste {

ServidorTcpFalso::ServidorTcpFalso(TComportamento pComportamento, uint64_t pBytesAntes)
    : vComportamento(pComportamento), vBytesAntes(pBytesAntes) {
    vEscuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    vParada = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (vEscuta < 0 || vParada < 0 || ::bind(vEscuta, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
        ::listen(vEscuta, 16) != 0 || ::getsockname(vEscuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
        throw std::runtime_error("fake TCP server: cannot listen");
    vPorta = ntohs(endereco.sin_port);
    // Started last: Serve() uses both descriptors, and a throw above leaves no thread to join.
    vThread = std::thread([this] { Serve(); });
}

ServidorTcpFalso::~ServidorTcpFalso() {
    const uint64_t um = 1;
    [[maybe_unused]] const auto escrito = ::write(vParada, &um, sizeof um);
    vThread.join();
    ::close(vEscuta);
    ::close(vParada);
}

std::string ServidorTcpFalso::Url() const {
    return "http://127.0.0.1:" + std::to_string(vPorta);
}

void ServidorTcpFalso::Serve() {
    struct TConexao {
        int Socket;
        uint64_t Lidos = 0;
        bool Lendo = true;
    };
    std::vector<TConexao> conexoes;
    std::vector<char> bloco(1 << 16);
    for (;;) {
        std::vector<pollfd> espera = {{vParada, POLLIN, 0}, {vEscuta, POLLIN, 0}};
        // Positions, not pointers: accepting a connection below may reallocate conexoes. Entries
        // are not removed, so a position stays valid.
        std::vector<size_t> indices;
        for (size_t i = 0; i < conexoes.size(); ++i)
            if (conexoes[i].Lendo) {
                espera.push_back({conexoes[i].Socket, POLLIN, 0});
                indices.push_back(i);
            }
        if (::poll(espera.data(), espera.size(), -1) < 0) continue;
        if (espera[0].revents) break;
        if (espera[1].revents & POLLIN) {
            const int socket = ::accept4(vEscuta, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket >= 0) {
                ++vConexoes;
                conexoes.push_back({socket});
            }
        }
        for (size_t k = 2; k < espera.size(); ++k) {
            if (!espera[k].revents) continue;
            TConexao& conexao = conexoes[indices[k - 2]];
            // With a limit of 100000, after a full first read of 65536 bytes the next is capped at
            // 34464, so Lidos cannot pass the limit and this cannot wrap.
            const uint64_t falta = vBytesAntes - conexao.Lidos;
            ssize_t lidos = 0;
            if (falta > 0) {
                lidos = ::recv(conexao.Socket, bloco.data(), std::min<uint64_t>(falta, bloco.size()), 0);
                if (lidos > 0) {
                    conexao.Lidos += static_cast<uint64_t>(lidos);
                    vBytes += static_cast<uint64_t>(lidos);
                }
            }
            if (lidos > 0 && conexao.Lidos < vBytesAntes) continue;
            // Poll reports unread data again at once, so a finished connection must leave the set
            // or the loop would spin.
            conexao.Lendo = false;
            if (vComportamento == TComportamento::Reinicia || lidos < 0 || (falta > 0 && lidos == 0)) {
                // Closing with a zero linger time sends an RST instead of a FIN.
                const linger imediato{1, 0};
                ::setsockopt(conexao.Socket, SOL_SOCKET, SO_LINGER, &imediato, sizeof imediato);
                ::close(conexao.Socket);
                conexao.Socket = -1;
            }
        }
    }
    for (const auto& conexao : conexoes)
        if (conexao.Socket >= 0) ::close(conexao.Socket);
}

}  // namespace tv::teste
