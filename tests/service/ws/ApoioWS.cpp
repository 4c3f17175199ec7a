#include "service/ws/ApoioWS.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <stdexcept>

#include "foundation/Criptografia.h"

namespace tv::teste {

void CriaZip(const std::string& pArquivo, const std::vector<EntradaZip>& pEntradas) {
    int erro = 0;
    zip_t* zip = zip_open(pArquivo.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!zip) throw std::runtime_error("zip_open " + std::to_string(erro));
    for (const auto& entrada : pEntradas) {
        zip_int64_t indice = -1;
        if (entrada.Tipo == S_IFDIR) {
            indice = zip_dir_add(zip, entrada.Nome.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* fonte = zip_source_buffer(zip, entrada.Conteudo.data(), entrada.Conteudo.size(), 0);
            indice = zip_file_add(zip, entrada.Nome.c_str(), fonte, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (indice < 0) zip_source_free(fonte);
        }
        if (indice < 0) {
            const std::string texto = zip_strerror(zip);
            zip_discard(zip);
            throw std::runtime_error("zip entry \"" + entrada.Nome + "\": " + texto);
        }
        const zip_uint32_t modo = (entrada.Tipo | (entrada.Tipo == S_IFDIR ? 0755 : 0644)) << 16;
        zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(indice), 0, ZIP_OPSYS_UNIX, modo);
    }
    if (zip_close(zip) != 0) {
        const std::string texto = zip_strerror(zip);
        zip_discard(zip);
        throw std::runtime_error("zip_close: " + texto);
    }
}

struct ChaveTeste::Par {
    EVP_PKEY* Chave = nullptr;
};

ChaveTeste::ChaveTeste() : vPar(std::make_unique<Par>()) {
    EVP_PKEY_CTX* contexto = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!contexto || EVP_PKEY_keygen_init(contexto) != 1 || EVP_PKEY_keygen(contexto, &vPar->Chave) != 1)
        throw std::runtime_error("Ed25519 keygen");
    EVP_PKEY_CTX_free(contexto);
}

ChaveTeste::~ChaveTeste() { EVP_PKEY_free(vPar->Chave); }

std::string ChaveTeste::PublicaBase64() const {
    unsigned char bytes[32];
    size_t tamanho = sizeof bytes;
    if (EVP_PKEY_get_raw_public_key(vPar->Chave, bytes, &tamanho) != 1) throw std::runtime_error("raw public key");
    return TCriptografia::EncriptaBase64(std::string(reinterpret_cast<char*>(bytes), tamanho));
}

std::string ChaveTeste::PublicaPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, vPar->Chave);
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio, &dados);
    std::string pem(dados, static_cast<size_t>(tamanho));
    BIO_free(bio);
    return pem;
}

std::string ChaveTeste::Assina(const std::string& pDados) const {
    EVP_MD_CTX* contexto = EVP_MD_CTX_new();
    unsigned char assinatura[64];
    size_t tamanho = sizeof assinatura;
    if (EVP_DigestSignInit(contexto, nullptr, nullptr, nullptr, vPar->Chave) != 1 ||
        EVP_DigestSign(contexto, assinatura, &tamanho, reinterpret_cast<const unsigned char*>(pDados.data()),
                       pDados.size()) != 1)
        throw std::runtime_error("Ed25519 sign");
    EVP_MD_CTX_free(contexto);
    return std::string(reinterpret_cast<char*>(assinatura), tamanho);
}

}  // namespace tv::teste
