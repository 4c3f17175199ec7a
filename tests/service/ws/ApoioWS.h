#pragma once
// Helpers of the self-update and SOAP client tests: zip archives built with
// libzip (hostile entries included), Ed25519 keys and detached signatures
// made with OpenSSL.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace tv::teste {

struct EntradaZip {
    std::string Nome;
    std::string Conteudo;       // a link's target for S_IFLNK
    mode_t Tipo = S_IFREG;      // S_IFREG, S_IFDIR, S_IFLNK, S_IFIFO...
};

// Writes an archive holding the entries as given (names are not checked).
void CriaZip(const std::string& pArquivo, const std::vector<EntradaZip>& pEntradas);

// A fresh Ed25519 key pair.
class ChaveTeste {
public:
    ChaveTeste();
    ~ChaveTeste();
    ChaveTeste(const ChaveTeste&) = delete;
    ChaveTeste& operator=(const ChaveTeste&) = delete;

    // Base64 of the 32 public key bytes, and the PEM form.
    std::string PublicaBase64() const;
    std::string PublicaPem() const;
    // The 64-byte signature of pDados.
    std::string Assina(const std::string& pDados) const;

private:
    struct Par;
    std::unique_ptr<Par> vPar;
};

}  // namespace tv::teste
