/*
 * Checks how the machine is identified: disk serial, host name, IP address and system version. The
 * serial search takes its root folder as an argument, so the first test can run it on made-up disk
 * trees in temporary folders. The second test asks the shared TInfoMaquina object about the real
 * machine, where results vary, and so compares with the system's own answers or checks only the
 * form.
 */
#include "foundation/InfoMaquina.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "support/PastaTemporaria.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using teste::EscreveArquivo;
using teste::PastaTemporaria;

// A disk of a fake /sys/block tree.
struct Disco {
    std::string nome;
    bool temDispositivo;
    std::string removivel;
    std::string arquivo;  // file holding the serial, relative to the disk
    std::string conteudo;
};

// An empty arquivo builds a disk without a serial file, while the removable flag is written for
// every disk.
void Monta(const PastaTemporaria& pPasta, const std::vector<Disco>& pDiscos) {
    for (const auto& d : pDiscos) {
        fs::create_directories(pPasta / d.nome);
        if (d.temDispositivo) fs::create_directories(pPasta / (d.nome + "/device"));
        EscreveArquivo(pPasta / (d.nome + "/removable"), d.removivel + "\n");
        if (!d.arquivo.empty()) EscreveArquivo(pPasta / (d.nome + "/" + d.arquivo), d.conteudo);
    }
}

TEST(InfoMaquinaTest, SerialComesFromTheFirstFixedDisk) {
    // The explicit length 4 keeps the zero bytes; without it the string would end at the first one
    // and be empty.
    const std::string pagina80 = std::string("\x00\x80\x00\x0d", 4) + "  WD-1234567 \x00\x00";
    struct Caso {
        std::vector<Disco> discos;
        std::string serial;
    };
    // In the first case loop0 has no device folder and sda is removable, so sdb answers, with
    // header and padding removed. Mapped and RAID disks (dm-0, md0) are passed over even though
    // they look fixed and have a serial. A serial of 50 characters is cut to 40.
    const std::vector<Caso> casos = {
        {{{"loop0", false, "0", "", ""},
          {"sda", true, "1", "device/serial", "USBSTICK"},
          {"sdb", true, "0", "device/vpd_pg80", pagina80},
          {"vda", true, "0", "serial", "VIRTIO9"}},
         "WD-1234567"},
        {{{"zram0", false, "0", "", ""}, {"vda", true, "0", "serial", "936631283239534\n"}}, "936631283239534"},
        {{{"nvme0n1", true, "0", "device/serial", "  S4EWNX0R123456      \n"}, {"vda", true, "0", "serial", "X"}},
         "S4EWNX0R123456"},
        // The first fixed disk has no serial: the next one is not asked.
        {{{"sda", true, "0", "", ""}, {"sdb", true, "0", "device/serial", "OUTRO"}}, ""},
        {{{"dm-0", true, "0", "serial", "MAPEADO"}, {"md0", true, "0", "serial", "RAID"}}, ""},
        {{{"vda", true, "0", "serial", std::string(50, 'S')}}, std::string(40, 'S')},
        {{}, ""},
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        // A new folder for each case keeps the disks of the previous one out of the search.
        PastaTemporaria pasta;
        Monta(pasta, casos[i].discos);
        EXPECT_EQ(SerialPrimeiroDiscoFixo(pasta.Caminho()), casos[i].serial) << i;
    }
    EXPECT_EQ(SerialPrimeiroDiscoFixo("/nao/existe"), "");
}

TEST(InfoMaquinaTest, ThisMachine) {
    auto& info = TInfoMaquina::get();
    char nome[256] = {};
    // The size leaves the last byte of the zeroed buffer alone, so the name is terminated even if
    // it was cut.
    ASSERT_EQ(::gethostname(nome, sizeof nome - 1), 0);
    EXPECT_EQ(info.NomeMaquina(), std::string(nome).substr(0, 15));
    const std::string ip = info.IPMaquina();
    in_addr endereco{};
    // A machine may have no address to report, so empty text passes; anything else must parse as
    // IPv4.
    EXPECT_TRUE(ip.empty() || ::inet_pton(AF_INET, ip.c_str(), &endereco) == 1) << ip;
    EXPECT_EQ(info.GetWinVersion(), TWinVersion::wvUnknown);
    EXPECT_EQ(static_cast<int>(TWinVersion::wvWin10), 13);
    const std::string disco = SerialPrimeiroDiscoFixo("/sys/block");
    if (!disco.empty())
        EXPECT_EQ(info.SerialHD(), disco);
    else {
        // Without a disk serial the answer comes from elsewhere, and only its form can be checked:
        // empty, or 8 uppercase hexadecimal digits.
        const std::string serial = info.SerialHD();
        EXPECT_TRUE(serial.empty() ||
                    (serial.size() == 8 && serial.find_first_not_of("0123456789ABCDEF") == std::string::npos))
            << serial;
    }
}

}  // namespace
}  // namespace tv
