#include "support/PlantaLinks.h"

#include <unistd.h>

#include <chrono>

namespace tv::teste {

TPlantadorDeLinks::TPlantadorDeLinks(std::vector<std::string> pNomes, std::string pAlvo)
    : vNomes(std::move(pNomes)), vAlvo(std::move(pAlvo)) {
    vThread = std::thread([this] {
        while (!vParar) {
            for (const std::string& nome : vNomes) {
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

}  // namespace tv::teste
