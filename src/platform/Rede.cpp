/*
 * Answers from the kernel's interface list whether the machine has a network connection, and
 * starts libcurl once for the whole process.
 */
#include "platform/Rede.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <mutex>

namespace tv {

bool RedeConfigurada() {
    ifaddrs* lista = nullptr;
    if (::getifaddrs(&lista) != 0) return false;
    bool configurada = false;
    for (const ifaddrs* item = lista; item && !configurada; item = item->ifa_next) {
        // An interface without an address is still listed, with a null ifa_addr, so this test must
        // precede the read of its family.
        if (!item->ifa_addr) continue;
        const int familia = item->ifa_addr->sa_family;
        configurada = (familia == AF_INET || familia == AF_INET6) && (item->ifa_flags & IFF_UP) &&
                      (item->ifa_flags & IFF_RUNNING) && !(item->ifa_flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(lista);
    return configurada;
}

void IniciaCurl() {
    static std::once_flag inicio;
    std::call_once(inicio, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace tv
