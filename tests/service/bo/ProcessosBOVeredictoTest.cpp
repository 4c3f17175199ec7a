// The verdict on a failed gbak reads all of its output: the texts of a
// corrupt database (its page of the wrong type quoted), of a file that is no
// database (a broken header, quoted) and of a file in use count wherever they
// stand (the fake gbak places them sixth and twentieth from the end), a file
// the server could not open is reported with the system's reason gbak gave,
// and a backup file it could not create is said as the backup file in the
// work folder, not as the database.
#include <gtest/gtest.h>

#include "service/bo/ApoioFerramentasFalsas.h"

namespace tv::teste {
namespace {

using ProcessosBOVeredictoTest = PassosFerramentasFalsas;

TEST_F(ProcessosBOVeredictoTest, TheToolsTextsCountWhereverTheyStandInItsOutput) {
    const std::string doBanco = "O arquivo de banco de dados, \"" + erp.Caminho() + "\"";
    const std::string emUso = doBanco + ", está sendo utilizado por outro aplicativo/processo.";
    const std::string invalido = doBanco + ", não é um banco de dados válido. Mensagem do GBAK: \"file " +
                                 erp.Caminho() + " is not a valid database\".";
    const std::string corrompido = doBanco +
                                   ", está corrompido. Mensagem do GBAK: \"page 188 is of wrong type (expected "
                                   "data, found index B-tree)\".";
    const struct {
        const char* Saida;
        const char* Posicao;  // of the first error line from the end; "" as gbak prints it
        int Execucoes;
        bool Corrompido;
        std::string Texto;  // after the step's own first line; <FBK> for the run's backup file
    } casos[] = {
        {"banco_corrompido", "", 1, true, corrompido},
        {"banco_corrompido", "6", 1, true, corrompido},
        {"banco_corrompido", "20", 1, true, corrompido},
        {"cabecalho_corrompido", "", 1, true, invalido},
        {"cabecalho_corrompido", "20", 1, true, invalido},
        {"banco_em_uso", "", 4, false, emUso},
        {"banco_em_uso", "6", 4, false, emUso},
        {"banco_em_uso", "20", 4, false, emUso},
        {"sem_permissao", "20", 4, false, doBanco + ", não pôde ser aberto pelo Firebird: Permission denied."},
        {"banco_ausente", "6", 4, false, doBanco + ", não pôde ser aberto pelo Firebird: No such file or directory."},
        {"backup_ausente", "", 4, false,
         "O arquivo de backup, \"<FBK>\", não pôde ser criado na pasta de trabalho " + tmp +
             " pelo usuário do servidor Firebird (firebird). Verifique se ele pode entrar em todas as pastas do "
             "caminho e gravar nela."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.Saida) + " " + caso.Posicao);
        fs::remove(registroGbak);
        VariavelAmbiente saida("TIDEVAULT_FALSO_GBAK_SAIDA", caso.Saida);
        VariavelAmbiente posicao("TIDEVAULT_FALSO_GBAK_POSICAO_ERRO", caso.Posicao);
        auto execucao = NovaExecucao();
        TProcessosBO passos(&banco.Conexao());
        EXPECT_FALSE(passos.RealizaBackup(execucao.get()));
        EXPECT_EQ(static_cast<int>(Chamadas(registroGbak).size()), caso.Execucoes);
        EXPECT_EQ(passos.ArquivoBancoCorrompido(), caso.Corrompido);
        std::string texto = caso.Texto;
        if (const size_t fbk = texto.find("<FBK>"); fbk != texto.npos)
            texto.replace(fbk, 5, tmp + execucao->NomeBackup);
        EXPECT_EQ(passos.UltimoErro(), "Falha no processo de backup GBAK. Tentativa: " +
                                           std::to_string(caso.Execucoes) +
                                           ". Motivo: Não foi possível realizar o backup do banco de dados (GBAK).\r" +
                                           texto);
    }
}

}  // namespace
}  // namespace tv::teste
