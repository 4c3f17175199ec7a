#pragma once
// Fresh Firebird databases for tests, reached through the local server with
// the login from TIDEVAULT_FB_USER / TIDEVAULT_FB_PASSWORD
// (". scripts/firebird-login.sh"), each in a temporary folder the server's
// user can write (in /dev/shm when the machine has it: on disk every commit
// waits ~20 ms for forced writes, and these databases need no durability),
// and dropped with its folder at the end of the scope. A database that
// cannot be dropped (a test left a connection open on it) fails the test.
//
//   BancoTeste banco;
//   banco.Executa("CREATE TABLE T (ID INTEGER)");
//   TSQLQuery q(&banco.Conexao());
//   auto outra = banco.NovaConexao();
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SqlConexao.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

// The test login with the given database path; raises std::runtime_error
// when TIDEVAULT_FB_PASSWORD is not set.
TParametrosConexao LoginTeste(const std::string& pCaminho = "");

// The first column of the first row of a select, as text; "<nenhuma linha>"
// when there is no row.
std::string Valor(TSQLConnection& pConexao, const std::string& pSQL);

// Kills the attachment of pConexao from another connection, as an
// administrator would (DELETE FROM MON$ATTACHMENTS); pConexao does not know
// until it next speaks to the server. Returns the attachment's id.
std::int64_t DerrubaAnexo(TSQLConnection& pConexao);

// Where test databases live: /dev/shm when writable with at least 512 MB
// free, else "" (TMPDIR).
std::string PastaDosBancosTeste();

// What every test database offers; a derived class makes the file.
class BancoDescartavel {
public:
    ~BancoDescartavel();
    BancoDescartavel(const BancoDescartavel&) = delete;
    BancoDescartavel& operator=(const BancoDescartavel&) = delete;

    // The database file, without host.
    const std::string& Caminho() const { return vCaminho; }
    // Ready to open another connection to this database.
    TParametrosConexao Parametros() const { return LoginTeste(vCaminho); }
    // The database's own connection, open.
    TSQLConnection& Conexao() { return vConexao; }
    // Another open connection, owned by the caller (close it before the
    // database ends).
    std::unique_ptr<TSQLConnection> NovaConexao() const;
    // Runs a statement as written on Conexao().
    void Executa(const std::string& pSQL);

protected:
    // pNomeArquivo: the file's name in the new folder; the connection is
    // made, not opened.
    explicit BancoDescartavel(const std::string& pNomeArquivo);

    PastaTemporaria vPasta;
    std::string vCaminho;
    TSQLConnection vConexao;
};

// An empty database, created with the given page size.
class BancoTeste : public BancoDescartavel {
public:
    explicit BancoTeste(int pTamanhoPagina = 8192);
};

}  // namespace tv::teste
