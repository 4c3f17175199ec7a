#pragma once
// Extraction of a downloaded zip archive into a folder, refusing what could
// write outside it: before anything is written every entry is checked, and
// an archive holding an entry with an absolute name, a ".." component, a
// drive letter, a link or another special file is refused whole. Folders
// are made inside the target only, and nothing is written through a link
// found there. Existing files of the same names are replaced. Entries are
// streamed to disk (64 KiB at a time).
//
// State-free; any thread may call it.
#include <string>

namespace tv::ws {

// Raises Exception with the reason ("entrada recusada no arquivo zip: ...",
// libzip's text of a damaged archive, a file that cannot be written). Files
// written before a failure stay.
void ExtraiZip(const std::string& pArquivoZip, const std::string& pPastaDestino);

}  // namespace tv::ws
