#pragma once
// A fresh Firebird database for tests: created through the local server in a
// temporary folder the server's user can write (in /dev/shm when the machine
// has it: on disk every commit waits ~20 ms for forced writes, and these
// databases need no durability), with the login from
// TIDEVAULT_FB_USER / TIDEVAULT_FB_PASSWORD (". scripts/firebird-login.sh"),
// and dropped with its folder at the end of the scope. A database that
// cannot be dropped (a test left a connection open on it) fails the test.
//
//   BancoTeste banco;
//   banco.Executa("CREATE TABLE T (ID INTEGER)");
//   TSQLQuery q(&banco.Conexao());
//   auto outra = banco.NovaConexao();
#include <memory>
#include <string>

#include "platform/SqlConexao.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

// The test login with the given database path; raises std::runtime_error
// when TIDEVAULT_FB_PASSWORD is not set.
TParametrosConexao LoginTeste(const std::string& pCaminho = "");

// Where test databases live: /dev/shm when writable, else "" (TMPDIR).
std::string PastaDosBancosTeste();

class BancoTeste {
public:
    explicit BancoTeste(int pTamanhoPagina = 8192);
    ~BancoTeste();
    BancoTeste(const BancoTeste&) = delete;
    BancoTeste& operator=(const BancoTeste&) = delete;

    // The database file, without host.
    const std::string& Caminho() const { return vCaminho; }
    // Ready to open another connection to this database.
    TParametrosConexao Parametros() const { return LoginTeste(vCaminho); }
    // The fixture's own connection, open.
    TSQLConnection& Conexao() { return vConexao; }
    // Another open connection, owned by the caller (close it before the
    // fixture ends).
    std::unique_ptr<TSQLConnection> NovaConexao() const;
    // Runs a statement as written on Conexao().
    void Executa(const std::string& pSQL);

private:
    PastaTemporaria vPasta;
    std::string vCaminho;
    TSQLConnection vConexao;
};

}  // namespace tv::teste
