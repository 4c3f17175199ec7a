#pragma once
// TDadosEnvio: one message to send (server, login, sender, subject, HTML
// body). TEmailUtil: sends one prepared message over SMTP.
//
// Transport. With UtilizaSSL the connection starts plain and is raised to
// TLS 1.2 or later by STARTTLS before any credential is sent; the server's
// certificate and host name are always checked, against the system's store
// or, when ArquivoCA names a PEM file, against the authorities in it (a
// private mail server). There is no way to turn the checks off. Without
// UtilizaSSL the whole session is plain, as the settings ask. Both log in
// with Username / Senha before sending.
//
// The message is one text/html part in UTF-8 (Base64), its subject and the
// sender's name encoded by RFC 2047 when they are not plain ASCII, with a
// Date header; From is Username's name with the Remetente address, To lists
// every recipient. All recipients of one send share one message. Files are
// not attached (no path of the service attaches one, and a file is never
// read whole into memory): a non-empty Anexo fails the send.
//
// Recipients. An address that is not of the form local@domain
// (EnderecoEmailValido: a control character, a line break, a blank, a
// second address in it, no "@") is left out of the send and handed to the
// caller, so one bad row never keeps the mail from the others; no value
// (address, name, subject) can add a header line or an SMTP command.
//
// Senha is the password in clear; it never reaches a log line, a message
// of an exception or a mail.
//
// Thread-safe: each send uses a connection of its own.
#include <cstdint>
#include <functional>
#include <string>

#include "data/model/Email.h"

namespace tv {

struct TDadosEnvio {
    std::string Remetente;     // From address
    std::string Senha;         // SMTP password, in clear; never logged
    std::string SMTP;          // host
    std::string Destinatario;  // extra addresses, separated by "," or ";"; usually empty
    std::string Assunto;
    std::string TextoEmail;    // the HTML body
    std::string Anexo;         // must stay empty (see above)
    std::string Username;      // SMTP login; also the From display name
    int32_t PortaSMTP = 0;
    bool UtilizaSSL = false;   // STARTTLS (see above)
    std::string ArquivoCA;     // PEM file of authorities; empty = the system's store
};

class TEmailUtil {
public:
    TEmailUtil() = delete;

    // An address left out of a send, as it stands (the caller escapes it
    // before it quotes it).
    using TEnderecoDeixadoDeFora = std::function<void(const std::string& pEndereco)>;

    // Sends one message to the addresses of Destinatario (when not blank),
    // then to the Email of every item of pEmailLst (blank ones skipped), in
    // that order; each address that is not valid goes to pDeixadoDeFora
    // instead, before anything is sent. True when the server accepted it.
    // Every failure (no valid recipient left, no host, invalid sender,
    // unreachable host, refused login, TLS or certificate failure, time-out
    // after 60 s, refused recipient) raises Exception with the reason; the
    // text never holds the password.
    static bool Enviar(const TDadosEnvio& pDadosEnvio, const TEmailList& pEmailLst,
                       const TEnderecoDeixadoDeFora& pDeixadoDeFora);
};

}  // namespace tv
