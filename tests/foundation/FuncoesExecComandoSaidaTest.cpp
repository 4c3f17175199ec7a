// The output file the runner hands back open is the file the run created,
// whatever its name names by the time the caller reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/ApoioExecComando.h"
#include "support/PlantaLinks.h"

namespace tv {
namespace {

using FuncoesExecComandoSaidaTest = ExecComandoTest;

// The output file handed back open is the file the run created: what the
// child wrote is read from it (its last lines too) after a link to another
// file was renamed over its name, and nothing of that other file.
TEST_F(FuncoesExecComandoSaidaTest, TheOutputFileHandedBackIsTheOneTheRunCreatedWhateverItsNameNamesNow) {
    const std::string alvo = pasta / "alvo.txt";
    teste::EscreveArquivo(alvo, "de outro arquivo\n");
    const std::string arquivo = pasta / "saida.txt";
    TDescritorArquivo saida;
    TResultadoExecucao resultado;
    uint64_t trocas = 0;
    {
        teste::TTrocaArquivoPorLink troca(arquivo, alvo);
        EXPECT_TRUE(TFuncoes::get()->ExecComandoECapturaSaida(Filho({"saida", "20000", "0"}), {}, arquivo, {},
                                                              &resultado, &saida));
        trocas = troca.Trocas();
    }
    ASSERT_EQ(trocas, 1u) << "a link was renamed over the name";
    ASSERT_TRUE(saida.Aberto());
    EXPECT_EQ(teste::LeArquivo(alvo), "de outro arquivo\n");
    std::string lido;
    ::lseek(saida.Descritor(), 0, SEEK_SET);
    ASSERT_TRUE(saida.LeTudo(lido));
    EXPECT_TRUE(lido == teste::PadraoSaida(20000)) << lido.size() << " bytes";
    const std::string ultimas = TFuncoes::RetornaUltimasLinhasArquivo(saida, 1);
    EXPECT_EQ(ultimas.find("de outro arquivo"), std::string::npos) << ultimas;
    EXPECT_FALSE(ultimas.empty());
}

}  // namespace
}  // namespace tv
