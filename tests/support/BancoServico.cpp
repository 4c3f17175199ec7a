#include "support/BancoServico.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "foundation/GlobalVAR.h"
#include "schema/AtualizadorBD.h"
#include "support/BancoTeste.h"
#include "support/RegistroTeste.h"

namespace tv::teste {

namespace {

struct TModelo {
    PastaTemporaria Pasta{true, PastaDosBancosTeste()};
    std::string Caminho = Pasta / "servico-modelo.fdb";

    TModelo() {
        DefineGlobaisDoPrograma();
        RegistroTeste registro;
        TSQLConnection conexao(LoginTeste(Caminho));
        conexao.CreateDatabase();
        TAtualizadorBDService::ProcessaAtualizacaoEmSegundoPlano(&conexao, false);
        const std::string erros = TAtualizadorBDService::RetornaMsgErroEmSegundoPlano();
        conexao.Close();
        if (TAtualizadorBDService::VerificaErroEmSegundoPlano())
            throw std::runtime_error("banco de serviço modelo não atualizado: " + erros);
    }
};

}  // namespace

const std::string& BancoServico::CaminhoModelo() {
    static TModelo modelo;
    return modelo.Caminho;
}

BancoServico::BancoServico()
    : vPasta(true, PastaDosBancosTeste()), vCaminho(vPasta / "servico.fdb"), vConexao(LoginTeste(vCaminho)) {
    std::filesystem::copy_file(CaminhoModelo(), vCaminho);
    // The server's own user opens the copy.
    ::chmod(vCaminho.c_str(), 0666);
    vConexao.Open();
}

BancoServico::~BancoServico() {
    try {
        if (!vConexao.Connected()) vConexao.Open();
        vConexao.DropDatabase();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "Banco de serviço " << vCaminho << " não removido: " << e.what();
    }
}

TParametrosConexao BancoServico::Parametros() const { return LoginTeste(vCaminho); }

std::unique_ptr<TSQLConnection> BancoServico::NovaConexao() const {
    auto conexao = std::make_unique<TSQLConnection>(Parametros());
    conexao->Open();
    return conexao;
}

void BancoServico::Executa(const std::string& pSQL) { vConexao.ExecuteDirect(pSQL); }

}  // namespace tv::teste
