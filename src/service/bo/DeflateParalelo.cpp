#include "service/bo/DeflateParalelo.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Excecao.h"
#include "service/bo/ArquivoComum.h"

namespace tv {

namespace {

constexpr size_t Dicionario = 32 * 1024;  // deflate's window
static_assert(sizeof(z_off_t) >= 8, "CRCs of blocks past 2 GiB are combined with 64-bit offsets");
// Blocks in flight take about 2 x the block size each; this caps their sum
// so that the memory stays the same on a machine of many cores.
constexpr size_t MemoriaBlocos = 32 * 1024 * 1024;

constexpr size_t MaiorBloco = 64 * 1024 * 1024;  // zlib counts a call's bytes in 32 bits

size_t TamanhoBlocoDeflate(const TOpcoesDeflate& pOpcoes) {
    return std::clamp(pOpcoes.TamanhoBloco, Dicionario, MaiorBloco);
}

unsigned Processadores() {
    cpu_set_t conjunto;
    CPU_ZERO(&conjunto);
    if (sched_getaffinity(0, sizeof conjunto, &conjunto) == 0) return std::max(1, CPU_COUNT(&conjunto));
    return std::max(1u, std::thread::hardware_concurrency());
}

// One block: its input (the dictionary, then its own bytes) and, once
// deflated, its output and CRC. Owned by the caller's ring; a worker touches
// it only between taking it from the queue and marking it ready.
struct TBloco {
    std::vector<uint8_t> Entrada;
    size_t TamanhoDicionario = 0;
    size_t TamanhoDados = 0;
    bool Ultimo = false;
    std::vector<uint8_t> Saida;
    size_t TamanhoSaida = 0;
    uint32_t Crc = 0;
    std::exception_ptr Erro;
    bool Pronto = false;  // guarded by TPoolDeflate::vTrava once handed over
};

// A raw deflate state of one worker, reset for every block.
class TCompressor {
public:
    explicit TCompressor(int pNivel) {
        if (deflateInit2(&vFluxo, pNivel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Exception("Não foi possível iniciar a compactação (zlib).");
    }
    ~TCompressor() { deflateEnd(&vFluxo); }
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;

    void Comprime(TBloco& pBloco) {
        if (deflateReset(&vFluxo) != Z_OK) throw Exception("Falha na compactação (zlib): reinício.");
        if (pBloco.TamanhoDicionario > 0 &&
            deflateSetDictionary(&vFluxo, pBloco.Entrada.data(), static_cast<uInt>(pBloco.TamanhoDicionario)) != Z_OK)
            throw Exception("Falha na compactação (zlib): dicionário.");
        const uint8_t* dados = pBloco.Entrada.data() + pBloco.TamanhoDicionario;
        pBloco.Crc = static_cast<uint32_t>(crc32_z(0, dados, pBloco.TamanhoDados));
        vFluxo.next_in = const_cast<Bytef*>(dados);
        vFluxo.avail_in = static_cast<uInt>(pBloco.TamanhoDados);
        // Room for the worst case, the flush marker and a little more; grown
        // only if zlib ever needs more.
        pBloco.Saida.resize(std::max(pBloco.Saida.size(), deflateBound(&vFluxo, pBloco.TamanhoDados) + 64));
        size_t produzidos = 0;
        const int modo = pBloco.Ultimo ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            if (produzidos == pBloco.Saida.size()) pBloco.Saida.resize(pBloco.Saida.size() * 2);
            vFluxo.next_out = pBloco.Saida.data() + produzidos;
            vFluxo.avail_out = static_cast<uInt>(pBloco.Saida.size() - produzidos);
            const int resultado = deflate(&vFluxo, modo);
            produzidos = pBloco.Saida.size() - vFluxo.avail_out;
            if (resultado == Z_STREAM_ERROR) throw Exception("Falha na compactação (zlib): estado inválido.");
            if (pBloco.Ultimo ? resultado == Z_STREAM_END : vFluxo.avail_out > 0) break;
        }
        pBloco.TamanhoSaida = produzidos;
    }

private:
    z_stream vFluxo{};
};

// The worker threads and the queue of blocks waiting for one. Destroying the
// pool drops the blocks not yet taken, lets the ones in hand finish and joins
// every thread.
class TPoolDeflate {
public:
    TPoolDeflate(unsigned pTrabalhadores, int pNivel) {
        vThreads.reserve(pTrabalhadores);
        try {
            for (unsigned i = 0; i < pTrabalhadores; ++i) vThreads.emplace_back([this, pNivel] { Trabalha(pNivel); });
        } catch (...) {
            Para();  // a thread that could not start: join the ones that did
            throw;
        }
    }
    ~TPoolDeflate() { Para(); }
    TPoolDeflate(const TPoolDeflate&) = delete;
    TPoolDeflate& operator=(const TPoolDeflate&) = delete;

    void Entrega(TBloco& pBloco) {
        {
            std::lock_guard<std::mutex> guarda(vTrava);
            pBloco.Pronto = false;
            vFila.push_back(&pBloco);
        }
        vTemTrabalho.notify_one();
    }

    void Espera(TBloco& pBloco) {
        std::unique_lock<std::mutex> guarda(vTrava);
        vBlocoPronto.wait(guarda, [&] { return pBloco.Pronto; });
    }

private:
    void Para() {
        {
            std::lock_guard<std::mutex> guarda(vTrava);
            vParar = true;
            vFila.clear();
        }
        vTemTrabalho.notify_all();
        for (auto& t : vThreads) t.join();
    }

    void Trabalha(int pNivel) {
        std::unique_ptr<TCompressor> compressor;
        std::exception_ptr falhaInicio;
        try {
            compressor = std::make_unique<TCompressor>(pNivel);
        } catch (...) {
            falhaInicio = std::current_exception();
        }
        for (;;) {
            TBloco* bloco = nullptr;
            {
                std::unique_lock<std::mutex> guarda(vTrava);
                vTemTrabalho.wait(guarda, [&] { return vParar || !vFila.empty(); });
                if (vParar) return;
                bloco = vFila.front();
                vFila.pop_front();
            }
            bloco->Erro = falhaInicio;
            if (compressor) {
                try {
                    compressor->Comprime(*bloco);
                } catch (...) {
                    bloco->Erro = std::current_exception();
                }
            }
            {
                std::lock_guard<std::mutex> guarda(vTrava);
                bloco->Pronto = true;
            }
            vBlocoPronto.notify_all();
        }
    }

    std::mutex vTrava;
    std::condition_variable vTemTrabalho;
    std::condition_variable vBlocoPronto;
    std::deque<TBloco*> vFila;  // guarded by vTrava
    bool vParar = false;        // guarded by vTrava
    std::vector<std::thread> vThreads;
};

}  // namespace

uint64_t LimiteDeflateParalelo(uint64_t pTamanho, const TOpcoesDeflate& pOpcoes) {
    const uint64_t bloco = TamanhoBlocoDeflate(pOpcoes);
    const uint64_t blocos = std::max<uint64_t>(1, (pTamanho + bloco - 1) / bloco);
    // zlib's compressBound for each block, plus the flush marker.
    return pTamanho + (pTamanho >> 12) + (pTamanho >> 14) + (pTamanho >> 25) + blocos * (13 + 16);
}

TResultadoDeflate DeflateParalelo(TDescritorArquivo& pOrigem, const std::string& pNome, uint64_t pTamanho,
                                  const TOpcoesDeflate& pOpcoes, const TSaidaDeflate& pSaida,
                                  const TAposBlocoDeflate& pAposBloco) {
    const size_t tamanhoBloco = TamanhoBlocoDeflate(pOpcoes);
    const uint64_t totalBlocos = std::max<uint64_t>(1, (pTamanho + tamanhoBloco - 1) / tamanhoBloco);
    const unsigned trabalhadores = pOpcoes.Trabalhadores > 0 ? pOpcoes.Trabalhadores : Processadores();
    const size_t porMemoria = std::max<size_t>(2, MemoriaBlocos / (2 * tamanhoBloco + Dicionario));
    const size_t emVoo = static_cast<size_t>(
        std::min<uint64_t>(totalBlocos, std::min<size_t>(porMemoria, 2 * static_cast<size_t>(trabalhadores))));

    std::vector<TBloco> anel(emVoo);
    for (auto& bloco : anel) bloco.Entrada.resize(Dicionario + tamanhoBloco);
    // Declared after the ring: the pool is joined before the blocks go.
    TPoolDeflate pool(static_cast<unsigned>(std::min<size_t>(trabalhadores, emVoo)), pOpcoes.Nivel);

    TResultadoDeflate resultado;
    uint64_t proximoLer = 0;
    uint64_t lidos = 0;
    const auto leBloco = [&](uint64_t pIndice) {
        TBloco& bloco = anel[pIndice % emVoo];
        bloco.TamanhoDicionario = 0;
        if (pIndice > 0) {
            // The tail of the block before, still in the ring: a slot is reused
            // only after its block was written, which is after this read.
            const TBloco& anterior = anel[(pIndice - 1) % emVoo];
            bloco.TamanhoDicionario = std::min(Dicionario, anterior.TamanhoDados);
            std::memcpy(bloco.Entrada.data(),
                        anterior.Entrada.data() + anterior.TamanhoDicionario + anterior.TamanhoDados -
                            bloco.TamanhoDicionario,
                        bloco.TamanhoDicionario);
        }
        const size_t esperados = static_cast<size_t>(std::min<uint64_t>(tamanhoBloco, pTamanho - lidos));
        const ssize_t n = pOrigem.Le(bloco.Entrada.data() + bloco.TamanhoDicionario, esperados);
        if (n < 0) throw EInOutError("Erro ao ler o arquivo " + pNome + ": " + ErroDoSistema());
        if (static_cast<size_t>(n) != esperados)
            throw MudouDeTamanho(pNome);
        lidos += esperados;
        bloco.TamanhoDados = esperados;
        bloco.Ultimo = pIndice + 1 == totalBlocos;
        if (bloco.Ultimo) {
            uint8_t sobra;
            if (pOrigem.Le(&sobra, 1) != 0)
                throw MudouDeTamanho(pNome);
        }
        pool.Entrega(bloco);
    };

    for (uint64_t proximoGravar = 0; proximoGravar < totalBlocos; ++proximoGravar) {
        while (proximoLer < totalBlocos && proximoLer - proximoGravar < emVoo) leBloco(proximoLer++);
        TBloco& bloco = anel[proximoGravar % emVoo];
        pool.Espera(bloco);
        if (bloco.Erro) std::rethrow_exception(bloco.Erro);
        pSaida(bloco.Saida.data(), bloco.TamanhoSaida);
        resultado.Crc32 = static_cast<uint32_t>(
            crc32_combine(resultado.Crc32, bloco.Crc, static_cast<z_off_t>(bloco.TamanhoDados)));
        resultado.Lidos += bloco.TamanhoDados;
        resultado.Compactados += bloco.TamanhoSaida;
        if (pAposBloco) pAposBloco(resultado.Lidos);
    }
    return resultado;
}

}  // namespace tv
