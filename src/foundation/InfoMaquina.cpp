/*
 * Identifies the machine by its host name, IPv4 address and a disk or volume serial, asking the
 * system again at each call. A failed query gives an empty text. SerialHD prefers the first fixed
 * disk and falls back to the root file system, whose identifier comes from the matching
 * /dev/disk/by-uuid entry or, without one, from statvfs.
 */
#include "foundation/InfoMaquina.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/DescritorArquivo.h"

namespace tv {

namespace {

namespace fs = std::filesystem;

constexpr size_t TamanhoNomeMaquina = 15;
constexpr size_t TamanhoSerial = 40;

// Drops unprintable characters, such as the line feed that ends a sysfs value, then trims blanks
// and cuts to TamanhoSerial.
std::string ApenasVisiveis(const std::string& pTexto) {
    std::string saida;
    for (const char c : pTexto)
        if (std::isprint(static_cast<unsigned char>(c))) saida += c;
    const size_t inicio = saida.find_first_not_of(' ');
    if (inicio == std::string::npos) return "";
    saida = saida.substr(inicio, saida.find_last_not_of(' ') - inicio + 1);
    return saida.substr(0, TamanhoSerial);
}

bool DiscoVirtual(const std::string& pNome) {
    for (const char* prefixo : {"loop", "ram", "zram", "dm-", "md", "nbd"})
        if (pNome.rfind(prefixo, 0) == 0) return true;
    return false;
}

}  // namespace

std::string SerialVolumeRaiz() {
    struct stat raiz {};
    if (::stat("/", &raiz) == 0) {
        std::error_code erro;
        // If the folder cannot be opened, erro is set, the loop does not run and statvfs is tried
        // instead.
        for (fs::directory_iterator it("/dev/disk/by-uuid", erro), fim; !erro && it != fim; it.increment(erro)) {
            struct stat dispositivo {};
            // stat follows the link to the device node; its own device number (st_rdev) must be
            // the one the root folder lies on (st_dev).
            if (::stat(it->path().c_str(), &dispositivo) != 0 || !S_ISBLK(dispositivo.st_mode) ||
                dispositivo.st_rdev != raiz.st_dev)
                continue;
            std::string digitos;
            for (const char c : it->path().filename().string())
                if (std::isxdigit(static_cast<unsigned char>(c))) digitos += static_cast<char>(std::toupper(c));
            // "1a2b-3c4d" gives "1A2B3C4D"; a name with fewer than eight hexadecimal digits is
            // passed over.
            if (digitos.size() >= 8) return digitos.substr(0, 8);
        }
    }
    struct statvfs volume {};
    if (::statvfs("/", &volume) == 0 && volume.f_fsid != 0) {
        char texto[16];
        std::snprintf(texto, sizeof texto, "%08X", static_cast<unsigned>(volume.f_fsid & 0xFFFFFFFFu));
        return texto;
    }
    return "";
}

std::string SerialPrimeiroDiscoFixo(const std::string& pPastaBlocos) {
    std::vector<std::string> nomes;
    std::error_code erro;
    for (fs::directory_iterator it(pPastaBlocos, erro), fim; !erro && it != fim; it.increment(erro))
        nomes.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting makes "first" mean the same disk at each call, sda
    // before sdb.
    std::sort(nomes.begin(), nomes.end());
    for (const auto& nome : nomes) {
        const fs::path disco = fs::path(pPastaBlocos) / nome;
        if (DiscoVirtual(nome) || !fs::exists(disco / "device", erro)) continue;
        if (ApenasVisiveis(LeArquivoPequeno(disco / "removable")) == "1") continue;
        for (const auto* arquivo : {"serial", "device/serial"}) {
            const std::string serial = ApenasVisiveis(LeArquivoPequeno(disco / arquivo));
            if (!serial.empty()) return serial;
        }
        // SCSI unit serial number page: 4 header bytes, byte 3 the length.
        const std::string pagina = LeArquivoPequeno(disco / "device/vpd_pg80");
        // A length byte of 8 takes bytes 4 to 11; substr stops at the end of the page when the
        // length runs past it.
        if (pagina.size() > 4)
            return ApenasVisiveis(pagina.substr(4, static_cast<unsigned char>(pagina[3])));
        // Only the first disk that qualifies is asked; when it has no serial, later disks are not
        // tried.
        return "";
    }
    return "";
}

TInfoMaquina& TInfoMaquina::get() {
    // Created on first use and never deleted, so it stays valid while other static objects are
    // destroyed at exit.
    static TInfoMaquina* instancia = new TInfoMaquina;
    return *instancia;
}

std::string TInfoMaquina::NomeMaquina() const {
    char nome[256] = {};
    // The last byte is held back as terminator, since a truncated host name may come without one.
    if (::gethostname(nome, sizeof nome - 1) != 0) return "";
    return std::string(nome).substr(0, TamanhoNomeMaquina);
}

std::string TInfoMaquina::IPMaquina() const {
    char nome[256] = {};
    if (::gethostname(nome, sizeof nome - 1) != 0) return "";
    addrinfo pedido{};
    pedido.ai_family = AF_INET;
    addrinfo* resultado = nullptr;
    if (::getaddrinfo(nome, nullptr, &pedido, &resultado) != 0 || !resultado) return "";
    std::string ip;
    for (const addrinfo* item = resultado; item && ip.empty(); item = item->ai_next) {
        if (item->ai_family != AF_INET) continue;
        const auto* endereco = reinterpret_cast<const sockaddr_in*>(item->ai_addr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&endereco->sin_addr.s_addr);
        ip = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
             std::to_string(bytes[3]);
    }
    ::freeaddrinfo(resultado);
    return ip;
}

TWinVersion TInfoMaquina::GetWinVersion() const { return TWinVersion::wvUnknown; }

std::string TInfoMaquina::SerialHD() const {
    const std::string serial = SerialPrimeiroDiscoFixo("/sys/block");
    return serial.empty() ? SerialVolumeRaiz() : serial;
}

}  // namespace tv
