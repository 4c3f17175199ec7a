// The backup step with the real gbak on a database that does not exist:
// four attempts, then one error row.
#include <gtest/gtest.h>

#include "service/bo/ApoioFerramentasFalsas.h"
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/Funcoes.h"
#include "foundation/WindowsRegistry.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ProcessosBO.h"
#include "support/CapturaLog.h"
#include "support/ProgramasDeTeste.h"
#include "support/VariavelAmbiente.h"

namespace tv::teste {
namespace {

using ProcessosBOGbakRealTest = PassosBackup;

// The real gbak on a database that is not there: four attempts, one error row.
TEST_F(ProcessosBOGbakRealTest, AMissingDatabaseFailsAfterFourAttemptsWithOneErrorRow) {
    const TParametrosConexao login = LoginTeste();
    const int32_t plano = dados.Plano(pastaServidor / "nao-existe.fdb", [&](TPlanoBackup& p) {
        p.EmpresaID = empresa;
        p.UsuarioBD = login.User_Name;
        p.SenhaBD = TCriptografia::get().encriptaString(login.Password, 30);
    });
    auto execucao = NovaExecucao(plano);
    TProcessosBO passos(&banco.Conexao());
    EXPECT_FALSE(passos.RealizaBackup(execucao.get()));
    EXPECT_EQ(passos.UltimoErro(),
              "Falha no processo de backup GBAK. Tentativa: 4. Motivo: Não foi possível realizar o backup do banco de "
              "dados (GBAK).\rO arquivo de banco de dados, \"" +
                  pastaServidor / "nao-existe.fdb" + "\", está sendo utilizado por outro aplicativo/processo.");
    EXPECT_TRUE(passos.ArquivoBancoIndisponivel());
    EXPECT_FALSE(passos.ArquivoBancoCorrompido());
    const auto atividades = Atividades(plano);
    EXPECT_EQ(Contagem(atividades, "Início"), 4);
    EXPECT_EQ(Contagem(atividades, "Erro"), 1);
    EXPECT_EQ(Contagem(atividades, "Conclusão"), 0);
    EXPECT_FALSE(fs::exists(tmp + execucao->NomeBackup));
}

}  // namespace
}  // namespace tv::teste
