#pragma once
// A real SMTP server for tests: tests/fakes/servidor_smtp_falso.py on
// python3-aiosmtpd, started as a child process on a free 127.0.0.1 port, with
// a folder of its own where it records every message it accepts (envelope,
// whether TLS was up, the user logged in, the data as received) and every
// login attempt. AUTH is always required; in the TLS modes it is offered only
// once TLS is up. The TLS modes use a throwaway self-signed certificate made
// for the run (ArquivoCA() is the file a client must trust).
//
// The server ends (its process group is killed) with the object. The readers
// may be called from any thread while the server runs.
#include <memory>
#include <string>
#include <vector>

#include "support/PastaTemporaria.h"

namespace tv {
class TProcessoFilho;
}

namespace tv::teste {

struct MensagemSmtpRecebida {
    std::string Remetente;
    std::vector<std::string> Destinatarios;
    bool Tls = false;
    std::string Usuario;   // the login of the session; "" without one
    std::string Conteudo;  // the data as received (CRLF line ends)
};

struct AutenticacaoSmtp {
    std::string Usuario;
    bool Tls = false;
    bool Aceita = false;
};

class ServidorSmtpFalso {
public:
    enum class TSeguranca { Nenhuma, StartTls, TlsImplicito };

    // The account it accepts, and the recipients it refuses with 550.
    ServidorSmtpFalso(TSeguranca pSeguranca, const std::string& pUsuario, const std::string& pSenha,
                      std::vector<std::string> pRecusados = {});
    ~ServidorSmtpFalso();
    ServidorSmtpFalso(const ServidorSmtpFalso&) = delete;
    ServidorSmtpFalso& operator=(const ServidorSmtpFalso&) = delete;

    int Porta() const { return vPorta; }
    std::string ArquivoCA() const;  // "" without TLS

    // In the order they were accepted.
    std::vector<MensagemSmtpRecebida> Mensagens() const;
    std::vector<AutenticacaoSmtp> Autenticacoes() const;

private:
    PastaTemporaria vPasta;
    bool vTls;
    std::unique_ptr<TProcessoFilho> vProcesso;
    int vPorta = 0;
};

}  // namespace tv::teste
