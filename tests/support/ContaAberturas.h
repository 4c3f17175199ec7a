#pragma once
// Counts the opens of one file as the kernel reports them (inotify on its
// folder), so a test can tell how many times an operation read it. Make it
// before the operation; the kernel queues an open's event before open()
// returns, so Aberturas() right after the operation has seen them all.
// Opens by any thread or process count; opens of the file that overlap (a
// second open before the first is closed) may count as one.
#include <string>

namespace tv::teste {

class ContaAberturas {
public:
    // The folder must exist; the file need not.
    explicit ContaAberturas(const std::string& pArquivo);
    ~ContaAberturas();
    ContaAberturas(const ContaAberturas&) = delete;
    ContaAberturas& operator=(const ContaAberturas&) = delete;

    // Opens of the file since construction or since the last Zera().
    int Aberturas();
    void Zera();

private:
    void Drena();

    int vDescritor = -1;
    std::string vNome;
    int vTotal = 0;
};

}  // namespace tv::teste
