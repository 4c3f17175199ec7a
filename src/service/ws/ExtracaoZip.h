#pragma once
// Extraction of a downloaded zip archive into a folder (made when missing),
// by the program's one zip reader (service/bo/ExtratorZip.h): every entry is
// checked before anything is written, and an archive holding an entry with
// an absolute name, a ".." component, a drive letter, a link or another
// special file, or whose place in the target is a link or the archive itself
// (a version is extracted into the folder it was downloaded to), is refused
// whole.
// Folders are made inside the target only, and nothing is written through a
// link found there. Existing files of the same names are replaced. Entries
// are streamed to disk; one that inflates past its recorded size fails as
// soon as it passes it.
//
// State-free; any thread may call it.
#include <string>

namespace tv::ws {

// Raises Exception with the reason ("entrada recusada no arquivo zip:
// \"<name>\" (<reason>)", or the zip reader's text of a damaged archive or a
// file that cannot be written). On a failure the files this call wrote are
// removed again.
void ExtraiZip(const std::string& pArquivoZip, const std::string& pPastaDestino);

}  // namespace tv::ws
