#pragma once
// What the interrupted-update tests share: an update started as a child
// process and killed at a named point, the ways a database starts (new,
// old, current) and the fixture that prepares one of them. Each test file
// that includes it gets its own copy (anonymous namespace).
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
#include "support/PastaTemporaria.h"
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
// child that does not stop runs to its end. A killed child removes nothing:
// what it makes in TMPDIR (its log folder) goes with a folder of the
// caller's own.
TPartidaMorta AtualizacaoMortaNoPonto(BancoDescartavel& pBanco, const std::string& pPonto, const std::string& pObjeto,
                                      int pVez) {
    TPartidaMorta partida;
    std::string erro;
    const PastaTemporaria temporariaDoFilho;
    auto filho = TProcessoFilho::Inicia(TComando{{ProgramaDeTeste("atualizacao_interrompida"), pBanco.Caminho(),
                                                  pPonto, pObjeto, std::to_string(pVez)},
                                                 {{"TMPDIR", temporariaDoFilho.Caminho()}}},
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
inline std::string DiferencaDeLinhas(const std::string& pObtido, const std::string& pEsperado) {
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

inline void PrintTo(TInicio pInicio, std::ostream* pSaida) {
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

}  // namespace

}  // namespace tv::teste
