/*
 * Scrambles short texts with a running state driven by the key, and adds a XOR file copy, a
 * three-digit code text and Base64. A key passes ValidaChave in the constructor before anything
 * uses it, so the arithmetic further down relies on those limits without testing them again. get()
 * and DefineChave share one process-wide record of instances. encriptaString and decriptaString
 * step through the same sequence of states with ProximoEstado, so a change to one side must be
 * matched in the other. encriptaArquivo and decriptaArquivo differ in how they name the target,
 * and both end in CifraArquivo.
 */
#include "foundation/Criptografia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Definicoes.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {

namespace {

constexpr std::string_view Alfabeto = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t TamanhoBlocoArquivo = 128 * 1024;  // cache-sized: fastest copy

// The inverse of indexing Alfabeto: '7' gives 7, 'A' gives 10, 'Z' gives 35. Lower-case letters
// fall through to 0 as well.
int PosicaoNoAlfabeto(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 0;
}

// Installed instances. Never freed: a reference from get() stays valid when
// a later key replaces the current one.
struct Instalacao {
    std::mutex trava;
    std::vector<std::unique_ptr<const TCriptografia>> instancias;  // guarded by trava
    // Atomic so that get() can read it without taking the lock; it is written only with trava
    // held.
    std::atomic<const TCriptografia*> atual{nullptr};
};

// Allocated on the first call and never deleted, so no destructor runs at process exit while a
// thread still uses an instance. The language makes the initialisation of a local static
// thread-safe.
Instalacao& Instalada() {
    static auto* instalacao = new Instalacao;
    return *instalacao;
}

void ValidaChave(const TChaveCriptografia& pChave) {
    bool letras = pChave.Chave.size() == 6;
    for (const char c : pChave.Chave) letras = letras && c >= 'A' && c <= 'Z';
    if (!letras) throw Exception("Chave de criptografia inválida: a chave deve ter seis letras maiúsculas.");
    // The offset is a remainder of M1, so at most 20, and 20 + 15 = 35 is the last index of
    // Alfabeto. A larger M1 would index past its end, and 0 would divide by zero.
    if (pChave.M1 < 1 || pChave.M1 > 21) throw Exception("Chave de criptografia inválida: M1 deve estar entre 1 e 21.");
    // The upper limit keeps ProximoEstado within 32 bits: (90 + 65535) * 65000 = 4,265,625,000,
    // just below 2^32.
    if (pChave.M2 < 2 || pChave.M2 > 65000)
        throw Exception("Chave de criptografia inválida: M2 deve estar entre 2 e 65000.");
    // A remainder of M3 is at most 65534, so the state fits its 16 bits without being cut.
    if (pChave.M3 < 2 || pChave.M3 > 65535)
        throw Exception("Chave de criptografia inválida: M3 deve estar entre 2 e 65535.");
}

// The mask keeps the low six bits, so callers may pass a group shifted right without clearing the
// bits above.
char Base64Digito(uint32_t pValor) {
    static const char Digitos[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return Digitos[pValor & 0x3F];
}

// Returns -1 for a character outside the alphabet. That includes '=', which DecriptaBase64 handles
// before it calls this.
int Base64Valor(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// Validation reads vChave, not pChave, because the parameter has already been moved from.
TCriptografia::TCriptografia(TChaveCriptografia pChave) : vChave(std::move(pChave)) { ValidaChave(vChave); }

TChaveCriptografia TCriptografia::ChaveDe(const TDefinicoes& pDefinicoes) {
    TChaveCriptografia chave;
    try {
        chave.Chave = pDefinicoes.Texto(definicao::ChaveCriptografia);
        // A negative setting turns into a huge unsigned number here, -1 into 4294967295, and the
        // upper limits in ValidaChave then refuse it.
        chave.M1 = static_cast<uint32_t>(pDefinicoes.Inteiro(definicao::CriptografiaM1));
        chave.M2 = static_cast<uint32_t>(pDefinicoes.Inteiro(definicao::CriptografiaM2));
        chave.M3 = static_cast<uint32_t>(pDefinicoes.Inteiro(definicao::CriptografiaM3));
    } catch (const std::exception& E) {
        throw Exception(std::string("Chave de criptografia não definida. ") + E.what());
    }
    return chave;
}

const TCriptografia& TCriptografia::get() {
    auto& instalacao = Instalada();
    // The usual path: once a key is installed, no lock is taken.
    if (const TCriptografia* atual = instalacao.atual.load()) return *atual;
    // Held while the settings are read, so threads arriving together at the first use wait and
    // share one instance instead of each reading the store.
    std::lock_guard<std::mutex> guarda(instalacao.trava);
    if (const TCriptografia* atual = instalacao.atual.load()) return *atual;  // installed meanwhile
    TChaveCriptografia chave;
    try {
        // Only a failed read of the store is caught below. ChaveDe has already put the same prefix
        // on its own errors, and they pass through without a second one.
        chave = ChaveDe(TDefinicoes::Le());
    } catch (const EInOutError& E) {
        throw Exception(std::string("Chave de criptografia não definida. ") + E.what());
    }
    auto nova = std::make_unique<const TCriptografia>(std::move(chave));
    instalacao.atual.store(nova.get());
    instalacao.instancias.push_back(std::move(nova));
    return *instalacao.atual.load();
}

void TCriptografia::DefineChave(const TChaveCriptografia& pChave) {
    // Built before the lock is taken, so an invalid key raises here and leaves the installed one
    // in place.
    auto nova = std::make_unique<const TCriptografia>(pChave);
    auto& instalacao = Instalada();
    std::lock_guard<std::mutex> guarda(instalacao.trava);
    instalacao.atual.store(nova.get());
    instalacao.instancias.push_back(std::move(nova));
}

// Mixes one key letter into the state: with letter 'B' (66), state 65, M2 = 3 and M3 = 1000 the
// next state is (66 + 65) * 3 % 1000 = 393. The position wraps around the six letters.
uint16_t TCriptografia::ProximoEstado(uint16_t pEstado, size_t pPosicao) const {
    const uint32_t letra = static_cast<unsigned char>(vChave.Chave[pPosicao % vChave.Chave.size()]);
    return static_cast<uint16_t>((letra + pEstado) * vChave.M2 % vChave.M3);
}

std::string TCriptografia::encriptaString(std::string_view pValor, int32_t pTamanho) const {
    std::u16string texto = Utf8ParaUtf16(pValor);
    // Fill characters are scrambled like the others, and decriptaString drops them at the first
    // code 0. A longer text is not cut, and a pTamanho of 0 or less adds nothing.
    if (pTamanho > 0 && texto.size() < static_cast<size_t>(pTamanho)) texto.resize(static_cast<size_t>(pTamanho), 0);
    std::string saida;
    saida.reserve(texto.size() * 2);
    uint16_t estado = 0;
    // k counts from 1, so the first step uses the second key letter and the sixth step returns to
    // the first. decriptaString has to count the same way.
    for (size_t k = 1; k <= texto.size(); ++k) {
        const char16_t c = texto[k - 1];
        const uint32_t b = (c & 0xFFu) ^ (estado & 0xFFu);
        // The high byte of the state shifts both digits along Alfabeto and the low byte masks the
        // character. With state 393 (high byte 1, low byte 0x89) and M1 = 5, 'B' becomes 0x42 ^
        // 0x89 = 0xCB, written low half first as indexes 12 and 13: "CD".
        const uint32_t deslocamento = (estado >> 8) % vChave.M1;
        saida += Alfabeto[deslocamento + (b % 16)];
        saida += Alfabeto[deslocamento + (b / 16)];
        // The plain character enters the state before the key letter does, so each output pair
        // depends on the characters before it.
        estado = static_cast<uint16_t>(estado ^ c);
        estado = ProximoEstado(estado, k);
    }
    return saida;
}

std::string TCriptografia::decriptaString(std::string_view pValor) const {
    // The scrambled text is ASCII; other characters count as digit 0.
    const std::u16string texto = Utf8ParaUtf16(pValor);
    std::u16string saida;
    saida.reserve(texto.size() / 2 + 1);
    uint16_t estado = 0;
    size_t k = 1;
    for (size_t inicio = 0; inicio < texto.size(); inicio += 2, ++k) {
        uint32_t byte = 0;
        // A last digit without a partner leaves byte at 0, which ends the text at that point in
        // the cut below.
        if (inicio + 1 < texto.size()) {
            const int deslocamento = static_cast<int>((estado >> 8) % vChave.M1);
            const int d0 = PosicaoNoAlfabeto(texto[inicio]);
            const int d1 = PosicaoNoAlfabeto(texto[inicio + 1]);
            // Undoes the shift on both digits: "CD" at offset 1 gives 11 + 16 * 12 = 203 = 0xCB.
            // Digits smaller than the offset make the sum negative, and C++ keeps that sign in %,
            // so the next line adds 256.
            const int valor = ((d0 - deslocamento) + 16 * (d1 - deslocamento)) % 256;
            byte = static_cast<uint32_t>(valor < 0 ? valor + 256 : valor);
            byte ^= estado & 0xFFu;
        }
        saida += static_cast<char16_t>(byte);
        // Uses the decoded byte, the counterpart of the plain character on the scrambling side;
        // using the scrambled value would put the two states out of step.
        estado = static_cast<uint16_t>(estado ^ byte);
        estado = ProximoEstado(estado, k);
    }
    const size_t zero = saida.find(char16_t{0});
    if (zero != std::u16string::npos) saida.resize(zero);
    return Utf16ParaUtf8(saida);
}

// Replaces the last extension, so "dados.fbk" is written to "dados.qvx". A source already named
// .qvx would be its own target, which CifraArquivo refuses.
bool TCriptografia::encriptaArquivo(const std::string& pArquivo, std::string_view pSenha, TCallBack) const {
    return CifraArquivo(pArquivo, std::filesystem::path(pArquivo).replace_extension(".qvx").string(), pSenha);
}

bool TCriptografia::decriptaArquivo(const std::string& pArquivo, std::string_view pSenha,
                                    std::string_view pExtensao, TCallBack) const {
    // The extension names a file beside the source, never another folder.
    if (pExtensao.find('/') != std::string_view::npos || pExtensao.find('\0') != std::string_view::npos)
        throw Exception("Extensão inválida para o arquivo decriptado: " + std::string(pExtensao));
    // pExtensao is expected without its dot: "dados.qvx" with "fbk" becomes "dados.fbk".
    const std::string destino =
        std::filesystem::path(pArquivo).replace_extension("." + std::string(pExtensao)).string();
    return CifraArquivo(pArquivo, destino, pSenha);
}

// XOR undoes itself, so the same routine serves both directions as long as the password is the
// same.
bool TCriptografia::CifraArquivo(const std::string& pOrigem, const std::string& pDestino,
                                 std::string_view pSenha) const {
    if (pSenha.empty()) throw Exception("Senha não informada para a criptografia do arquivo.");
    std::vector<unsigned char> chave;  // chave[r] for byte positions j with j mod (P + 1) = r
    // The leading 0 leaves its byte unchanged. For the password "AB" the table is 0, 0x41, 0x42:
    // bytes 0, 3, 6 are copied as they are and the two after each are changed.
    chave.push_back(0);
    for (const char16_t c : Utf8ParaUtf16(pSenha)) chave.push_back(static_cast<unsigned char>(c & 0xFF));

    TDescritorArquivo origem = TDescritorArquivo::Abre(pOrigem, O_RDONLY);
    struct stat dadosOrigem {};
    if (!origem.Aberto() || ::fstat(origem.Descritor(), &dadosOrigem) != 0)
        throw EInOutError("Erro ao abrir o arquivo " + pOrigem + ": " + ErroDoSistema());
    struct stat dadosDestino {};
    // Device and inode are compared because two different paths, through a link for example, can
    // name one file. This must come before the target is opened, since O_TRUNC would empty the
    // source.
    if (::stat(pDestino.c_str(), &dadosDestino) == 0 && dadosDestino.st_dev == dadosOrigem.st_dev &&
        dadosDestino.st_ino == dadosOrigem.st_ino)
        throw EInOutError("O arquivo de destino é o próprio arquivo de origem: " + pDestino);

    TDescritorArquivo destino =
        TDescritorArquivo::Abre(pDestino, O_WRONLY | O_CREAT | O_TRUNC, dadosOrigem.st_mode & 0777);
    if (!destino.Aberto()) throw EInOutError("Erro ao criar o arquivo " + pDestino + ": " + ErroDoSistema());
    const auto falha = [&](const std::string& pMensagem) {
        // The error text is taken first, since closing and deleting may replace the system's last
        // error. This lambda never returns, so the loop below does not continue after a failure.
        const std::string erro = pMensagem + ": " + ErroDoSistema();
        destino.Fecha();
        ::unlink(pDestino.c_str());
        throw EInOutError(erro);
    };

    std::vector<unsigned char> bloco(TamanhoBlocoArquivo);
    size_t posicaoChave = 0;  // position of the next byte, modulo P + 1
    for (;;) {
        const ssize_t lidos = origem.Le(bloco.data(), bloco.size());
        if (lidos < 0) falha("Erro ao ler o arquivo " + pOrigem);
        if (lidos == 0) break;
        for (ssize_t i = 0; i < lidos; ++i) {
            bloco[static_cast<size_t>(i)] ^= chave[posicaoChave];
            // The position carries over from one block to the next. With a table of 3 entries, a
            // full block of 131072 bytes ends so that the next one starts at entry 2.
            if (++posicaoChave == chave.size()) posicaoChave = 0;
        }
        if (!destino.EscreveTudo(bloco.data(), static_cast<size_t>(lidos)))
            falha("Erro ao gravar o arquivo " + pDestino);
    }
    // Closing is checked too, because a write error may be reported only then.
    if (!destino.Fecha()) falha("Erro ao gravar o arquivo " + pDestino);
    return true;
}

std::string TCriptografia::EncriptaASCII(std::string_view pString, uint16_t pTamanho) const {
    const std::u16string texto = Utf8ParaUtf16(pString);
    std::string saida;
    saida.reserve(3u * pTamanho);
    // Runs from the last position to the first, so "A" with pTamanho 3 gives "032032065".
    // Characters beyond pTamanho are neither written nor checked.
    for (size_t posicao = pTamanho; posicao >= 1; --posicao) {
        const char16_t c = posicao <= texto.size() ? texto[posicao - 1] : u' ';
        if (c > 999)
            throw EConvertError("O caractere de código " + std::to_string(static_cast<unsigned>(c)) +
                                " não cabe em três dígitos.");
        const std::string codigo = std::to_string(static_cast<unsigned>(c));
        // The check above limits a code to three digits, so this subtraction cannot go below zero.
        saida.append(3 - codigo.size(), '0');
        saida += codigo;
    }
    return saida;
}

std::string TCriptografia::DecriptaASCII(std::string_view pString, uint16_t pTamanho) {
    const std::u16string texto = Utf8ParaUtf16(pString);
    if (texto.size() < 3u * pTamanho)
        throw ERangeError("Texto de " + std::to_string(texto.size()) + " caracteres é curto para " +
                          std::to_string(pTamanho) + " códigos de três dígitos.");
    std::u16string saida;
    for (size_t i = 0; i < pTamanho; ++i) {
        // Reads the groups from the end, undoing the reversed order: for pTamanho 2 the starts are
        // 3 and then 0. Text after the last expected group is ignored, and fill blanks stay in the
        // result.
        const size_t inicio = (pTamanho - i) * 3 - 3;  // 0-based start of the group
        char16_t codigo = 0;
        for (size_t k = inicio; k < inicio + 3; ++k) {
            const char16_t c = texto[k];
            if (c < u'0' || c > u'9')
                throw EConvertError("'" + Utf16ParaUtf8(texto.substr(inicio, 3)) + "' não é um número válido.");
            codigo = static_cast<char16_t>(codigo * 10 + (c - u'0'));
        }
        saida += codigo;
    }
    return Utf16ParaUtf8(saida);
}

std::string TCriptografia::EncriptaBase64(std::string_view pString) {
    std::string saida;
    saida.reserve(pString.size() * 4 / 3 + pString.size() / 38 + 4);
    size_t naLinha = 0;
    const auto anexa = [&](char c) {
        // The break is written only when another character follows, so 57 bytes give one full line
        // of 76 characters with no line break at the end.
        if (naLinha == 76) {
            saida += "\r\n";
            naLinha = 0;
        }
        saida += c;
        ++naLinha;
    };
    size_t i = 0;
    for (; i + 3 <= pString.size(); i += 3) {
        // Three bytes form 24 bits, cut into four digits of six: "Man" becomes "TWFu". The
        // unsigned casts keep bytes above 127 from spreading sign bits into the group.
        const uint32_t grupo = (static_cast<unsigned char>(pString[i]) << 16) |
                               (static_cast<unsigned char>(pString[i + 1]) << 8) |
                               static_cast<unsigned char>(pString[i + 2]);
        anexa(Base64Digito(grupo >> 18));
        anexa(Base64Digito(grupo >> 12));
        anexa(Base64Digito(grupo >> 6));
        anexa(Base64Digito(grupo));
    }
    const size_t resto = pString.size() - i;
    // The missing bytes count as zero bits and '=' fills the group to four characters: "M" gives
    // "TQ==" and "Ma" gives "TWE=".
    if (resto > 0) {
        uint32_t grupo = static_cast<uint32_t>(static_cast<unsigned char>(pString[i])) << 16;
        if (resto == 2) grupo |= static_cast<uint32_t>(static_cast<unsigned char>(pString[i + 1])) << 8;
        anexa(Base64Digito(grupo >> 18));
        anexa(Base64Digito(grupo >> 12));
        anexa(resto == 2 ? Base64Digito(grupo >> 6) : '=');
        anexa('=');
    }
    return saida;
}

std::string TCriptografia::DecriptaBase64(std::string_view pString) {
    std::string saida;
    saida.reserve(pString.size() * 3 / 4);
    uint32_t acumulado = 0;
    int bits = 0;
    size_t preenchimento = 0;
    for (const char c : pString) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            ++preenchimento;
            continue;
        }
        const int valor = Base64Valor(c);
        // Data after a fill character is refused, so two padded texts joined together do not
        // decode as one.
        if (valor < 0 || preenchimento > 0)
            throw EConvertError("Texto Base64 inválido: caractere '" + std::string(1, c) + "' inesperado.");
        acumulado = (acumulado << 6) | static_cast<uint32_t>(valor);
        bits += 6;
        // At most six bits are pending before a digit is added, so each digit completes at most
        // one byte. Old bits shifted out of the top of acumulado have already been written.
        // Missing fill is accepted: "TQ" and "TQ==" both give "M".
        if (bits >= 8) {
            bits -= 8;
            saida += static_cast<char>((acumulado >> bits) & 0xFF);
        }
    }
    // Six bits left over cannot end a Base64 text; fill of more than two is
    // no Base64 either.
    if (bits == 6 || preenchimento > 2) throw EConvertError("Texto Base64 inválido: tamanho incompleto.");
    return saida;
}

}  // namespace tv
