/*
 * Builds a P-256 key and an X.509 certificate in memory with OpenSSL, signs the certificate with
 * that same key and writes both as PEM files. Exige turns a failed step into an exception, and
 * Grava opens and closes a file around a writer callback. Signing comes after the last field and
 * extension, because the signature covers them, and no file is touched until it has succeeded.
 */
#include "support/CertificadoTeste.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tv::teste {

namespace {

void Exige(bool pOk, const char* pEtapa) {
    if (!pOk) throw std::runtime_error(std::string("test certificate: ") + pEtapa);
}

// pEscreve must return 1 for success, as OpenSSL's PEM writers do; another value raises. The
// unique_ptr closes the file on that path too.
void Grava(const std::string& pCaminho, const std::function<int(FILE*)>& pEscreve) {
    std::unique_ptr<FILE, decltype(&std::fclose)> arquivo(std::fopen(pCaminho.c_str(), "wb"), std::fclose);
    Exige(arquivo != nullptr, "open");
    Exige(pEscreve(arquivo.get()) == 1, "write");
}

}  // namespace

void GeraCertificadoAutoassinado(const std::string& pArquivoCertificado, const std::string& pArquivoChave) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Exige(chave != nullptr, "key");
    std::unique_ptr<X509, decltype(&X509_free)> certificado(X509_new(), X509_free);
    Exige(certificado != nullptr, "certificate");
    X509* x = certificado.get();
    // X.509 numbers its versions from zero: 2 means v3, the version that has extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Both limits are seconds from now; starting an hour back lets a peer whose clock runs
    // slightly late accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_NAME* nome = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(x, nome);
    X509_set_pubkey(x, chave.get());
    X509V3_CTX contexto;
    X509V3_set_ctx_nodb(&contexto);
    // The certificate is its own issuer, so x is passed as both issuer and subject.
    X509V3_set_ctx(&contexto, x, x, nullptr, nullptr, 0);
    for (const auto& [nid, valor] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extensao = X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor);
        Exige(extensao != nullptr, "extension");
        X509_add_ext(x, extensao, -1);
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_EXTENSION_free(extensao);
    }
    Exige(X509_sign(x, chave.get(), EVP_sha256()) > 0, "sign");
    // The file is narrowed to its owner before the key's bytes go in. The null cipher writes the
    // key without a passphrase, so it can be loaded without a prompt.
    Grava(pArquivoChave, [&](FILE* f) {
        ::fchmod(::fileno(f), 0600);
        return PEM_write_PrivateKey(f, chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    Grava(pArquivoCertificado, [&](FILE* f) { return PEM_write_X509(f, x); });
}

}  // namespace tv::teste
