#pragma once
// What a member of the Firebird server's group can do in the shared work
// folder while a step runs: keep planting, at the names the step writes or
// reads back, symbolic links to a file elsewhere. Each round makes a link
// under a name of its own and renames it over the name, so whatever stood
// there (the step's own file too) goes at once, as rename(2) does.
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

}  // namespace tv::teste
