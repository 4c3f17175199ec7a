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

// Replies of the registration service (rpc/encoded, as its server writes
// them): the response element of pOperacao around pConteudo, followed by
// pExtras (multiRef elements).
std::string RespostaRegistro(const std::string& pOperacao, const std::string& pConteudo,
                             const std::string& pExtras = "");
// A module as a multiRef element of id pId.
std::string ModuloMultiRef(const std::string& pId, const std::string& pSistema, const std::string& pVersao,
                           const std::string& pLink);
// A customer record returned through href="#id0", whose modules are the
// given multiRef elements (ids id1, id2, ...), written after the record and
// in reverse order.
std::string RespostaInfoCliente(const std::string& pOperacao, const std::vector<std::string>& pModulos);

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
