// A service start killed in the middle of its schema update (a real child
// process, SIGKILLed while it waits at a named point of the update with its
// connection open) and started again: the second start must report no error,
// record the version and leave exactly the database that one uninterrupted
// update makes from the same start: structure, rows, generators, triggers
// and their state, recorded scripts.
//
// The table pins the kill points that once left a database the next start
// did not repair. TIDEVAULT_VARRE_INTERRUPCOES=1 also runs the sweep, which
// kills the update after each of its commits in turn, from each start (some
// ten minutes on this machine: it is not part of the normal run).
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "AtualizadorBDFixture.h"
#include "BancoAntigo.h"
#include "platform/ProcessoFilho.h"
#include "schema/PontosAtualizacao.h"
#include "support/ProgramasDeTeste.h"

namespace tv::teste {

namespace {

namespace P = PontosAtualizacao;

struct TPartidaMorta {
    bool Parou = false;  // stopped at the point and killed there
    std::string Saida;
};

// Runs the update in a child process that stops at the pVez-th pass of
// pPonto with pObjeto (see atualizacao_interrompida) and kills it there; a
// child that does not stop runs to its end.
TPartidaMorta AtualizacaoMortaNoPonto(BancoDescartavel& pBanco, const std::string& pPonto, const std::string& pObjeto,
                                      int pVez) {
    TPartidaMorta partida;
    std::string erro;
    auto filho = TProcessoFilho::Inicia(TComando{{ProgramaDeTeste("atualizacao_interrompida"), pBanco.Caminho(),
                                                  pPonto, pObjeto, std::to_string(pVez)},
                                                 {}},
                                        TProcessoFilho::TSaida::Capturada, &erro);
    if (!filho) {
        ADD_FAILURE() << "atualizacao_interrompida não iniciou: " << erro;
        return partida;
    }
    char bloco[4096];
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (partida.Saida.find('\n', partida.Saida.find("parada ")) == std::string::npos &&
           std::chrono::steady_clock::now() < limite) {
        const long lidos = filho->LeSaida(bloco, sizeof bloco, std::chrono::milliseconds(1000));
        if (lidos < 0) break;
        partida.Saida.append(bloco, static_cast<std::size_t>(lidos));
    }
    partida.Parou = partida.Saida.rfind("parada " + pPonto + " ", 0) == 0;
    filho->Encerra();
    const TFimProcesso fim = filho->Recolhe();
    if (partida.Parou) {
        EXPECT_TRUE(fim.PorSinal && fim.Codigo == SIGKILL) << partida.Saida;
    } else {
        EXPECT_EQ(partida.Saida.rfind("concluida\n", 0), 0u) << partida.Saida;
    }

    // The server ends the killed attachment (and rolls back its open
    // transaction) once it sees the connection gone; the next start comes
    // after that, as a service restarted by its manager would.
    TSQLQuery outras(&pBanco.Conexao());
    outras.SetSQL("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                  "MON$SYSTEM_FLAG = 0");
    for (const auto fimEspera = std::chrono::steady_clock::now() + std::chrono::seconds(10);;) {
        outras.Open();
        const bool sozinho = outras.Fields(0).AsInteger() == 0;
        outras.Close();
        if (sozinho) break;
        if (std::chrono::steady_clock::now() > fimEspera) {
            ADD_FAILURE() << "a conexão da partida morta não terminou no servidor";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return partida;
}

// The lines that only one of two dumps has, each with its count.
std::string DiferencaDeLinhas(const std::string& pObtido, const std::string& pEsperado) {
    std::map<std::string, int> contagem;
    std::string linha;
    for (std::istringstream obtido(pObtido); std::getline(obtido, linha);) ++contagem[linha];
    for (std::istringstream esperado(pEsperado); std::getline(esperado, linha);) --contagem[linha];
    std::string diferenca;
    for (const auto& [texto, saldo] : contagem)
        if (saldo != 0) diferenca += (saldo > 0 ? "+ " : "- ") + texto + "\n";
    return diferenca;
}

enum class TInicio {
    Novo,           // an empty database
    Versao2702,     // a v.27.02 service database (BancoAntigo.h)
    EsquemaAntigo,  // a mix of older layouts (BancoAntigo.h)
};

void PrintTo(TInicio pInicio, std::ostream* pSaida) {
    *pSaida << (pInicio == TInicio::Novo ? "Novo" : pInicio == TInicio::Versao2702 ? "Versao2702" : "EsquemaAntigo");
}

class InterrupcaoTeste : public AtualizadorBDTeste {
protected:
    void PreparaInicio(TInicio pInicio, BancoTeste& pBanco) {
        if (pInicio == TInicio::Versao2702) {
            ASSERT_EQ(Atualiza(pBanco), "");
            EnvelheceAte2702(pBanco);
        } else if (pInicio == TInicio::EsquemaAntigo) {
            MontaEsquemaAntigo(pBanco);
        }
    }
    // The whole database as one uninterrupted update from the same start
    // leaves it.
    std::string DumpDeReferencia(TInicio pInicio) {
        if (pInicio == TInicio::Novo)
            return SemCaixaDoAs(LeArquivo(std::string(TIDEVAULT_SOURCE_DIR) + "/tests/schema/esquema-servico.txt"));
        BancoTeste referencia;
        PreparaInicio(pInicio, referencia);
        EXPECT_EQ(Atualiza(referencia), "");
        return Dump(referencia);
    }
    std::string Dump(BancoDescartavel& pBanco) {
        TOpcoesDump opcoes;
        opcoes.Substituicoes = SubstituicoesSenhas();
        return SemCaixaDoAs(DumpEsquema(pBanco.Conexao(), opcoes));
    }
};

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

class AtualizacaoInterrompida : public InterrupcaoTeste, public ::testing::WithParamInterface<TPontoDeMorte> {};

TEST_P(AtualizacaoInterrompida, ProximaPartidaDeixaOBancoDeUmaAtualizacaoInteira) {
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

INSTANTIATE_TEST_SUITE_P(PontosDeMorte, AtualizacaoInterrompida, ::testing::ValuesIn(PontosDeMorte),
                         [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

class VarreduraDeInterrupcoes : public InterrupcaoTeste, public ::testing::WithParamInterface<TInicio> {};

TEST_P(VarreduraDeInterrupcoes, MortaDepoisDeCadaConfirmacao) {
    const char* pedido = std::getenv("TIDEVAULT_VARRE_INTERRUPCOES");
    if (!pedido || std::string(pedido) != "1") GTEST_SKIP() << "TIDEVAULT_VARRE_INTERRUPCOES=1 roda a varredura";
    const std::string referencia = DumpDeReferencia(GetParam());
    int confirmacoes = 0;
    for (int vez = 1;; ++vez) {
        BancoTeste banco;
        PreparaInicio(GetParam(), banco);
        if (!AtualizacaoMortaNoPonto(banco, P::TransacaoConfirmada, "*", vez).Parou) break;
        confirmacoes = vez;
        const std::string erros = Atualiza(banco);
        const std::string diferenca = DiferencaDeLinhas(Dump(banco), referencia);
        if (!erros.empty() || !diferenca.empty())
            ADD_FAILURE() << "morta depois da confirmação " << vez << ":\n" << erros << "\n" << diferenca;
    }
    EXPECT_GT(confirmacoes, 0);
    std::cout << confirmacoes << " pontos de morte\n";
}

INSTANTIATE_TEST_SUITE_P(Inicios, VarreduraDeInterrupcoes,
                         ::testing::Values(TInicio::Novo, TInicio::Versao2702, TInicio::EsquemaAntigo),
                         [](const auto& pInfo) { return ::testing::PrintToString(pInfo.param); });

}  // namespace

}  // namespace tv::teste
