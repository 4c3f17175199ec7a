#pragma once
// TIniFile: an INI file of sections and "key=value" lines, read and written
// one value at a time:
//
//   TIniFile ini(PastaAplicacao() + "VandoroTidevault.ini");
//   std::string dia = ini.ReadString("SISTEMA", "DATAVERIFICACAOATIVO", "01/01/1999");
//   ini.WriteString("SISTEMA", "DATAVERIFICACAOATIVO", hoje);
//
// Reading. "[name]" opens a section; "key=value" is a value of the section
// above it (lines before the first section belong to none). Section names,
// keys and values are trimmed of blanks and tabs, and one pair of matching
// quotes ("..." or '...') around a value is removed. Lines starting with ";"
// and lines without "=" are ignored. Sections and keys match without regard
// to case (ASCII and the accented Latin-1 letters). When a section or a key
// appears twice, the first one counts. A missing file reads as empty.
//
// Text. These files may be written in WIN1252 as well as UTF-8 (an editor
// on a Windows machine writes WIN1252): a line that is valid UTF-8 is read
// as UTF-8, any other line as WIN1252 (which reads Latin-1 text the same
// way). A UTF-8 byte-order mark is skipped.
//
// Writing. Each Write reads the file anew, changes one line and replaces the
// file whole (temporary file + rename, GravacaoAtomica.h): a value present is
// rewritten in place as "key=value" with the key's stored spelling; a new key
// goes after the last value of its section; a new section goes at the end.
// Every other line (comments, blank and unknown lines) is kept byte for byte;
// written lines are UTF-8 and end as the file's first line does (CR LF or
// LF; LF for a new file). A symbolic link at the file's name is followed:
// the file it names is the one replaced (created when missing), and the link
// stays. The file keeps its mode; a new one gets 0600, as it may hold
// scrambled passwords. A section, key or value that holds a line
// break, a key with "=" or a section with "]" is refused (Exception), so that
// a value can never add lines of its own. Writers in this process are
// serialised; writers in other processes are not (the file takes no lock).
//
// Errors: EInOutError when the file cannot be read or written, or is not a
// regular file (a FIFO at the path is refused at once, never waited on).
// Thread-safe: an object holds only its file name.
#include <cstdint>
#include <string>

#include "platform/Objeto.h"

namespace tv {

class TIniFile : public TObject {
public:
    explicit TIniFile(std::string pFileName);

    const std::string& FileName() const { return vFileName; }

    // pDefault when the section or the key is absent; "" for a key without
    // a value.
    std::string ReadString(const std::string& pSection, const std::string& pIdent, const std::string& pDefault) const;
    void WriteString(const std::string& pSection, const std::string& pIdent, const std::string& pValue);

    // Decimal, with an optional sign, or hexadecimal after "0x" or "$";
    // pDefault for anything else or a number outside 32 bits.
    int32_t ReadInteger(const std::string& pSection, const std::string& pIdent, int32_t pDefault) const;
    void WriteInteger(const std::string& pSection, const std::string& pIdent, int32_t pValue);

    // True when the file has the section's header (even without values).
    bool SectionExists(const std::string& pSection) const;
    bool ValueExists(const std::string& pSection, const std::string& pIdent) const;

private:
    std::string vFileName;
};

}  // namespace tv
