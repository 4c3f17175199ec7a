/*
 * Builds the inputs of the update tests: SOAP replies as text, zip archives on disk, and Ed25519
 * keys with their signatures. A customer reply is put together from the inside out: ready module
 * elements go into RespostaInfoCliente, which passes its record to RespostaRegistro, which wraps
 * it all in the envelope. The private key never leaves its ChaveTeste, so a signature verifies
 * only against the public key of the object that made it.
 */
#include "service/ws/ApoioWS.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <stdexcept>

#include "fakes/ServidorSoapFalso.h"
#include "foundation/Criptografia.h"

namespace tv::teste {

// Both texts are pasted in as XML without escaping, so a caller must escape & and < itself.
// pExtras lands after the response element, not inside it.
std::string RespostaRegistro(const std::string& pOperacao, const std::string& pConteudo, const std::string& pExtras) {
    return EnvelopeSoap("<ns1:" + pOperacao +
                        "Response soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                        "xmlns:ns1=\"urn:URegistroIntf-IRegistro\">" +
                        pConteudo + "</ns1:" + pOperacao + "Response>" + pExtras);
}

// The soapenc, soapenv, xsd and xsi prefixes are not declared here; the element is usable only
// inside an envelope that declares them.
std::string ModuloMultiRef(const std::string& pId, const std::string& pSistema, const std::string& pVersao,
                           const std::string& pLink) {
    return "<multiRef id=\"" + pId +
           "\" soapenc:root=\"0\" soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xsi:type=\"ns3:TInfoModulo\" xmlns:ns3=\"urn:UClassInfoModulo\">"
           "<CodCliente xsi:type=\"xsd:string\">000123</CodCliente>"
           "<CodSistema xsi:type=\"xsd:string\">" + pSistema + "</CodSistema>"
           "<AtualizaVersao xsi:type=\"xsd:boolean\">true</AtualizaVersao>"
           "<VersaoAtual xsi:type=\"xsd:string\">v.29.07ze0</VersaoAtual>"
           "<TipoVersaoAtual xsi:type=\"xsd:string\">R</TipoVersaoAtual>"
           "<DataUltimaAtualizacao xsi:type=\"xsd:dateTime\">2026-11-30T08:00:00</DataUltimaAtualizacao>"
           "<VersaoDisponivel xsi:type=\"xsd:string\">" + pVersao + "</VersaoDisponivel>"
           "<TipoVersaoDisponivel xsi:type=\"xsd:string\">R</TipoVersaoDisponivel>"
           "<LinkDownload xsi:type=\"xsd:string\">" + pLink + "</LinkDownload></multiRef>";
}

// The links are numbered by position, so the first module must carry id1, the second id2. An empty
// list gives an array of size 0 without items.
std::string RespostaInfoCliente(const std::string& pOperacao, const std::vector<std::string>& pModulos) {
    std::string itens, independentes;
    for (size_t i = 0; i < pModulos.size(); ++i) {
        itens += "<item href=\"#id" + std::to_string(i + 1) + "\"/>";
        // Prepending reverses the order: for two modules the items read id1, id2 and the elements
        // follow as id2, id1.
        independentes = pModulos[i] + independentes;
    }
    return RespostaRegistro(
        pOperacao, "<" + pOperacao + "Return href=\"#id0\"/>",
        "<multiRef id=\"id0\" soapenc:root=\"0\" "
        "soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" xsi:type=\"ns2:TInfoCliente\" "
        "xmlns:ns2=\"urn:UClassInfoCliente\">"
        "<CodCliente xsi:type=\"xsd:string\">000123</CodCliente>"
        "<CGCCPF xsi:type=\"xsd:string\">11222333000181</CGCCPF>"
        "<BackupAutomatico xsi:type=\"xsd:boolean\">true</BackupAutomatico>"
        "<QuantidadeBackup xsi:type=\"xsd:int\">7</QuantidadeBackup>"
        "<LimiteVersoesAnteriores xsi:type=\"xsd:string\">3</LimiteVersoesAnteriores>"
        "<AtualizaVersao xsi:type=\"xsd:boolean\">false</AtualizaVersao>"
        "<DataUltimaConsulta xsi:type=\"xsd:dateTime\">2026-12-14T17:31:23.000</DataUltimaConsulta>"
        "<Data_Agendamento xsi:type=\"xsd:dateTime\">2026-12-20T00:00:00</Data_Agendamento>"
        "<Hora_Agendamento xsi:type=\"xsd:string\">22:30</Hora_Agendamento>"
        "<ListaModulos soapenc:arrayType=\"ns3:TInfoModulo[" + std::to_string(pModulos.size()) +
            "]\" xsi:type=\"soapenc:Array\" xmlns:ns3=\"urn:UClassInfoModulo\">" + itens +
            "</ListaModulos></multiRef>" + independentes);
}

void CriaZip(const std::string& pArquivo, const std::vector<EntradaZip>& pEntradas) {
    int erro = 0;
    // An existing archive is emptied first. The error code comes back through erro because a
    // failed open leaves no handle to ask.
    zip_t* zip = zip_open(pArquivo.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!zip) throw std::runtime_error("zip_open " + std::to_string(erro));
    for (const auto& entrada : pEntradas) {
        zip_int64_t indice = -1;
        if (entrada.Tipo == S_IFDIR) {
            indice = zip_dir_add(zip, entrada.Nome.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The final 0 leaves the buffer with the caller: libzip reads it at zip_close, so
            // pEntradas must stay unchanged until then.
            zip_source_t* fonte = zip_source_buffer(zip, entrada.Conteudo.data(), entrada.Conteudo.size(), 0);
            indice = zip_file_add(zip, entrada.Nome.c_str(), fonte, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // The archive owns the source only after a successful add.
            if (indice < 0) zip_source_free(fonte);
        }
        if (indice < 0) {
            // Copied before the discard, which frees the handle that owns the text.
            const std::string texto = zip_strerror(zip);
            zip_discard(zip);
            throw std::runtime_error("zip entry \"" + entrada.Nome + "\": " + texto);
        }
        // Unix keeps type and permissions in the upper 16 bits: a regular file is 0100644, stored
        // as 0x81A40000. Without the type bits a link entry would unpack as a plain file.
        const zip_uint32_t modo = (entrada.Tipo | (entrada.Tipo == S_IFDIR ? 0755 : 0644)) << 16;
        zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(indice), 0, ZIP_OPSYS_UNIX, modo);
    }
    // The data is written only here; a failed close leaves the handle open, hence the discard.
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

// Defined here because unique_ptr can delete Par only where the type is complete; Par itself does
// not free the key.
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
    // The pointer leads into the BIO's own memory, which has no terminating zero, so the text is
    // copied by length before the BIO is freed.
    std::string pem(dados, static_cast<size_t>(tamanho));
    BIO_free(bio);
    return pem;
}

std::string ChaveTeste::Assina(const std::string& pDados) const {
    EVP_MD_CTX* contexto = EVP_MD_CTX_new();
    unsigned char assinatura[64];
    size_t tamanho = sizeof assinatura;
    // Ed25519 takes no separate digest, hence the null, and signs the whole message in one call.
    if (EVP_DigestSignInit(contexto, nullptr, nullptr, nullptr, vPar->Chave) != 1 ||
        EVP_DigestSign(contexto, assinatura, &tamanho, reinterpret_cast<const unsigned char*>(pDados.data()),
                       pDados.size()) != 1)
        throw std::runtime_error("Ed25519 sign");
    EVP_MD_CTX_free(contexto);
    return std::string(reinterpret_cast<char*>(assinatura), tamanho);
}

}  // namespace tv::teste
