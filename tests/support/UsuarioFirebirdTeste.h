#pragma once
// A login of the Firebird server that is neither SYSDBA, the database's
// owner nor a holder of the RDB$ADMIN role, for tests of what such a login
// sees: the server shows it only its own attachments in MON$ATTACHMENTS.
// Made in the server's security database through an administrator's
// connection (CREATE USER, a random name and password), with every right
// the service needs on that connection's database (all on its tables,
// usage of its generators and exceptions, execution of its procedures).
// The release drops the user, also when the test failed.
//
// Single-threaded use: make it on the test's own thread, on a database that
// outlives it.
#include <string>

#include "platform/SqlConexao.h"

namespace tv::teste {

class UsuarioFirebirdTeste {
public:
    explicit UsuarioFirebirdTeste(TSQLConnection& pAdministrador);
    ~UsuarioFirebirdTeste();
    UsuarioFirebirdTeste(const UsuarioFirebirdTeste&) = delete;
    UsuarioFirebirdTeste& operator=(const UsuarioFirebirdTeste&) = delete;

    const std::string& Nome() const { return vNome; }
    // The administrator's parameters with this user's login.
    TParametrosConexao Login() const;

private:
    void Remove();

    TParametrosConexao vAdministrador;
    std::string vNome;
    std::string vSenha;
};

}  // namespace tv::teste
