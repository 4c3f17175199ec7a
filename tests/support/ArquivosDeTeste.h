#pragma once
// Files of generated content for the tests of file routines: random bytes
// (which no compressor shrinks) and text records of the kind a business
// database holds (names, addresses, codes, dates and amounts; deflate shrinks
// them about 4 to 6 times). Both are the same for the same seed. Also the
// release of whoever waits on a FIFO a test left at a name, and the moment a
// file was last written, set as the clean-ups read it.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

namespace tv::teste {

void EscreveAleatorio(const std::string& pCaminho, int64_t pTamanho, uint32_t pSemente = 7);
void EscreveCompressivel(const std::string& pCaminho, int64_t pTamanho, uint32_t pSemente = 7);

// The same records as EscreveCompressivel writes, in memory.
std::string DadosCompressiveis(size_t pTamanho, uint32_t pSemente = 7);

// Rewrites the size a zip archive records for its only entry, in the local
// header and in the central directory, as a damaged or forged archive has it.
// Raises std::runtime_error when pZip is no such archive.
void RegistraTamanhoZip(const std::string& pZip, uint32_t pTamanho);

// Lets go whoever waits on the FIFO pFifo, to read it or to write it (our
// own writer, or a server thread): the FIFO is opened both ways and read out
// for a while. Nothing happens when pFifo cannot be opened.
void EsvaziaFifo(const std::string& pFifo);

// Sets the last write (and access) of the entry at pCaminho to pQuando, a
// link itself rather than its target. Raises std::runtime_error on failure.
void DefineAlteracao(const std::string& pCaminho, TDateTime pQuando);

}  // namespace tv::teste
