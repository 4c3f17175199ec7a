/*
 * Encrypts and decrypts archives buffer by buffer with OpenSSL's EVP interface, doing the padding
 * itself in a final block that records how many of its bytes count. The key comes from the
 * settings as text, is decoded and handed to an instance, and each intermediate copy made here is
 * wiped. Both directions open source and target together through TArquivosEtapa and insist on
 * reading exactly the size seen then. They publish the output as their last step, so an exception
 * on the way leaves the target unpublished.
 */
#include "service/bo/CifraArquivoBackup.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "foundation/Definicoes.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"
#include "service/bo/ArquivoComum.h"
#include "service/bo/ProgressoZip.h"

namespace tv {

namespace {

constexpr size_t TamanhoBloco = 16;
constexpr size_t TamanhoBuffer = 1024 * 1024;  // a multiple of the block size
// Every buffer but the last is then a whole number of blocks, and when decrypting the final block
// lies entirely within the last buffer.
static_assert(TamanhoBuffer % TamanhoBloco == 0);

using TContexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// An AES-128-ECB context without padding: the layout pads by itself.
TContexto NovoContexto(const TCifraArquivoBackup::TChave& pChave, bool pCifra) {
    TContexto contexto(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The padding is turned off after the initialisation, once the context has its cipher. With it
    // on, decryption would hold back the last block until a final call, which this code does not
    // make. ECB takes no initialisation vector, hence the null.
    if (!contexto || EVP_CipherInit_ex(contexto.get(), EVP_aes_128_ecb(), nullptr, pChave.data(), nullptr,
                                       pCifra ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(contexto.get(), 0) != 1)
        throw Exception("Não foi possível iniciar a cifra AES dos arquivos de backup.");
    return contexto;
}

// pTamanho bytes (a multiple of the block size) of pEntrada into pSaida.
void Transforma(EVP_CIPHER_CTX* pContexto, const uint8_t* pEntrada, size_t pTamanho, uint8_t* pSaida) {
    // With whole blocks and no padding, as many bytes come out as go in; a different count means
    // that the cipher kept some back. The largest call is one buffer plus one block, well within
    // an int.
    int escritos = 0;
    if (EVP_CipherUpdate(pContexto, pSaida, &escritos, pEntrada, static_cast<int>(pTamanho)) != 1 ||
        static_cast<size_t>(escritos) != pTamanho)
        throw Exception("Falha na cifra AES dos arquivos de backup.");
}

void Informa(const TCallbackProgressoCripto& pProgresso, int64_t pValor, int64_t pTotal) {
    // Calling an empty std::function would raise, and the callback is optional.
    if (pProgresso) pProgresso(pValor, pTotal);
}

}  // namespace

TCifraArquivoBackup::TCifraArquivoBackup(const TChave& pChave) : vChave(pChave) {}

// An ordinary fill of memory about to be released may be optimised away; OPENSSL_cleanse is not.
TCifraArquivoBackup::~TCifraArquivoBackup() { OPENSSL_cleanse(vChave.data(), vChave.size()); }

std::optional<TCifraArquivoBackup::TChave> TCifraArquivoBackup::ChaveDeTexto(std::string_view pTexto) {
    const std::string_view texto = AparaBrancos(pTexto);
    // Two digits for each of the 16 bytes, so 32. Checking the length before decoding guarantees
    // that the copy below fills the key exactly.
    if (texto.size() != 2 * std::tuple_size_v<TChave>) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = DeHexadecimal(texto);
    if (!bytes) return std::nullopt;
    TChave chave;
    std::copy(bytes->begin(), bytes->end(), chave.begin());
    OPENSSL_cleanse(bytes->data(), bytes->size());
    return chave;
}

TCifraArquivoBackup TCifraArquivoBackup::De(const TDefinicoes& pDefinicoes) {
    std::string texto;
    try {
        texto = pDefinicoes.Texto(definicao::ChaveArquivoBackup);
    } catch (const std::exception& E) {
        throw Exception(std::string("Chave dos arquivos de backup não definida. ") + E.what());
    }
    std::optional<TChave> chave = ChaveDeTexto(texto);
    // Wiped before the check, so that the text of a refused key does not stay in memory either.
    OPENSSL_cleanse(texto.data(), texto.size());
    if (!chave)
        throw Exception(std::string("Chave dos arquivos de backup inválida: a definição \"") +
                        definicao::ChaveArquivoBackup.Nome + "\" em \"" + CaminhoChaveDefinicoes +
                        "\" deve ter 32 dígitos hexadecimais.");
    // Wipes the local copy on leaving, after the returned object has taken the key. The return
    // builds that object directly in the caller's place, which is why it works with copying
    // deleted.
    struct Apaga {
        TChave& chave;
        ~Apaga() { OPENSSL_cleanse(chave.data(), chave.size()); }
    } apaga{*chave};
    return TCifraArquivoBackup(*chave);
}

TCifraArquivoBackup TCifraArquivoBackup::DasDefinicoes() {
    std::optional<TDefinicoes> definicoes;
    try {
        definicoes.emplace(TDefinicoes::Le());
    } catch (const std::exception& E) {
        throw Exception(std::string("Chave dos arquivos de backup não definida. ") + E.what());
    }
    // Outside the try, as De words its own errors; inside, the "não definida" text would be put
    // before them a second time.
    return De(*definicoes);
}

void TCifraArquivoBackup::Cifra(const std::string& pOrigem, const std::string& pDestino,
                                const TCallbackProgressoCripto& pProgresso, const TSinalParada* pCancelamento) const {
    TArquivosEtapa arquivos(pOrigem, pDestino);
    // The retained file that comes back is dropped here; this form only leaves the archive under
    // its name.
    Cifra(arquivos, pOrigem, pProgresso, pCancelamento);
}

TArquivoRetido TCifraArquivoBackup::Cifra(TArquivoRetido& pOrigem, const std::string& pDestino,
                                          const TCallbackProgressoCripto& pProgresso,
                                          const TSinalParada* pCancelamento) const {
    TArquivosEtapa arquivos(pOrigem, pDestino);
    // The path serves only for messages: the reading goes through the file already held in
    // arquivos.
    return Cifra(arquivos, pOrigem.Caminho, pProgresso, pCancelamento);
}

TArquivoRetido TCifraArquivoBackup::Cifra(TArquivosEtapa& arquivos, const std::string& pOrigem,
                                          const TCallbackProgressoCripto& pProgresso,
                                          const TSinalParada* pCancelamento) const {
    const int64_t tamanho = arquivos.Tamanho;
    const TContexto contexto = NovoContexto(vChave, true);

    // One block of room past the buffer for the final block.
    std::vector<uint8_t> entrada(TamanhoBuffer + TamanhoBloco), saidaCifrada(TamanhoBuffer + TamanhoBloco);
    int64_t feitos = 0;
    Informa(pProgresso, 0, tamanho);
    // Runs at least once, so an empty source still gives one block, the encryption of 16 zero
    // bytes.
    for (;;) {
        if (pCancelamento && pCancelamento->Parado())
            throw EOperacaoCancelada("Criptografia do arquivo " + pOrigem + " cancelada.");
        // Exactly the size seen at the open: a source that shrinks or grows
        // meanwhile would give the encrypted form of part of a file.
        const size_t esperados = static_cast<size_t>(std::min<int64_t>(tamanho - feitos, TamanhoBuffer));
        const ssize_t lidos = arquivos.Origem.Le(entrada.data(), esperados);
        if (lidos < 0) throw EInOutError("Erro ao ler o arquivo " + pOrigem + ": " + ErroDoSistema());
        // A short read is not retried; it is taken as the source having shrunk.
        if (static_cast<size_t>(lidos) != esperados) throw MudouDeTamanho(pOrigem);
        feitos += lidos;
        size_t emBloco = esperados;
        const bool fim = feitos == tamanho;
        if (fim) {
            uint8_t sobra;
            // Tries one byte past the expected end to notice a source that has grown. A read error
            // here is reported in the same way.
            if (arquivos.Origem.Le(&sobra, 1) != 0) throw MudouDeTamanho(pOrigem);
            // The rest (n < 16 bytes) goes into the final block, zero-filled,
            // with n in its last byte.
            const size_t n = emBloco % TamanhoBloco;
            const size_t inicioFinal = emBloco - n;
            std::fill(entrada.begin() + static_cast<std::ptrdiff_t>(inicioFinal + n),
                      entrada.begin() + static_cast<std::ptrdiff_t>(inicioFinal + TamanhoBloco), 0);
            entrada[inicioFinal + TamanhoBloco - 1] = static_cast<uint8_t>(n);
            emBloco = inicioFinal + TamanhoBloco;
        }
        Transforma(contexto.get(), entrada.data(), emBloco, saidaCifrada.data());
        arquivos.Saida.Grava(saidaCifrada.data(), emBloco);
        Informa(pProgresso, feitos, tamanho);
        if (fim) break;
    }
    // Reached only after the final block is written, so a cancellation or an error in the loop
    // never publishes a partial archive.
    return arquivos.Saida.PublicaRetido();
}

void TCifraArquivoBackup::Decifra(const std::string& pOrigem, const std::string& pDestino,
                                  const TCallbackProgressoCripto& pProgresso) const {
    TArquivosEtapa arquivos(pOrigem, pDestino);
    const int64_t tamanho = arquivos.Tamanho;
    // The smallest valid file is 16 bytes, the form of an empty source. The check also keeps
    // partial blocks away from Transforma, which would refuse them with a less helpful message.
    if (tamanho <= 0 || tamanho % static_cast<int64_t>(TamanhoBloco) != 0)
        throw EInOutError("Arquivo cifrado inválido: " + pOrigem + ". O tamanho de " + std::to_string(tamanho) +
                          " bytes não é um múltiplo positivo de 16.");
    const TContexto contexto = NovoContexto(vChave, false);

    std::vector<uint8_t> entrada(TamanhoBuffer), decifrada(TamanhoBuffer);
    int64_t feitos = 0;
    Informa(pProgresso, 0, tamanho);
    while (feitos < tamanho) {
        const size_t esperados = static_cast<size_t>(std::min<int64_t>(tamanho - feitos, TamanhoBuffer));
        const ssize_t lidos = arquivos.Origem.Le(entrada.data(), esperados);
        if (lidos < 0) throw EInOutError("Erro ao ler o arquivo " + pOrigem + ": " + ErroDoSistema());
        if (static_cast<size_t>(lidos) != esperados)
            throw MudouDeTamanho(pOrigem);
        Transforma(contexto.get(), entrada.data(), esperados, decifrada.data());
        feitos += lidos;
        size_t gravar = esperados;
        if (feitos == tamanho) {
            // The final block keeps only its first n bytes, n being its last
            // byte; under another key or in a damaged file n is mostly above 15.
            const uint8_t n = decifrada[esperados - 1];
            // Must come before the subtraction below: a larger n would make the write run past the
            // decrypted bytes. Earlier buffers may already be written by then, but not published.
            if (n >= TamanhoBloco)
                throw EInOutError("Arquivo cifrado inválido: " + pOrigem +
                                  ". O bloco final não confere com a chave dos arquivos de backup ou o arquivo está "
                                  "danificado.");
            // The reverse of the encryption's example: 48 bytes whose last one is 5 give 48 - 16 +
            // 5 = 37. With n = 0 the whole final block is dropped.
            gravar = esperados - TamanhoBloco + n;
        }
        arquivos.Saida.Grava(decifrada.data(), gravar);
        Informa(pProgresso, feitos, tamanho);
    }
    uint8_t sobra;
    // The same test for a source that has grown, made before publishing so that a changed file
    // gives no output.
    if (arquivos.Origem.Le(&sobra, 1) != 0) throw MudouDeTamanho(pOrigem);
    arquivos.Saida.Publica();
}

}  // namespace tv
