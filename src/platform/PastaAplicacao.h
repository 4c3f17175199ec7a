#pragma once
// Where the running program lives. The service keeps its log/ and Banco/
// folders and its INI file beside its own executable; tests point the
// application folder elsewhere.
#include <string>

namespace tv {

// Full path of the running executable (from /proc/self/exe, without the
// " (deleted)" mark left after the file was replaced).
std::string CaminhoExecutavel();
// File name of the running executable, without folder.
std::string NomeExecutavel();
// Folder of the running executable, or the folder a test set, always with a
// trailing "/".
std::string PastaAplicacao();
// Points the application folder elsewhere; an empty text restores the
// executable's folder. Set it before other threads start.
void DefinePastaAplicacao(const std::string& pPasta);

}  // namespace tv
