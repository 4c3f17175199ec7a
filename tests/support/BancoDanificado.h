#pragma once
// Random damage to a Firebird database file, as a failing disk or a stray
// write leaves it: the data pages of the database's own tables (page type 5,
// a table id from 128) overwritten with random bytes. The file must not be
// attached while it is damaged (the server would keep its own copies of the
// pages).
#include <cstdint>
#include <string>

namespace tv::teste {

// How the first damaged page gbak reads looks to the server.
enum class TDanoPagina {
    // Its header marks it encrypted (bit 0x80 of its flags, set in about
    // half of all random pages): gbak reports "Missing crypt plugin, but
    // page appears encrypted".
    Cifrada,
    // Its header does not (the bit cleared): gbak reports "database file
    // appears corrupt" with a page of the wrong type.
    TipoErrado,
};

// Overwrites up to 50 such pages of the file at pArquivo with bytes of a
// generator seeded with pSemente, each page's flags byte made as pDano says.
// The count of pages overwritten; raises std::runtime_error when the file
// cannot be read or written.
int DanificaPaginasDeDados(const std::string& pArquivo, uint32_t pSemente, TDanoPagina pDano);

}  // namespace tv::teste
