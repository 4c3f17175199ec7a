/*
 * Checks and normalises what an operator types before it is stored, and makes and judges the
 * unique ids of plans. The checks return quietly when a value fits and raise TValorRecusado with
 * the option's name when it does not, so they belong before the first write. CaminhoErpUtilizavel
 * builds on CabeNaColuna and adds a limit in bytes. IdentificadorPlanoUtilizavel answers with
 * false instead of raising, which lets a caller replace a bad id.
 */
#include "configuracao/ValoresConfiguracao.h"

#include <cstdint>
#include <cstdio>

#include "foundation/FuncoesDocumentos.h"
#include "platform/Aleatorio.h"
#include "platform/SqlCaminho.h"
#include "platform/Texto.h"
#include "platform/TextoWin1252.h"
#include "service/bo/ArquivosTrabalho.h"

namespace tv::configuracao {

namespace {

constexpr size_t TamanhoUniqueID = 36;  // BACKUPS.UNIQUEID

// Only whether the conversion throws matters; the converted text is discarded.
bool TemFormaWin1252(const std::string& pValor) {
    try {
        Utf8ParaWin1252(pValor);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string CnpjOuCpf(const std::string& pOpcao, const std::string& pTexto) {
    std::string numero;
    // Turns false at the first character that is not an ASCII letter, digit, ".", "/" or "-". A
    // space is thus refused even when 14 good characters remain. "12.abc.345/01de-35" is collected
    // as "12ABC34501DE35".
    bool soPontuacao = true;
    for (const char c : pTexto) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            numero += c;
        else if (c >= 'a' && c <= 'z')
            numero += static_cast<char>(c - 'a' + 'A');
        else if (c != '.' && c != '/' && c != '-')
            soPontuacao = false;
    }
    // Length decides the kind: 11 digits are a CPF and 14 characters a CNPJ. Eleven characters
    // with a letter among them are neither, and are refused for their form before any check digit
    // is computed.
    const bool cpf = numero.size() == 11 && numero.find_first_not_of("0123456789") == std::string::npos;
    if (!soPontuacao || (!cpf && numero.size() != 14))
        throw TValorRecusado(pOpcao, "CNPJ ou CPF inválido \"" + pTexto +
                                         "\" (um CNPJ de 12 letras ou dígitos e 2 dígitos verificadores, como "
                                         "11.222.333/0001-81 ou 12.ABC.345/01DE-35, ou um CPF de 11 dígitos, como "
                                         "529.982.247-25; com ou sem . / -)");
    if (cpf ? !TFuncoesDocumentos::ValidaCNPJCPF(numero, TTipoPessoa::tpFisica)
            : !TFuncoesDocumentos::ValidaCNPJAlfanumerico(numero))
        throw TValorRecusado(pOpcao, std::string(cpf ? "CPF" : "CNPJ") + " inválido \"" + pTexto +
                                         "\" (os dígitos verificadores não conferem)");
    return numero;
}

void CabeNaColuna(const std::string& pOpcao, const std::string& pValor, size_t pCaracteres, bool pSegredo) {
    // At most 60 characters of the value are quoted, with "..." when it was cut. A secret is
    // replaced by "o valor" in every message.
    const std::string valor = pSegredo ? "o valor" : "\"" + PrimeirosCaracteres(pValor, 60) +
                                                         (Utf8ParaUtf32(pValor).size() > 60 ? "...\"" : "\"");
    if (!TemFormaWin1252(pValor))
        throw TValorRecusado(pOpcao, valor + " tem um caractere que o banco do serviço não guarda (WIN1252)");
    // Counted in characters, since the column holds one WIN1252 character for each: "São" counts 3
    // although its UTF-8 form has 4 bytes.
    const size_t caracteres = Utf8ParaUtf32(pValor).size();
    if (caracteres > pCaracteres)
        throw TValorRecusado(pOpcao, valor + " tem " + std::to_string(caracteres) + " caracteres; cabem " +
                                         std::to_string(pCaracteres));
}

void SenhaCabeNaColuna(const std::string& pVariavel, const std::string& pSenha, size_t pCaracteres) {
    const std::u32string senha = Utf8ParaUtf32(pSenha);
    for (const char32_t c : senha)
        if (c > 0xFF)
            throw TValorRecusado(pVariavel, "a senha tem um caractere que não pode ser guardado (acima de U+00FF)");
    // Scrambling doubles the length, so a column of 60 takes a password of 30 characters and one
    // of 100 takes 50. The message gives the halved limit.
    if (senha.size() > pCaracteres / 2)
        throw TValorRecusado(pVariavel, "a senha tem " + std::to_string(senha.size()) + " caracteres; cabem " +
                                            std::to_string(pCaracteres / 2));
}

void CaminhoErpUtilizavel(const std::string& pOpcao, const std::string& pCaminho) {
    CabeNaColuna(pOpcao, pCaminho, ColunaOrigem);
    // This limit is in bytes, so an accented letter counts twice in UTF-8. "localhost:" takes 10
    // of the 255, leaving 245 for a path that names no host. The message recovers the added prefix
    // as whatever nome has beyond the length of pCaminho.
    const std::string nome = CaminhoPeloServidor(pCaminho);
    if (nome.size() > NomeBancoGbak)
        throw TValorRecusado(pOpcao, "o caminho \"" + PrimeirosCaracteres(pCaminho, 60) + "...\" tem " +
                                         std::to_string(pCaminho.size()) + " bytes; o gbak guarda no máximo " +
                                         std::to_string(NomeBancoGbak) + " bytes do nome do banco (\"" +
                                         nome.substr(0, nome.size() - pCaminho.size()) +
                                         "\" incluído), e uma cópia de nome cortado não se restaura");
}

std::string NovoIdentificadorPlano() {
    uint8_t bytes[16];
    BytesAleatorios(bytes, sizeof bytes);
    // Keeps the low four bits and fixes the high ones, so 0xAB becomes 0x4B and the third group
    // always starts with "4". The next line likewise makes the fourth group start with 8, 9, a or
    // b.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 32 hexadecimal digits, 4 hyphens and the terminating null.
    char texto[37];
    std::snprintf(texto, sizeof texto, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return texto;
}

bool IdentificadorPlanoUtilizavel(const std::string& pUniqueID) {
    // Blank and overlong ids are turned away first. The rest are tried by building a work
    // identifier with fixed numbers around the id, so the answer depends on pUniqueID alone.
    if (AparaBrancos(pUniqueID).empty() || Utf8ParaUtf32(pUniqueID).size() > TamanhoUniqueID) return false;
    // The form the clean-ups recognise a run's files by.
    return IdentificadorTrabalhoValido(IdentificadorTrabalho(1, pUniqueID, 0));
}

}  // namespace tv::configuracao
