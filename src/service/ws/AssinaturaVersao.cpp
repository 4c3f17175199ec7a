/*
 * Verifies a detached Ed25519 signature over a file and, on refusal, says why. AssinaturaConfere
 * loads the key, then the signature, then maps the file, and hands all three to OpenSSL, leaving
 * at the first piece that cannot be used. The key and the signature each come in two forms, which
 * LeChave and LeAssinatura reduce to one. OpenSSL objects and descriptors are held by owners that
 * release them on every return; the mapping is released by hand.
 */
#include "service/ws/AssinaturaVersao.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <memory>

#include "foundation/Criptografia.h"
#include "platform/DescritorArquivo.h"
#include "platform/Texto.h"

namespace tv::ws {

namespace {

constexpr size_t TamanhoChave = 32;
constexpr size_t TamanhoAssinatura = 64;

using TChave = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

TChave LeChave(const std::string& pTexto) {
    const std::string texto = Apara(pTexto);
    // A PEM header selects the text form; any other text is taken as Base64 of the raw key. The
    // BIO reads straight from texto without copying it, so texto must outlive bio.
    if (texto.find("-----BEGIN") != std::string::npos) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(texto.data(), static_cast<int>(texto.size())),
                                                       BIO_free);
        TChave chave(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
        // A PEM block may hold another kind of public key, such as RSA, which would load without
        // error; it is dropped here so the caller sees null.
        if (chave && EVP_PKEY_id(chave.get()) != EVP_PKEY_ED25519) chave.reset();
        return chave;
    }
    std::string bytes;
    try {
        bytes = TCriptografia::DecriptaBase64(texto);
    } catch (const std::exception&) {
        return TChave(nullptr, EVP_PKEY_free);
    }
    if (bytes.size() != TamanhoChave) return TChave(nullptr, EVP_PKEY_free);
    return TChave(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  EVP_PKEY_free);
}

// The 64 signature bytes of the file: as they are, or from their Base64 text.
bool LeAssinatura(const std::string& pArquivo, std::string& pAssinatura) {
    TArquivoRegular arquivo = AbreArquivoRegular(pArquivo, O_RDONLY | O_NOFOLLOW);
    std::string conteudo;
    if (!arquivo.Aberto() || arquivo.Dados.st_size > 4096 || !arquivo.Arquivo.LeTudo(conteudo)) return false;
    // The raw form is tested first and untrimmed, because a signature byte may happen to equal a
    // blank. The two forms cannot be confused: 64 bytes in Base64 take 88 characters.
    if (conteudo.size() == TamanhoAssinatura) {
        pAssinatura = conteudo;
        return true;
    }
    try {
        pAssinatura = TCriptografia::DecriptaBase64(Apara(conteudo));
    } catch (const std::exception&) {
        return false;
    }
    return pAssinatura.size() == TamanhoAssinatura;
}

}  // namespace

std::string ArquivoAssinatura(const std::string& pArquivo) { return pArquivo + ".sig"; }

bool AssinaturaConfere(const std::string& pArquivo, const std::string& pArquivoAssinatura,
                       const std::string& pChavePublica, std::string& pMotivo) {
    if (AparaBrancos(pChavePublica).empty()) {
        pMotivo = "nenhuma chave pública de atualização configurada (ChavePublicaAtualizacao)";
        return false;
    }
    const TChave chave = LeChave(pChavePublica);
    if (!chave) {
        pMotivo = "a chave pública de atualização (ChavePublicaAtualizacao) não é uma chave Ed25519 válida";
        return false;
    }
    std::string assinatura;
    if (!LeAssinatura(pArquivoAssinatura, assinatura)) {
        pMotivo = "assinatura não encontrada ou ilegível: " + pArquivoAssinatura;
        return false;
    }
    const TArquivoRegular arquivo = AbreArquivoRegular(pArquivo, O_RDONLY | O_NOFOLLOW);
    if (!arquivo.Aberto()) {
        pMotivo = "não foi possível ler o arquivo: " + arquivo.Motivo();
        return false;
    }
    const size_t tamanho = static_cast<size_t>(arquivo.Dados.st_size);
    // mmap refuses a length of zero, so an empty file gets no mapping and is verified through
    // Vazio with length 0.
    void* mapa =
        tamanho == 0 ? nullptr : ::mmap(nullptr, tamanho, PROT_READ, MAP_PRIVATE, arquivo.Arquivo.Descritor(), 0);
    if (mapa == MAP_FAILED) {
        pMotivo = "não foi possível ler o arquivo: " + ErroDoSistema();
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    static const unsigned char Vazio[1] = {0};
    // Ed25519 takes no separate digest, hence the null one, and needs the whole message in a
    // single call, hence the mapping. Only 1 means a valid signature: OpenSSL answers 0 or a
    // negative number for a mismatch or an error, so a plain truth test would accept failures.
    const bool confere =
        contexto && EVP_DigestVerifyInit(contexto.get(), nullptr, nullptr, nullptr, chave.get()) == 1 &&
        EVP_DigestVerify(contexto.get(), reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
                         mapa ? static_cast<const unsigned char*>(mapa) : Vazio, tamanho) == 1;
    if (mapa) ::munmap(mapa, tamanho);
    if (!confere) pMotivo = "a assinatura não confere com a chave pública de atualização";
    return confere;
}

}  // namespace tv::ws
