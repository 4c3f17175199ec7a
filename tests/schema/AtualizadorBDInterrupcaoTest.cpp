// A service start killed in the middle of its schema update (a real child
// process, SIGKILLed while it waits at a named point of the update with its
// connection open) and started again: the second start must report no error,
// record the version and leave exactly the database that one uninterrupted
// update makes from the same start: structure, rows, generators, triggers
// and their state, recorded scripts.
//
// The table pins the kill points that once left a database the next start
// did not repair; the sweep that kills the update after each of its commits
// runs apart, only when asked for.
#include <gtest/gtest.h>

#include "ApoioInterrupcao.h"
#include "support/VariavelAmbiente.h"

namespace tv::teste {

namespace {

struct TPontoDeMorte {
    const char* Nome;
    TInicio Inicio;
    const char* Ponto;
    const char* Objeto;
};

void PrintTo(const TPontoDeMorte& pPonto, std::ostream* pSaida) { *pSaida << pPonto.Nome; }

// Each leaves the database between two commits that belong together.
const TPontoDeMorte PontosDeMorte[] = {
    // The ADMIN password of script 2304 is written with USUARIOS_BI0 off.
    {"TriggerDeUsuariosDesligadoPeloScript2304", TInicio::Novo, P::TriggersDesligados, "USUARIOS"},
    // The structure step gives the NULLs of a plan column whose type it
    // changes their default with BACKUPS_BI0 off.
    {"TriggerDosPlanosDesligadoPelaEstrutura", TInicio::Versao2702, P::TriggersDesligados, "BACKUPS"},
    // The old runs are in the current table, the old table not dropped yet.
    {"LinhasMovidasAntesDeExcluirATabelaAntiga", TInicio::Versao2702, P::LinhasMovidas, "BACKUP_EXECUCAO"},
    // An old table is dropped, its generator not yet.
    {"TabelaAntigaDeExecucoesExcluidaAntesDoGenerator", TInicio::Versao2702, P::TabelaAntigaExcluida,
     "BACKUP_EXECUCAO"},
    {"TabelaAntigaDeRestauracoesExcluidaAntesDoGenerator", TInicio::Versao2702, P::TabelaAntigaExcluida,
     "RESTAURACOES"},
    // A generator that starts at 1 is made, not raised yet.
    {"GeneratorDaEmpresaCriadoAindaEmZero", TInicio::Novo, P::ComandoConfirmado, "Create Generator GEN_EMPRESA"},
    {"GeneratorDosFeriadosCriadoAindaEmZero", TInicio::Novo, P::ComandoConfirmado, "Create Generator GEN_FERIADO"},
    // A nullable plan column with a default is added; the plans already
    // there must read the default.
    {"ColunaComPadraoAcrescentadaAosPlanos", TInicio::Versao2702, P::ComandoConfirmado,
     "ALTER TABLE BACKUPS ADD NOVATENTATIVA *"},
    // A plan column took the domain's type; its NULLs must have the default.
    {"ColunaDosPlanosComTipoTrocado", TInicio::Versao2702, P::ComandoConfirmado,
     "ALTER TABLE BACKUPS ALTER COLUMN TENTATIVAS TYPE *"},
    // The first commit: a domain and nothing else.
    {"PrimeiraConfirmacao", TInicio::Novo, P::TransacaoConfirmada, "*"},
};

class AtualizadorBDInterrupcaoTest : public InterrupcaoTeste, public ::testing::WithParamInterface<TPontoDeMorte> {};

TEST_P(AtualizadorBDInterrupcaoTest, TheNextStartLeavesTheDatabaseOfAWholeUpdate) {
    const TPontoDeMorte& ponto = GetParam();
    PreparaInicio(ponto.Inicio, vBanco);
    ASSERT_TRUE(AtualizacaoMortaNoPonto(vBanco, ponto.Ponto, ponto.Objeto, 1).Parou);

    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Versao(), VersaoSistema);
    EXPECT_EQ(Dump(vBanco), DumpDeReferencia(ponto.Inicio));

    // New rows take their IDs from the generators: two of them fit.
    const char* const Insercoes[] = {
        "INSERT INTO USUARIOS (NOME, SENHA) VALUES ('NOVO', '1')",
        "INSERT INTO BACKUPS (UNIQUEID, DESCRICAO, ORIGEM) VALUES ('n', 'novo', '/novo.fdb')",
        "INSERT INTO BACKUPS_EXECUCAO (ID_BACKUP, ID_DESTINO, STATUS) VALUES (1, 1, 0)",
        "INSERT INTO RESTORES_EXECUCAO (ID_RESTORE_CLOUD) VALUES (1)",
    };
    for (const char* insercao : Insercoes)
        for (int vez = 0; vez < 2; ++vez) EXPECT_NO_THROW(vBanco.Executa(insercao)) << insercao;
    for (const char* tabela : {"USUARIOS", "BACKUPS", "BACKUPS_EXECUCAO", "RESTORES_EXECUCAO"})
        EXPECT_EQ(Valor(std::string("SELECT COUNT(*) FROM ") + tabela + " WHERE ID <= 0"), "0") << tabela;
}

INSTANTIATE_TEST_SUITE_P(PontosDeMorte, AtualizadorBDInterrupcaoTest, ::testing::ValuesIn(PontosDeMorte),
                         [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

// The killed start removes nothing itself: what it made in the temporary
// folder (its log folder) goes with the folder its caller gave it.
TEST_F(AtualizadorBDInterrupcaoTest, AKilledStartLeavesNothingInTheTemporaryFolder) {
    const PastaTemporaria temporaria;
    {
        const VariavelAmbiente tmpdir("TMPDIR", temporaria.Caminho());
        ASSERT_TRUE(AtualizacaoMortaNoPonto(vBanco, P::TransacaoConfirmada, "*", 1).Parou);
    }
    EXPECT_EQ(ConteudoPasta(temporaria.Caminho()), std::vector<std::string>{});
}

}  // namespace

}  // namespace tv::teste
