/*
 * Turns a TDadosEnvio and a recipient list into one SMTP message and hands it to EnviaSmtp. Enviar
 * checks first and sends last: the attachment, then the recipients, then the host, so a send
 * refused here never reaches the server. Destinatarios gathers the addresses, MontaMensagem writes
 * headers and body, and the subject and the sender's name pass SemControles on their way into a
 * header. Nothing is kept between calls.
 */
#include "service/bo/EmailUtil.h"

#include <openssl/evp.h>

#include <ctime>

#include "platform/ClienteSmtp.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// A multiple of 4, so no line splits a Base64 group: a full line carries 57 bytes. MIME allows no
// longer line.
constexpr std::size_t ColunasBase64 = 76;
// Bytes of text per encoded word: 45 bytes give 60 characters of Base64,
// inside the 75 an encoded word may have with its "=?UTF-8?B?" and "?=".
constexpr std::size_t BytesPorPalavra = 45;

std::string Base64(std::string_view pBytes) {
    // Each 3 bytes, or the last 1 or 2, give 4 characters, plus one for the NUL that
    // EVP_EncodeBlock appends: 45 bytes need 4 * 15 + 1 = 61. The returned count leaves the NUL
    // out, so the resize drops it.
    std::string saida(4 * ((pBytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                  reinterpret_cast<const unsigned char*>(pBytes.data()),
                                  static_cast<int>(pBytes.size()));
    saida.resize(static_cast<std::size_t>(n));
    return saida;
}

// Control characters (CR and LF among them) become blanks, so no value can
// start a header line of its own.
std::string SemControles(std::string_view pTexto) {
    std::string saida(pTexto);
    for (char& c : saida)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return saida;
}

// True for an empty text too. After SemControles only bytes from 0x80 up can fail it.
bool AsciiImprimivel(std::string_view pTexto) {
    for (const char c : pTexto)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

// A header text: as it stands when plain ASCII, else as UTF-8 encoded words
// (RFC 2047), cut only between characters.
std::string CodificaCabecalho(std::string_view pTexto) {
    const std::string texto = SemControles(pTexto);
    if (AsciiImprimivel(texto)) return texto;
    std::string saida;
    std::string_view resto(texto);
    while (!resto.empty()) {
        std::size_t tamanho = 0;
        while (tamanho < resto.size()) {
            char32_t codigo = 0;
            std::size_t n = LeCaractereUtf8(resto.substr(tamanho), codigo);
            // A zero length counts as one byte, so the loop still moves on where no character can
            // be read.
            if (n == 0) n = 1;
            // The first character is taken whatever its length, so each word shortens resto and
            // the outer loop ends. With 44 bytes taken, a character of 2 bytes would make 46, so
            // it opens the next word.
            if (tamanho > 0 && tamanho + n > BytesPorPalavra) break;
            tamanho += n;
        }
        // A header fold. Readers drop the white space between adjacent encoded words, so the
        // pieces join without a gap.
        if (!saida.empty()) saida += "\r\n ";
        saida += "=?UTF-8?B?" + Base64(resto.substr(0, tamanho)) + "?=";
        resto.remove_prefix(tamanho);
    }
    return saida;
}

// "Name" <address>, the name encoded when it is not plain ASCII.
std::string Endereco(const std::string& pNome, const std::string& pEndereco) {
    const std::string nome = SemControles(Apara(pNome));
    if (nome.empty()) return "<" + pEndereco + ">";
    // An encoded word may not stand inside a quoted string, so this form has no quotes.
    if (!AsciiImprimivel(nome)) return CodificaCabecalho(nome) + " <" + pEndereco + ">";
    std::string citado = "\"";
    for (const char c : nome) {
        // Escaped so that the quoted string ends only at its own closing quote: a"b becomes a\"b.
        if (c == '"' || c == '\\') citado += '\\';
        citado += c;
    }
    return citado + "\" <" + pEndereco + ">";
}

// The date header of RFC 5322, in local time with its offset.
std::string DataCabecalho(TDateTime pAgora) {
    static constexpr const char* Dias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t segundos = std::chrono::system_clock::to_time_t(ParaTimePoint(pAgora));
    std::tm local{};
    localtime_r(&segundos, &local);
    // Minutes east of UTC. The sign is written apart, so hours and minutes come from the absolute
    // value: -12600 s gives -210, written -0330.
    const long desvio = local.tm_gmtoff / 60;
    char texto[64];
    std::snprintf(texto, sizeof texto, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", Dias[local.tm_wday],
                  local.tm_mday, Meses[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, desvio < 0 ? '-' : '+', std::labs(desvio) / 60, std::labs(desvio) % 60);
    return texto;
}

// Destinatario's addresses (separated by "," or ";"), then each item's; the
// invalid ones go to pDeixadoDeFora.
std::vector<std::string> Destinatarios(const TDadosEnvio& pDadosEnvio, const TEmailList& pEmailLst,
                                       const TEmailUtil::TEnderecoDeixadoDeFora& pDeixadoDeFora) {
    std::vector<std::string> enderecos;
    const auto acrescenta = [&](std::string_view pEndereco) {
        const std::string endereco = Apara(pEndereco);
        if (endereco.empty()) return;
        if (EnderecoEmailValido(endereco))
            enderecos.push_back(endereco);
        else if (pDeixadoDeFora)
            pDeixadoDeFora(endereco);
    };
    std::string_view resto(pDadosEnvio.Destinatario);
    while (!resto.empty()) {
        // With no separator left, fim is npos: substr takes the rest and resto is emptied. The
        // empty piece in "a;;b" is dropped by acrescenta; duplicates stay.
        const std::size_t fim = resto.find_first_of(",;");
        acrescenta(resto.substr(0, fim));
        resto.remove_prefix(fim == std::string_view::npos ? resto.size() : fim + 1);
    }
    for (const auto& item : pEmailLst.Itens)
        if (item) acrescenta(item->Email);
    return enderecos;
}

std::string MontaMensagem(const TDadosEnvio& pDadosEnvio, const std::vector<std::string>& pPara) {
    std::string para;
    for (const auto& endereco : pPara) para += (para.empty() ? "" : ",\r\n ") + endereco;
    std::string mensagem = "Date: " + DataCabecalho(Now()) + "\r\n" +
                           "From: " + Endereco(pDadosEnvio.Username, Apara(pDadosEnvio.Remetente)) + "\r\n" +
                           "To: " + para + "\r\n" + "Subject: " + CodificaCabecalho(pDadosEnvio.Assunto) + "\r\n" +
                           "MIME-Version: 1.0\r\n" + "Content-Type: text/html; charset=UTF-8\r\n" +
                           "Content-Transfer-Encoding: base64\r\n\r\n";
    const std::string corpo = Base64(pDadosEnvio.TextoEmail);
    // The last line may be shorter: 100 bytes give 136 characters, cut into 76 and 60.
    for (std::size_t i = 0; i < corpo.size(); i += ColunasBase64) mensagem += corpo.substr(i, ColunasBase64) + "\r\n";
    return mensagem;
}

}  // namespace

bool TEmailUtil::Enviar(const TDadosEnvio& pDadosEnvio, const TEmailList& pEmailLst,
                        const TEnderecoDeixadoDeFora& pDeixadoDeFora) {
    if (!AparaBrancos(pDadosEnvio.Anexo).empty())
        throw Exception("Anexos não são enviados por e-mail: " + pDadosEnvio.Anexo);
    bool algumInvalido = false;
    const std::vector<std::string> para =
        Destinatarios(pDadosEnvio, pEmailLst, [&](const std::string& pEndereco) {
            // Noted even when the caller gave no callback, since it picks the reason raised when
            // no recipient is left.
            algumInvalido = true;
            if (pDeixadoDeFora) pDeixadoDeFora(pEndereco);
        });
    if (para.empty())
        throw Exception(algumInvalido ? "Nenhum destinatário com endereço de e-mail válido."
                                      : "Nenhum destinatário informado para o e-mail.");
    if (AparaBrancos(pDadosEnvio.SMTP).empty()) throw Exception("Servidor SMTP não configurado.");

    TServidorSmtp servidor;
    servidor.Host = Apara(pDadosEnvio.SMTP);
    servidor.Porta = pDadosEnvio.PortaSMTP;
    servidor.Seguranca = pDadosEnvio.UtilizaSSL ? TSegurancaSmtp::StartTls : TSegurancaSmtp::Nenhuma;
    servidor.Usuario = pDadosEnvio.Username;
    servidor.Senha = pDadosEnvio.Senha;
    servidor.ArquivoCA = pDadosEnvio.ArquivoCA;

    TMensagemSmtp mensagem;
    mensagem.Remetente = Apara(pDadosEnvio.Remetente);
    // The envelope and the To header come from the same list, so every recipient sees the others.
    mensagem.Destinatarios = para;
    mensagem.Conteudo = MontaMensagem(pDadosEnvio, para);
    EnviaSmtp(servidor, mensagem);
    return true;
}

}  // namespace tv
