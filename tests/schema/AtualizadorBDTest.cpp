// The update procedure on real databases: a fresh one reaches the golden
// schema and default rows, a second run changes nothing, the version is
// compared and recorded only by a clean run.
#include <cstdlib>
#include <fstream>

#include "AtualizadorBDFixture.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

namespace {

const std::string ArquivoEsquema = std::string(TIDEVAULT_SOURCE_DIR) + "/tests/schema/esquema-servico.txt";

// TIDEVAULT_REGRAVA_ESQUEMA=1 rewrites the golden dump instead of comparing
// (then review the diff before committing it).
bool RegravaEsquema() {
    const char* valor = std::getenv("TIDEVAULT_REGRAVA_ESQUEMA");
    return valor && std::string(valor) == "1";
}

}  // namespace

TEST_F(AtualizadorBDTeste, BancoNovoChegaAoEsquemaEAosRegistrosPadrao) {
    ASSERT_TRUE(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()));
    EXPECT_EQ(Atualiza(), "");
    EXPECT_FALSE(TAtualizadorBDService::VerificaErroEmSegundoPlano());
    EXPECT_EQ(Versao(), "v.29.07ze0");
    EXPECT_FALSE(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()));

    TOpcoesDump opcoes;
    opcoes.Substituicoes = SubstituicoesSenhas();
    const std::string dump = DumpEsquema(vBanco.Conexao(), opcoes);
    if (RegravaEsquema()) {
        std::ofstream(ArquivoEsquema, std::ios::binary | std::ios::trunc) << dump;
        GTEST_SKIP() << "esquema de referência regravado em " << ArquivoEsquema;
    }
    EXPECT_EQ(dump, LeArquivo(ArquivoEsquema));
}

}  // namespace tv::teste
