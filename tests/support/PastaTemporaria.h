#pragma once
// A temporary folder removed with everything in it at the end of its scope,
// or at the latest when the process that made it ends through exit(): a
// death test's child leaves through std::exit without unwinding its scopes,
// and a folder made once per process is never destroyed. A process killed
// by a signal removes nothing: a child program that makes folders in TMPDIR
// gets a TMPDIR of its caller's own (a PastaTemporaria of the caller's).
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

// Removes pPasta, with everything in it, when this process ends through
// exit(), unless it is gone by then; for folders made once per process.
// Only the process that asked removes it: a forked child that calls exit()
// leaves its parent's folders alone. Thread-safe.
void RemoveAoSairDoProcesso(const std::string& pPasta);
// What exit() runs: removes every folder this process asked for (and every
// PastaTemporaria of its own still alive) now.
void RemovePastasDoProcesso();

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
