#pragma once
// What the shared log (LogArquivo()) received during part of a test: made at
// the start, it marks the end of today's log file; Linhas() waits for pending
// entries and reads the lines written since. Entries are written by threads
// of their own, so their order in the file is not the order of the calls:
// compare them as a set.
#include <string>
#include <vector>

namespace tv::teste {

struct LinhaLog {
    std::string Nivel;   // "DEBUG", "INFO", "ALERTA", "ERRO"
    std::string Classe;  // without padding; "*" for no object
    // The text as the system logged it: the file writes a CR / LF inside a
    // text as "\r" / "\n" (LogArquivo.h), which Linhas reads back, so tests
    // compare the system's own texts (LogArquivoTest pins the file's form).
    std::string Texto;
    bool operator==(const LinhaLog&) const = default;
    bool operator<(const LinhaLog& o) const {
        return Nivel != o.Nivel ? Nivel < o.Nivel : Classe != o.Classe ? Classe < o.Classe : Texto < o.Texto;
    }
};

// A text as the system logged it, from its one-line form in the file (the
// reverse of TextoEmUmaLinha, LogArquivo.h).
std::string TextoLogado(const std::string& pEscrito);

class CapturaLog {
public:
    CapturaLog();
    // The raw text of the file written since the start (every class).
    std::string Texto();
    // The lines of one class since the start, sorted.
    std::vector<LinhaLog> Linhas(const std::string& pClasse);

private:
    std::string vArquivo;
    long long vInicio = 0;
};

}  // namespace tv::teste
