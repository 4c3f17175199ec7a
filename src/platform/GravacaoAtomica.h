#pragma once
// Replaces a file's whole content so that readers see either the old or the
// new content, never a mix, and a failed write leaves the old file as it
// was: the text goes to a temporary file in the same folder, which is synced,
// given its mode and renamed over the target, and then the folder itself is
// synced so that the rename survives a crash.
//
// Thread-safe; it does not serialise writers of the same file (each caller
// holds its own lock around its read-modify-write).
#include <sys/types.h>

#include <string>
#include <string_view>

namespace tv {

// 0, or the errno of the step that failed (the temporary file is removed).
int GravaArquivoAtomicamente(const std::string& pCaminho, std::string_view pConteudo, mode_t pModo);

}  // namespace tv
