#pragma once
// What went wrong with a network transfer that got no answer of its own
// (HTTP or SMTP): the kind of failure, so a caller can map it to its own
// texts (a reset, an abort, a time-out, a name that does not resolve), with
// libcurl's code and the system's errno kept for the log. The message is
// libcurl's description, or this program's own phrase for a failure one of
// its callbacks caused (a cancelled transfer, a file that cannot be read, a
// reply too large).
//
// Values only; any thread may use them.
#include <string>

#include "platform/Excecao.h"

namespace tv {

enum class TFalhaTransporte {
    Outra,
    Cancelada,          // the caller asked the transfer to stop
    TempoEsgotado,      // a time-out, or a transfer slower than its minimum speed
    ConexaoRecusada,    // nothing listens at the address
    ConexaoReiniciada,  // the peer reset the connection (ECONNRESET, EPIPE)
    ConexaoAbortada,    // the local stack gave the connection up (ECONNABORTED)
    ConexaoEncerrada,   // the peer closed the connection before its answer was complete
    NomeNaoResolvido,   // the host (or proxy) name does not resolve
    Tls,                // TLS could not be set up: certificate refused, handshake failed, TLS refused
    RespostaGrande,     // the reply was larger than the request allowed
    Arquivo,            // the file being sent could not be opened or read, or changed size; the
                        // file a reply goes to could not be written
    RecusaServidor,     // the server answered, refusing (an SMTP login, sender or recipient)
};

class EFalhaTransporte : public Exception {
public:
    EFalhaTransporte(const std::string& pMensagem, TFalhaTransporte pTipo = TFalhaTransporte::Outra,
                     int pCodigoCurl = 0, int pErroSistema = 0)
        : Exception(pMensagem), vTipo(pTipo), vCodigoCurl(pCodigoCurl), vErroSistema(pErroSistema) {}

    TFalhaTransporte Tipo() const { return vTipo; }
    int CodigoCurl() const { return vCodigoCurl; }      // CURLcode; 0 when libcurl did not fail
    int ErroSistema() const { return vErroSistema; }    // errno of the failed socket call; 0 when none

private:
    TFalhaTransporte vTipo;
    int vCodigoCurl;
    int vErroSistema;
};

}  // namespace tv
