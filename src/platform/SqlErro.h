#pragma once
// Errors of the SQL layer.
//
// EDatabaseError: a misuse or a value the layer refuses before it reaches the
// server (a parameter without a value, a field that does not exist, a query
// without a connection). ESQLError: the Firebird server or client refused an
// operation; what() is Firebird's full status text, every line of it, so that
// callers can put it after their own fixed phrases. No message of this layer
// ever carries the login password. LigacaoPerdida() tells that the attachment
// itself is gone (the server restarted, the attachment was killed, the
// network broke): the connection then counts as closed (SqlConexao.h).
#include <cstdint>
#include <string>

#include "platform/Excecao.h"

namespace tv {

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

class ESQLError : public EDatabaseError {
public:
    ESQLError(const std::string& pMensagem, std::int64_t pGdsCode, int pSQLCode, bool pLigacaoPerdida = false)
        : EDatabaseError(pMensagem), vGdsCode(pGdsCode), vSQLCode(pSQLCode), vLigacaoPerdida(pLigacaoPerdida) {}
    // The first error code of the status vector (isc_... numbers, 335544xxx).
    std::int64_t GdsCode() const { return vGdsCode; }
    // The legacy SQLCODE the status maps to (-104 syntax, -803 duplicate key...).
    int SQLCode() const { return vSQLCode; }
    // The status held an error that means the attachment is gone.
    bool LigacaoPerdida() const { return vLigacaoPerdida; }

private:
    std::int64_t vGdsCode;
    int vSQLCode;
    bool vLigacaoPerdida;
};

}  // namespace tv
