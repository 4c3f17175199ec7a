#pragma once
// The daily text log. One file a day, <app>/log/Log<prefix><yyyymmdd>.txt,
// one line an entry:
//   yyyy-mm-dd hh:nn:ss <version> <thread id, 8 hex> <level> : [<class>] <text>
// with CR LF line ends. An entry is always one line of the file: a CR or LF
// inside its text (the system's own "...\rMotivo: ..." texts, a server's
// message of several lines) is written as the two characters "\r" / "\n"
// (TextoEmUmaLinha), so that `tail -f` never shows the rest of a text over
// the date and level of its line. This is the file's rendering only: the
// texts kept in the database or sent to the cloud are not changed.
//
// Accepting an entry never raises and never waits for the disk: each entry is
// written by a short-lived thread of its own, which takes the time and its
// own thread id while it holds the file (the file of that time's day: a
// writer that named the file before midnight and stamps after it moves to
// the new day's file). The writers of one log take turns in the process,
// so none is dropped for another's turn; against other processes they
// serialise on an exclusive lock of the file and retry 16 times with a 1-16
// ms random pause, and an entry whose attempts all fail is dropped. A log folder removed while the program runs is made
// again by the next writer. Only a regular file is written: a link, a FIFO
// or a device at the day's path drops the entries, and no writer ever waits
// on it. An entry that finds the file ending in the middle of a line (one
// cut short by a full disk) starts on a line of its own. AguardaEscritas and
// the release of the log wait for pending entries.
//
// Thread-safe. Writers keep the log's state alive themselves, so releasing a
// TLogArquivo while entries are pending is safe (the release waits anyway).
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Enum.h"
#include "platform/Objeto.h"

namespace tv {

// Who makes a log entry: an object (its class name goes into the class
// field), a class named directly (class functions without an instance), or
// nobody ("*").
class OrigemLog {
public:
    OrigemLog(std::nullptr_t) {}
    OrigemLog(const TObject* pObjeto) {
        if (pObjeto) vNome = pObjeto->ClassName();
    }
    OrigemLog(const TObject& pObjeto) : vNome(pObjeto.ClassName()) {}
    static OrigemLog Classe(std::string pNomeClasse) {
        OrigemLog origem(nullptr);
        origem.vNome = std::move(pNomeClasse);
        return origem;
    }
    const std::optional<std::string>& Nome() const { return vNome; }

private:
    std::optional<std::string> vNome;
};

class TLogArquivo : public TObject {
public:
    // An empty prefix becomes the executable's file name without extension.
    // The log folder is <application folder>/log/.
    explicit TLogArquivo(const std::string& pPrefixoLog);
    // The same with the log folder given (it is created when missing).
    TLogArquivo(const std::string& pPrefixoLog, const std::string& pPastaLog);
    // Destroy: the final line "**** Log finalizado ****", then the wait.
    ~TLogArquivo() override;
    TLogArquivo(const TLogArquivo&) = delete;
    TLogArquivo& operator=(const TLogArquivo&) = delete;

    void Debug(OrigemLog pObj, const std::string& pTexto);
    void Info(OrigemLog pObj, const std::string& pTexto);
    void Alerta(OrigemLog pObj, const std::string& pTexto);
    void Erro(OrigemLog pObj, const std::string& pTexto);
    // "Exceção <class>: <message>" at level Alerta / Erro.
    void AlertaExcecao(OrigemLog pObj, const std::exception& E);
    void ErroExcecao(OrigemLog pObj, const std::exception& E);

    // Blocks until every entry accepted before the call (and during it) is
    // written or dropped.
    void AguardaEscritas();
    // Writes the final line and waits; later calls do nothing.
    void Destroy();

    // The current day's file name (derived again when the day changed).
    std::string NomeLog();
    bool LogAtivo() const;
    void SetLogAtivo(bool pAtivo);

private:
    struct Estado;
    void EscreveLog(TTipoLog pTipo, const OrigemLog& pObj, const std::string& pTexto);

    std::shared_ptr<Estado> vEstado;
    bool vDestruido = false;
};

// pTexto with each CR written as "\r" and each LF as "\n", and a backslash
// that would read as the start of such a pair (one before "r", "n", a
// backslash or a line break) doubled, so that the line reads back exactly
// ("\\" a backslash, "\r" a CR, "\n" a LF, any other backslash itself).
// Other backslashes (registry keys, Windows paths) stay as they are.
std::string TextoEmUmaLinha(const std::string& pTexto);

// The shared log, created on first use with an empty prefix. At process exit
// it writes its final line and waits for pending entries; it is never freed,
// so threads that still log while the process ends are safe.
TLogArquivo& LogArquivo();

}  // namespace tv
