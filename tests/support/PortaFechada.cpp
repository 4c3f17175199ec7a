/*
 * Has the kernel pick a free loopback port, by binding with port 0, and answers its number after
 * closing the socket.
 */
#include "support/PortaFechada.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tv::teste {

int PortaFechada() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
    socklen_t tamanho = sizeof endereco;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    ::close(s);
    // The address holds the port in network byte order.
    return ntohs(endereco.sin_port);
}

}  // namespace tv::teste
