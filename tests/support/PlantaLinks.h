#pragma once
// What a member of the Firebird server's group can do in the shared work
// folder while a step runs: keep planting, at the names the step writes or
// reads back, symbolic links to a file elsewhere (TPlantadorDeLinks), or
// plant one at the very moment the step reaches a given point, told by a
// file the step makes there (TPlantaAoCriar), or swap every file the step
// makes at a name for a link as soon as it is there (TTrocaArquivoPorLink),
// leaving the name free until then. Each plant makes a link under
// a name of its own and renames it over the name, so whatever stood there
// (the step's own file too) goes at once, as rename(2) does.
//
// The planting runs on a thread of its own from the constructor until the
// object is released (which waits for it). Not shared between threads.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tv::teste {

class TPlantadorDeLinks {
public:
    // pNomes: full paths to plant at; pAlvo: what the links name.
    TPlantadorDeLinks(std::vector<std::string> pNomes, std::string pAlvo);
    ~TPlantadorDeLinks();
    TPlantadorDeLinks(const TPlantadorDeLinks&) = delete;
    TPlantadorDeLinks& operator=(const TPlantadorDeLinks&) = delete;

    // Links planted so far (renamed over a name).
    uint64_t Plantados() const { return vPlantados; }
    // Waits (a bounded while) until at least pQuantos were planted; false
    // when they were not.
    bool AguardaPlantados(uint64_t pQuantos) const;

private:
    std::vector<std::string> vNomes;
    std::string vAlvo;
    std::atomic<bool> vParar{false};
    std::atomic<uint64_t> vPlantados{0};
    std::thread vThread;
};

class TPlantaAoCriar {
public:
    // Renames a link to pAlvo over pNome once, as soon as a file named
    // pGatilho (a full path in the same folder) is created there.
    TPlantaAoCriar(const std::string& pGatilho, std::string pNome, const std::string& pAlvo);
    ~TPlantaAoCriar();
    TPlantaAoCriar(const TPlantaAoCriar&) = delete;
    TPlantaAoCriar& operator=(const TPlantaAoCriar&) = delete;

    // Whether the link was renamed over the name.
    bool Plantado() const { return vPlantado; }

private:
    std::string vNome;
    std::string vLink;
    int vAvisos = -1;  // inotify on the folder
    std::atomic<bool> vParar{false};
    std::atomic<bool> vPlantado{false};
    std::thread vThread;
};

class TTrocaArquivoPorLink {
public:
    // Whenever a regular file stands at pNome (a full path), renames a link
    // to pAlvo over it; nothing is planted where nothing stands.
    TTrocaArquivoPorLink(std::string pNome, std::string pAlvo);
    ~TTrocaArquivoPorLink();
    TTrocaArquivoPorLink(const TTrocaArquivoPorLink&) = delete;
    TTrocaArquivoPorLink& operator=(const TTrocaArquivoPorLink&) = delete;

    // Files swapped so far.
    uint64_t Trocas() const { return vTrocas; }

private:
    std::string vNome;
    std::string vAlvo;
    std::atomic<bool> vParar{false};
    std::atomic<uint64_t> vTrocas{0};
    std::thread vThread;
};

}  // namespace tv::teste
