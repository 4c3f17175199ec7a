// What a failed tool wrote is read back only from the capture file the
// backup step created, never by its name: a member of the Firebird server's
// group who renames a link over the capture while the real gbak runs (and
// keeps one at the .FBK name, so that gbak fails) gets nothing of the link's
// target, a file only root may read, into the log, the step's text or the
// service database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "service/bo/ApoioFerramentasFalsas.h"
#include "service/bo/ArquivosTrabalho.h"
#include "support/BancoTeste.h"
#include "support/PlantaLinks.h"

namespace tv::teste {
namespace {

using ProcessosBOCapturaTest = PassosBackup;

TEST_F(ProcessosBOCapturaTest, ALinkRenamedOverTheCaptureWhileGbakRunsIsNeverRead) {
    const std::string marca = "SEGREDO-DO-ROOT-7Q4K";
    PastaTemporaria privada;  // 0700, root's
    const std::string segredo = privada / "segredo.txt";
    std::string conteudo;
    for (int i = 1; i <= 8; ++i) conteudo += marca + " linha " + std::to_string(i) + "\n";
    EscreveArquivo(segredo, conteudo);
    ASSERT_EQ(::chmod(segredo.c_str(), 0600), 0);

    auto execucao = NovaExecucao();
    const std::string captura =
        tmp + PrefixoSaidaGbakBackup + IdentificadorDoNome(execucao->NomeBackup) + ".tmp";
    TProcessosBO passos(&banco.Conexao());
    CapturaLog log;
    uint64_t trocas = 0;
    {
        // The server, through its service manager, opens the .FBK name and
        // finds a link to a file it may not write: gbak fails.
        TPlantadorDeLinks fbk({tmp + execucao->NomeBackup}, segredo);
        TTrocaArquivoPorLink troca(captura, segredo);
        EXPECT_FALSE(passos.RealizaBackup(execucao.get()));
        trocas = troca.Trocas();
    }
    const auto atividades = Atividades();
    ASSERT_EQ(Contagem(atividades, "Início"), 4) << passos.UltimoErro();
    EXPECT_EQ(trocas, 4u) << "the capture of every attempt was swapped for the link";

    EXPECT_EQ(passos.UltimoErro().find(marca), std::string::npos) << passos.UltimoErro();
    EXPECT_EQ(log.Texto().find(marca), std::string::npos) << "the log";
    for (const auto& atividade : atividades) EXPECT_EQ(atividade.Texto.find(marca), std::string::npos);
    EXPECT_EQ(Valor(banco.Conexao(), "SELECT COUNT(*) FROM ATIVIDADES WHERE OBSERVACAO CONTAINING '" + marca + "'"),
              "0");
    EXPECT_EQ(LeArquivo(segredo), conteudo);
}

}  // namespace
}  // namespace tv::teste
