#pragma once
// Puts a new program in place of an executable, only once the maker's
// signature over it verifies (AssinaturaVersao.h), and so that the old
// program stays whole until the new one replaces it in one step:
//   1. the new file is copied into a temporary file in the executable's
//      folder (mode 0600), and the signature is checked over that copy, so
//      the bytes checked are the bytes installed;
//   2. the current executable is kept as <pPastaAntigos>OLD-<name> (a hard
//      link, or a copy across file systems), replacing an older one;
//   3. the copy gets mode 0755 and is renamed over the executable; the
//      folder is synced.
// Any failure removes the temporary file and leaves the executable as it
// was.
//
// State-free; calls for different executables may run at once.
#include <string>

namespace tv::ws {

// True when installed. False with the reason in pMotivo. pNovo's detached
// signature is ArquivoAssinatura(pNovo).
bool InstalaVersao(const std::string& pNovo, const std::string& pExecutavel, const std::string& pPastaAntigos,
                   const std::string& pChavePublica, std::string& pMotivo);

}  // namespace tv::ws
