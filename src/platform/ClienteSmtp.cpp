/*
 * Sends one e-mail over SMTP with libcurl, after checking the parts that go into the URL and the
 * envelope. EnviaSmtp validates, sets the handle up and lets LeMensagem feed libcurl from a copy
 * of the message whose line ends LinhasCrLf has made uniform. Meanwhile GuardaRecusa watches the
 * dialogue and leaves the latest refusal in a local string. When the transfer fails, that string
 * decides whether the error is told as the server's refusal or as a transport failure.
 */
#include "platform/ClienteSmtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "platform/SessaoCurl.h"
#include "platform/Texto.h"

namespace tv {

namespace {

using TLista = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

[[noreturn]] void Invalido(const std::string& pMensagem) {
    throw EFalhaSmtp(EFalhaTransporte(pMensagem));
}

// A host name or IP address, and nothing a URL would read as more.
bool HostValido(const std::string& pHost) {
    if (pHost.empty()) return false;
    for (unsigned char c : pHost)
        if (!std::isalnum(c) && !std::strchr(".-_:", c)) return false;
    return true;
}

// Every line ends in CRLF: a bare CR or LF would be read differently by
// different servers.
std::string LinhasCrLf(const std::string& pTexto) {
    std::string saida;
    // Room for the added bytes, one in 32: 3200 bytes of text reserve 3300. It is only a hint, and
    // the string grows past it when lines are short.
    saida.reserve(pTexto.size() + pTexto.size() / 32);
    for (size_t i = 0; i < pTexto.size(); ++i) {
        const char c = pTexto[i];
        if (c == '\r' || c == '\n') {
            saida += "\r\n";
            // Skips the LF of a pair, so that CRLF gives one line break and not two.
            if (c == '\r' && i + 1 < pTexto.size() && pTexto[i + 1] == '\n') ++i;
        } else {
            saida += c;
        }
    }
    return saida;
}

// Where the upload stands between two calls of LeMensagem; the text is borrowed and must outlive
// the transfer.
struct TLeitura {
    const std::string* Texto;
    size_t Posicao = 0;
};

size_t LeMensagem(char* pDestino, size_t pTamanho, size_t pQuantidade, void* pLeitura) {
    auto* leitura = static_cast<TLeitura*>(pLeitura);
    // Posicao never passes the text's size, so the subtraction cannot wrap. With a buffer of
    // 65536, a text of 100000 bytes goes out as 65536, then 34464, then 0, which tells libcurl the
    // message has ended.
    const size_t n = std::min(pTamanho * pQuantidade, leitura->Texto->size() - leitura->Posicao);
    std::memcpy(pDestino, leitura->Texto->data() + leitura->Posicao, n);
    leitura->Posicao += n;
    return n;
}

// Keeps the server's last refusal (a reply of code 4xx or 5xx). Only what
// the server sent is looked at: the lines this side sent (the login among
// them) are never kept.
int GuardaRecusa(CURL*, curl_infotype pTipo, char* pDados, size_t pTamanho, void* pDestino) {
    if (pTipo != CURLINFO_HEADER_IN) return 0;
    std::string linha(pDados, pTamanho);
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n')) linha.pop_back();
    // Only the last line of the block is judged: "550-No" followed by "550 Unknown user" leaves
    // "550 Unknown user".
    const auto quebra = linha.find_last_of("\r\n");
    if (quebra != std::string::npos) linha.erase(0, quebra + 1);
    // The three digits required here are what lets EnviaSmtp convert the start of the line to a
    // number without a further check.
    if (linha.size() >= 3 && (linha[0] == '4' || linha[0] == '5') && std::isdigit(static_cast<unsigned char>(linha[1])) &&
        std::isdigit(static_cast<unsigned char>(linha[2])))
        *static_cast<std::string*>(pDestino) = linha;
    return 0;
}

// ASCII only, whatever the process's locale says of other bytes.
bool AlfanumericoAscii(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool CaractereLocal(unsigned char c) {
    // Zero is ruled out apart because strchr also finds the string's terminator and would accept
    // it.
    return AlfanumericoAscii(c) || (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

bool RotuloValido(std::string_view pRotulo) {
    if (pRotulo.empty() || pRotulo.size() > 63 || pRotulo.front() == '-' || pRotulo.back() == '-') return false;
    for (const unsigned char c : pRotulo)
        if (!AlfanumericoAscii(c) && c != '-') return false;
    return true;
}

}  // namespace

// Takes only the plain form, with exactly one @ and no quoted local part. Spaces, line breaks and
// angle brackets are refused, so an address cannot break out of the "<...>" that EnviaSmtp puts
// around it.
bool EnderecoEmailValido(std::string_view pEndereco) {
    const size_t arroba = pEndereco.find('@');
    if (pEndereco.size() > 254 || arroba == std::string_view::npos ||
        pEndereco.find('@', arroba + 1) != std::string_view::npos)
        return false;
    const std::string_view local = pEndereco.substr(0, arroba);
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return false;
    for (const unsigned char c : local)
        if (c != '.' && !CaractereLocal(c)) return false;
    std::string_view dominio = pEndereco.substr(arroba + 1);
    // Checks one label per turn: "mail.example.com" gives "mail", "example" and "com", the last
    // having no dot after it. A doubled or final dot leaves an empty label, which RotuloValido
    // refuses; a single label such as "localhost" passes.
    for (;;) {
        const size_t ponto = dominio.find('.');
        if (!RotuloValido(dominio.substr(0, ponto))) return false;
        if (ponto == std::string_view::npos) return true;
        dominio.remove_prefix(ponto + 1);
    }
}

void EnviaSmtp(const TServidorSmtp& pServidor, const TMensagemSmtp& pMensagem) {
    // All checks come before the session is made, so bad input fails without a connection.
    if (!HostValido(pServidor.Host)) Invalido("Servidor SMTP inválido: \"" + pServidor.Host + "\".");
    if (pServidor.Porta < 1 || pServidor.Porta > 65535)
        Invalido("Porta SMTP inválida: " + std::to_string(pServidor.Porta) + ".");
    if (!EnderecoEmailValido(pMensagem.Remetente))
        Invalido("Remetente inválido: \"" + EscapaControles(pMensagem.Remetente) + "\".");
    if (pMensagem.Destinatarios.empty()) Invalido("Nenhum destinatário para o e-mail.");
    for (const auto& destinatario : pMensagem.Destinatarios)
        if (!EnderecoEmailValido(destinatario))
            Invalido("Destinatário inválido: \"" + EscapaControles(destinatario) + "\".");

    TSessaoCurl sessao("smtp,smtps");
    CURL* h = sessao.Handle();
    const bool implicito = pServidor.Seguranca == TSegurancaSmtp::TlsImplicito;
    const std::string host = pServidor.Host.find(':') != std::string::npos ? "[" + pServidor.Host + "]" : pServidor.Host;
    const std::string url = (implicito ? "smtps://" : "smtp://") + host + ":" + std::to_string(pServidor.Porta);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // CURLUSESSL_ALL makes TLS a condition: a server that does not offer STARTTLS fails the
    // request instead of getting the login and message in clear.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(pServidor.Seguranca == TSegurancaSmtp::Nenhuma
                                                                ? CURLUSESSL_NONE
                                                                : CURLUSESSL_ALL));
    sessao.DefineTls(pServidor.ArquivoCA);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(pServidor.TempoLimite.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pServidor.TempoLimite.count()));
    if (!pServidor.Usuario.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, pServidor.Usuario.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, pServidor.Senha.c_str());
    }

    // libcurl copies this string, so a temporary will do. The recipient list below is not copied
    // and has to last until Executa returns.
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, ("<" + pMensagem.Remetente + ">").c_str());
    TLista destinatarios(nullptr, curl_slist_free_all);
    for (const auto& destinatario : pMensagem.Destinatarios) {
        curl_slist* nova = curl_slist_append(destinatarios.get(), ("<" + destinatario + ">").c_str());
        if (!nova) throw EFalhaSmtp(EFalhaTransporte("Não foi possível montar a lista de destinatários."));
        // The head is normally the one already owned, so it is released first; reset alone would
        // free the list.
        destinatarios.release();
        destinatarios.reset(nova);
    }
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, destinatarios.get());

    const std::string conteudo = LinhasCrLf(pMensagem.Conteudo);
    TLeitura leitura{&conteudo};
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, LeMensagem);
    curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
    // The size of the converted text, which may be longer than Conteudo: each bare LF has gained a
    // byte.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(conteudo.size()));

    std::string recusa;
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, GuardaRecusa);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &recusa);
    // libcurl calls the debug function only in verbose mode; with that function set, the dialogue
    // goes to it and not to stderr.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    auto falha = sessao.Executa();
    // A refusal is ignored when the transfer succeeds: libcurl can get past one, as when EHLO is
    // refused and HELO accepted.
    if (!falha) return;
    if (recusa.empty()) throw EFalhaSmtp(*falha);
    // The server answered and refused: a login, the sender, a recipient, the
    // message or STARTTLS. libcurl reports some of these as a failure to send.
    const bool transporte = falha->ErroSistema() != 0 || falha->Tipo() == TFalhaTransporte::TempoEsgotado ||
                            falha->Tipo() == TFalhaTransporte::Tls;
    // A system error, a time-out or a TLS failure keeps its own kind even with a refusal on
    // record; anything else becomes RecusaServidor. The refusal travels along whole and as a
    // number: "550 Unknown user" gives 550.
    throw EFalhaSmtp(EFalhaTransporte(std::string(falha->what()) + ". Resposta do servidor: " + recusa,
                                      transporte ? falha->Tipo() : TFalhaTransporte::RecusaServidor,
                                      falha->CodigoCurl(), falha->ErroSistema()),
                     recusa, std::stol(recusa.substr(0, 3)));
}

}  // namespace tv
