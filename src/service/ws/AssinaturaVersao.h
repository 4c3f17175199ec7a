#pragma once
// Checks that a program file was signed by the maker before it is installed:
// a detached Ed25519 signature over the file's bytes, kept beside it as
// "<file>.sig" (the 64 signature bytes, or their Base64 text), verified with
// the public key of the setting ChavePublicaAtualizacao (Base64 of the 32 key
// bytes, or a PEM "PUBLIC KEY" block). OpenSSL does the verification.
//
// State-free; any thread may call it.
#include <string>

namespace tv::ws {

// The name of a file's detached signature.
std::string ArquivoAssinatura(const std::string& pArquivo);

// True when pArquivoAssinatura holds a valid signature of pArquivo's bytes
// under pChavePublica. False otherwise, with the reason in pMotivo (no key,
// an unreadable key, no signature file, a signature that does not verify, a
// file that cannot be read). The file is mapped into memory, not read into
// it.
bool AssinaturaConfere(const std::string& pArquivo, const std::string& pArquivoAssinatura,
                       const std::string& pChavePublica, std::string& pMotivo);

}  // namespace tv::ws
