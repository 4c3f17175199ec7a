#pragma once
// One deflate stream made on all cores. The input is cut into blocks of a
// fixed size; each block is deflated on its own, on a pool of worker threads,
// with the 32 KiB of input before it as its dictionary, and ends on a byte
// boundary (a sync flush) except the last, which ends the stream. Joined in
// order, the blocks are one valid raw deflate stream (RFC 1951) of the whole
// input, about as small as a single-threaded deflate at the same level: only
// the flush markers (a few bytes a block) and the restarted Huffman tables are
// added. The CRC-32 of the input is combined from the blocks' CRCs.
//
// Memory is bounded whatever the input size: a fixed number of blocks is in
// flight (read, being deflated or waiting to be written), about 2 x the
// block size each.
//
// Threads: the caller's thread reads the input, hands blocks to the workers
// and writes the results in order through pSaida; pAposBloco runs on the
// caller's thread too. Workers never call back. An exception from pSaida or
// pAposBloco (EOperacaoCancelada for a stop), a failed read or a worker's
// failure ends the run: the workers finish the block in hand, are joined,
// and the exception reaches the caller.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DescritorArquivo.h"

namespace tv {

struct TOpcoesDeflate {
    // Input bytes per block; below 32 KiB counts as 32 KiB (the dictionary
    // of a block comes from the block before it), above 64 MiB as 64 MiB.
    size_t TamanhoBloco = 512 * 1024;
    // Worker threads; 0: one per processor this process may run on.
    unsigned Trabalhadores = 0;
    // zlib level, 0 to 9 (6 is zlib's default).
    int Nivel = 6;
};

struct TResultadoDeflate {
    uint32_t Crc32 = 0;         // of the input
    uint64_t Lidos = 0;         // input bytes
    uint64_t Compactados = 0;   // bytes of the deflate stream
};

// Output of the stream, in order.
using TSaidaDeflate = std::function<void(const uint8_t* pDados, size_t pTamanho)>;
// Called after each block's output was written, with the input bytes done.
using TAposBlocoDeflate = std::function<void(uint64_t pLidos)>;

// Deflates the next pTamanho bytes of pOrigem (named pNome in messages).
// Raises EInOutError when a read fails or the file holds fewer or more bytes
// than pTamanho (it changed while read), Exception when zlib fails.
TResultadoDeflate DeflateParalelo(TDescritorArquivo& pOrigem, const std::string& pNome, uint64_t pTamanho,
                                  const TOpcoesDeflate& pOpcoes, const TSaidaDeflate& pSaida,
                                  const TAposBlocoDeflate& pAposBloco);

// The bound on the stream's size for pTamanho input bytes under pOpcoes.
uint64_t LimiteDeflateParalelo(uint64_t pTamanho, const TOpcoesDeflate& pOpcoes);

}  // namespace tv
