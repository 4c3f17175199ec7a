#include "support/BancoTeste.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tv::teste {

std::string PastaDosBancosTeste() {
    std::error_code erro;
    return std::filesystem::is_directory("/dev/shm", erro) && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
}

TParametrosConexao LoginTeste(const std::string& pCaminho) {
    const char* usuario = std::getenv("TIDEVAULT_FB_USER");
    const char* senha = std::getenv("TIDEVAULT_FB_PASSWORD");
    if (!senha || !*senha)
        throw std::runtime_error(
            "TIDEVAULT_FB_PASSWORD não definido: rode '. scripts/firebird-login.sh' antes dos testes");
    TParametrosConexao parametros;
    parametros.Database = pCaminho;
    parametros.User_Name = usuario && *usuario ? usuario : "SYSDBA";
    parametros.Password = senha;
    return parametros;
}

BancoTeste::BancoTeste(int pTamanhoPagina)
    : vPasta(true, PastaDosBancosTeste()), vCaminho(vPasta / "teste.fdb"), vConexao(LoginTeste(vCaminho)) {
    vConexao.CreateDatabase(pTamanhoPagina);
}

BancoTeste::~BancoTeste() {
    try {
        if (!vConexao.Connected()) vConexao.Open();
        vConexao.DropDatabase();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "Banco de teste " << vCaminho << " não removido: " << e.what();
    }
}

std::unique_ptr<TSQLConnection> BancoTeste::NovaConexao() const {
    auto conexao = std::make_unique<TSQLConnection>(Parametros());
    conexao->Open();
    return conexao;
}

void BancoTeste::Executa(const std::string& pSQL) { vConexao.ExecuteDirect(pSQL); }

}  // namespace tv::teste
