#pragma once
// Helpers of the tests that use the service database: the program's
// connection factory pointed at a test database (single values are read back
// with Valor of BancoTeste.h).
#include <string>

#include "foundation/Conexao.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "support/BancoTeste.h"

namespace tv::teste {

// Points the program's connection factory (used by DAOs made without a
// connection, the lazy plan of a run and the session's rebuild) at pCaminho
// for the scope, and closes its shared connection at the end so the test
// database can be dropped.
class FabricaApontada {
public:
    explicit FabricaApontada(const std::string& pCaminho) {
        const TParametrosConexao login = LoginTeste(pCaminho);
        TConexao::get().DefineParametrosConexaoTemp(pCaminho, login.User_Name, login.Password);
    }
    ~FabricaApontada() {
        if (TSQLConnection* compartilhada = TConexao::get().getConn()) compartilhada->Close();
    }
    FabricaApontada(const FabricaApontada&) = delete;
    FabricaApontada& operator=(const FabricaApontada&) = delete;
};

}  // namespace tv::teste
