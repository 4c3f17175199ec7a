#pragma once
// An e-mail message as a mail reader sees it, decoded by Python's own e-mail
// parser (tests/support/decodifica_email.py on the system's Python), so a
// test checks what was sent with a decoder that is not the program's.
// Raises std::runtime_error when the parser cannot run or answer.
#include <string>
#include <vector>

namespace tv::teste {

struct EmailDecodificado {
    std::string Assunto;  // decoded from its encoded words
    std::string De;
    std::vector<std::string> Para;
    std::string Tipo;     // "text/html"
    std::string Charset;  // "utf-8"
    std::string Transferencia;
    std::string Corpo;    // decoded by its charset
    bool CabecalhosAscii = false;
    std::string Data;
    std::vector<std::string> Defeitos;  // what the parser found malformed
};

// pConteudo: the message as the server received it (headers, blank line, body).
EmailDecodificado DecodificaEmail(const std::string& pConteudo);

}  // namespace tv::teste
