#pragma once
// Splitting a file into numbered parts and joining them, a file's date, and
// its MD5 text. Every copy and digest streams through a fixed buffer, so
// files of any size take the same memory.
//
// Part names (ParteUpload): the file's full name with its extension replaced
// by "." and the part number with at least three digits: "<id>.qvx" splits
// into "<id>.001", "<id>.002", ... At most 65,535 parts (the numbering is 16
// bits wide).
//
// Parts and the join's target are created anew (an older regular file of
// that name removed first), mode 0600, with O_CREAT | O_EXCL | O_NOFOLLOW
// (platform/DescritorArquivo.h: SubstituiPorArquivoNovo): they lie in the
// work folder, which the Firebird server's group may write, and nothing
// planted at a name (a link, also one planted again after the older file
// went) may redirect a write. A link at the name of a source or of a part
// read back is not followed either.
//
// Locks: on Linux the sharing rules are flock(2) locks, which bind only
// programs that take them too. SplitFile and EscreveParteUpload hold a shared lock on the source
// (others may read, a writer that locks is kept out) and an exclusive lock on
// each part while writing it; CombineFiles locks its target exclusively;
// GetFileDate fails on a file that someone holds locked.
//
// Only regular files are read and written: a source, part or target that is
// anything else (a FIFO, a device, a folder) fails the operation at once, and
// none of them ever waits on a FIFO for a peer.
//
// One shared instance (get), created on first use, never released; it keeps
// no state, so any thread may call any operation.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DescritorArquivo.h"
#include "platform/Objeto.h"

namespace tv {

constexpr int64_t MaximoPartesUpload = 65535;

// Name of part pNumero (1-based) of pArquivo.
std::string NomeParteUpload(const std::string& pArquivo, int64_t pNumero);

class TFilesUtil : public TObject {
public:
    static TFilesUtil& get();

    // Splits FileName into parts of SizeofFiles bytes (the last holds the
    // rest) and answers the number of parts. 0 on any failure: missing,
    // empty or locked source, a part size below 1, more parts than
    // MaximoPartesUpload or a part that would be the source itself (nothing
    // written in those cases), a part that cannot be created or written
    // (parts written before stay). Logs the size at Debug.
    int64_t SplitFile(const std::string& FileName, int64_t SizeofFiles) const;
    // The number of parts SplitFile would write, without writing any; 0
    // where SplitFile fails before writing. Logs the size at Debug.
    int64_t ContaPartes(const std::string& FileName, int64_t SizeofFiles) const;
    // Writes part pNumero (1-based) of FileName alone, with the same name and
    // bytes as SplitFile gives it, so parts can be written one at a time as
    // they are needed. False when SplitFile would fail before writing, when
    // the source has no such part, or when the part cannot be written (a
    // part cut short is removed).
    bool EscreveParteUpload(const std::string& FileName, int64_t pNumero, int64_t SizeofFiles) const;
    // The same from the source already open (pOrigem, held by the caller;
    // its offset moves), the part handed back open (read and write,
    // positioned at its start) so that it is sent through this descriptor
    // and not looked up again by its name; not open on failure.
    TDescritorArquivo EscreveParteUpload(const TDescritorArquivo& pOrigem, const std::string& FileName,
                                         int64_t pNumero, int64_t SizeofFiles) const;

    // Writes CombinedFileName as FileName followed by the files named with
    // extensions .002, .003, ... up to the first that does not exist. True
    // when FileName existed and every part was appended; false otherwise
    // (a missing FileName leaves an empty CombinedFileName; a target that is
    // one of the parts is not touched).
    bool CombineFiles(const std::string& FileName, const std::string& CombinedFileName) const;

    // Local date of the file's last change, "dd/mm/yyyy". Raises EInOutError
    // when the file is missing or held locked by someone else.
    std::string GetFileDate(const std::string& Arquivo) const;

    // MD5 of the file's bytes, 32 upper-case hexadecimal digits; "" when no
    // such regular file exists. A read error raises EInOutError.
    std::string CalculaMD5(const std::string& Arquivo) const;
    // MD5 of the bytes of the open file pArquivo from its start (pread: its
    // offset does not move). A read error raises EInOutError naming pNome.
    std::string CalculaMD5(const TDescritorArquivo& pArquivo, const std::string& pNome) const;

private:
    struct TOrigemPartes;

    TFilesUtil() = default;
    // Opens the source of a split (shared lock) and counts its parts; false
    // where a split must not start. Logs the size at Debug.
    bool AbreOrigemPartes(const std::string& FileName, int64_t SizeofFiles, TOrigemPartes& pOrigem) const;
    // The same with the source already open in pDescritor.
    bool ContaOrigemPartes(TDescritorArquivo pDescritor, const std::string& FileName, int64_t SizeofFiles,
                           TOrigemPartes& pOrigem) const;
    // Writes part pNumero from the open source; the part open when written
    // whole, else not open (a part cut short removed).
    TDescritorArquivo EscreveParte(TOrigemPartes& pOrigem, const std::string& FileName, int64_t pNumero,
                                   int64_t SizeofFiles) const;
    TDescritorArquivo CopiaParte(TOrigemPartes& pOrigem, const std::string& FileName, int64_t pNumero,
                                 int64_t SizeofFiles, std::vector<char>& pBloco) const;
};

}  // namespace tv
