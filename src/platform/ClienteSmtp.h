#pragma once
// The SMTP seam: sends one message, which the caller has already written as
// MIME text, from one sender to a list of recipients, on libcurl with the
// set-up of TSessaoCurl (TLS 1.2 or later, certificates always checked
// against the system's store or the CA file given; nothing turns the checks
// off).
//
// Security of the connection:
//   StartTls      the plain connection is turned to TLS before anything else
//                 (CURLUSESSL_ALL): a server that does not offer STARTTLS,
//                 or whose certificate fails the check, gets nothing, not
//                 even the login;
//   TlsImplicito  TLS from the first byte (smtps);
//   Nenhuma       plain SMTP, login included: only for a server the settings
//                 say has TLS off.
// The login (AUTH, with the mechanism the server offers) is sent when a user
// name is given.
//
// The message's lines end in CRLF on the wire: a bare LF or CR in the text
// given becomes CRLF; a line that starts with "." is escaped by libcurl.
// Addresses are checked before any connection (EnderecoEmailValido): one
// holding a control character, "<" or ">" could add commands to the SMTP
// dialogue or lines to the message's header.
//
// Thread-safe: sends share nothing.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FalhaTransporte.h"

namespace tv {

enum class TSegurancaSmtp { Nenhuma, StartTls, TlsImplicito };

struct TServidorSmtp {
    std::string Host;  // a name or an IP address (an IPv6 one without brackets)
    int32_t Porta = 0;
    TSegurancaSmtp Seguranca = TSegurancaSmtp::StartTls;
    std::string Usuario;  // empty: no login
    std::string Senha;    // in clear, held only for the send
    std::string ArquivoCA;  // empty: the system's certificate store
    std::chrono::milliseconds TempoLimite{60000};  // the whole send, connection included
};

struct TMensagemSmtp {
    std::string Remetente;                   // envelope sender (MAIL FROM)
    std::vector<std::string> Destinatarios;  // envelope recipients (RCPT TO), in this order
    std::string Conteudo;                    // header lines, a blank line, the body
};

// A send that failed: the connection (refused, name not resolved, TLS, time-out)
// or the server's refusal (RecusaServidor: a login, sender, recipient or the
// message refused), or bad input (Outra, before any connection). The text is
// libcurl's description followed, when the server refused, by its refusal
// (". Resposta do servidor: 535 5.7.8 Authentication credentials invalid").
class EFalhaSmtp : public EFalhaTransporte {
public:
    EFalhaSmtp(const EFalhaTransporte& pFalha, std::string pRespostaServidor = "", long pCodigoResposta = 0)
        : EFalhaTransporte(pFalha),
          vRespostaServidor(std::move(pRespostaServidor)),
          vCodigoResposta(pCodigoResposta) {}

    // The server's last refusal (a 4xx or 5xx reply line; "" when it
    // refused nothing) and its code (0 without one).
    const std::string& RespostaServidor() const { return vRespostaServidor; }
    long CodigoResposta() const { return vCodigoResposta; }

private:
    std::string vRespostaServidor;
    long vCodigoResposta;
};

// Whether pEndereco is a mail address of the form local@domain that this
// client sends to: printable ASCII (the client does not ask the server for
// addresses in UTF-8), one "@", a local part of letters, digits, dots (not
// first, last or doubled) and !#$%&'*+-/=?^_`{|}~, a domain of labels of
// letters, digits and inner hyphens joined by dots; at most 64 and 254
// characters. Blanks, quotes, "<", ">", "," and ";" are never part of one, so
// such an address can add no command, header or recipient.
bool EnderecoEmailValido(std::string_view pEndereco);

// Sends the message; raises EFalhaSmtp.
void EnviaSmtp(const TServidorSmtp& pServidor, const TMensagemSmtp& pMensagem);

}  // namespace tv
