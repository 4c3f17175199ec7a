#pragma once
// Small helpers over POSIX file descriptors, shared by the units that write
// files through open/write/fsync directly (the log, the registry store).
#include <string_view>

namespace tv {

// Owns one descriptor and closes it at the end of its scope.
class DescritorArquivo {
public:
    explicit DescritorArquivo(int pDescritor) : vDescritor(pDescritor) {}
    ~DescritorArquivo();
    DescritorArquivo(const DescritorArquivo&) = delete;
    DescritorArquivo& operator=(const DescritorArquivo&) = delete;
    int operator*() const { return vDescritor; }
    // Closes now and answers close's result, where a delayed write error
    // shows; the destructor then does nothing.
    int Fecha();

private:
    int vDescritor;
};

// Writes the whole text, resuming after short writes and interruptions.
// False with errno set when a write fails.
bool EscreveTudo(int pDescritor, std::string_view pTexto);

}  // namespace tv
