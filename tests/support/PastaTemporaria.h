#pragma once
// A temporary folder removed with everything in it at the end of its scope.
#include <string>
#include <vector>

namespace tv::teste {

class PastaTemporaria {
public:
    // pAbertaATodos: mode 0777, so that another user (the Firebird server's)
    // can create files in it. pBase: the folder to create it in (empty:
    // TMPDIR, else /tmp).
    explicit PastaTemporaria(bool pAbertaATodos = false, const std::string& pBase = "");
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    // The folder's path, with a trailing "/".
    const std::string& Caminho() const { return vCaminho; }
    std::string operator/(const std::string& pNome) const { return vCaminho + pNome; }

private:
    std::string vCaminho;
};

// Makes pPasta (every missing level) and gives it to the Firebird server's
// group with mode 2770, as the installation scripts make the work folder:
// the service uses such an existing folder as it stands, and the server
// writes in it.
void PastaCompartilhadaComServidor(const std::string& pPasta);

// Whole content of a file as bytes ("" when it cannot be read).
std::string LeArquivo(const std::string& pCaminho);
void EscreveArquivo(const std::string& pCaminho, const std::string& pConteudo);
// The names in a folder (not below it), sorted; none when it cannot be read.
std::vector<std::string> ConteudoPasta(const std::string& pPasta);

}  // namespace tv::teste
