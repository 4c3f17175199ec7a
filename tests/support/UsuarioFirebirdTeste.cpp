/*
 * Creates a Firebird user with random credentials, grants it rights object by object and drops it
 * on destruction. The constructor works through the caller's connection but keeps that
 * connection's parameters, from which the removal opens a connection of its own and Login derives
 * the user's. The caller may therefore close its connection before this object goes.
 */
#include "support/UsuarioFirebirdTeste.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/SqlConsulta.h"

namespace tv::teste {

namespace {

std::string Aleatorio(size_t pTamanho) {
    static constexpr char Letras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device origem;
    std::string texto;
    // sizeof counts the terminating null, so the - 1 leaves indexes 0 to 35 and no null enters the
    // text.
    for (size_t i = 0; i < pTamanho; ++i) texto += Letras[origem() % (sizeof Letras - 1)];
    return texto;
}

// The trimmed names the first column of pSQL gives.
std::vector<std::string> Nomes(TSQLConnection& pConexao, const std::string& pSQL) {
    std::vector<std::string> nomes;
    TSQLQuery consulta(&pConexao);
    consulta.SetSQL(pSQL);
    for (consulta.Open(); !consulta.Eof(); consulta.Next()) nomes.push_back(consulta.Fields(0).AsString());
    return nomes;
}

// Quoted, a name is taken exactly as stored; unquoted, the server would fold it to upper case and
// miss a table made as "Pedido".
std::string Identificador(const std::string& pNome) { return "\"" + pNome + "\""; }

}  // namespace

UsuarioFirebirdTeste::UsuarioFirebirdTeste(TSQLConnection& pAdministrador)
    : vAdministrador(pAdministrador.Params()), vNome("TVTESTE_" + Aleatorio(12)), vSenha(Aleatorio(16)) {
    // The unquoted name survives that folding because it holds only upper-case letters, digits and
    // an underscore; the password's alphabet has no quote to escape.
    pAdministrador.ExecuteDirect("CREATE USER " + vNome + " PASSWORD '" + vSenha + "'");
    try {
        const std::string para = " TO USER " + vNome;
        // A null flag counts as 0, so such objects are granted too; a nonzero one marks the
        // server's own.
        const std::string proprios = " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
        for (const auto& tabela : Nomes(pAdministrador, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS" + proprios))
            pAdministrador.ExecuteDirect("GRANT ALL ON " + Identificador(tabela) + para);
        for (const auto& gerador :
             Nomes(pAdministrador, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS" + proprios))
            pAdministrador.ExecuteDirect("GRANT USAGE ON SEQUENCE " + Identificador(gerador) + para);
        for (const auto& excecao :
             Nomes(pAdministrador, "SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS" + proprios))
            pAdministrador.ExecuteDirect("GRANT USAGE ON EXCEPTION " + Identificador(excecao) + para);
        for (const auto& procedimento :
             Nomes(pAdministrador, "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES" + proprios))
            pAdministrador.ExecuteDirect("GRANT EXECUTE ON PROCEDURE " + Identificador(procedimento) + para);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the user made above is
        // dropped here.
        Remove();
        throw;
    }
}

UsuarioFirebirdTeste::~UsuarioFirebirdTeste() { Remove(); }

void UsuarioFirebirdTeste::Remove() {
    try {
        TSQLConnection administrador(vAdministrador);
        administrador.Open();
        administrador.ExecuteDirect("DROP USER " + vNome);
    } catch (const std::exception& e) {
        // An exception leaving the destructor would end the test program; this marks the test
        // failed instead.
        ADD_FAILURE() << "Usuário " << vNome << " não removido do servidor: " << e.what();
    }
}

TParametrosConexao UsuarioFirebirdTeste::Login() const {
    TParametrosConexao login = vAdministrador;
    login.User_Name = vNome;
    login.Password = vSenha;
    return login;
}

}  // namespace tv::teste
