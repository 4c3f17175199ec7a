// A run whose ERP database random damage left unreadable, with the real
// gbak: pages of random bytes make gbak say either "Missing crypt plugin,
// but page appears encrypted" (the page's header marks it encrypted; the
// service offers gbak no crypt plug-in) or that the database is corrupt,
// naming a page of the wrong type. No other attempt could succeed: the run
// ends at its first gbak attempt, without another attempt of the run, and
// its final observation says the database is corrupt, quoting gbak's line,
// with no stage text ("Realizando backup...") left in it.
#include <gtest/gtest.h>

#include <regex>

#include "service/controller/ApoioFilas.h"
#include "support/BancoDanificado.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;

class BancoDanificadoTest : public FilasDeBackup {
protected:
    BancoDanificadoTest() {
        // The server backs the ERP database up into the work folder.
        PastaCompartilhadaComServidor(trabalho.Caminho());
        Define("CAMINHOGBAK", "/usr/bin/gbak");
        erp = BancoErp();
        erp->Executa("CREATE TABLE MOVIMENTOS (ID INTEGER NOT NULL PRIMARY KEY, HISTORICO VARCHAR(120))");
        erp->Executa(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
            "INSERT INTO MOVIMENTOS VALUES (:I, 'VENDA A PRAZO NUMERO ' || :I); I = I + 1; END END");
        erp->Conexao().Close();  // nobody attached while its pages are damaged
        planoErp = PlanoDoErp(*erp, [](TPlanoBackup& p) {
            p.Descricao = "ERP danificado";
            p.UniqueID = "danificado";
        });
        PermiteTentativas(planoErp, 3, 0);
        Entrada(planoErp, Momento(2026, 6, 10), "10:00");
    }

    // The ERP's pages damaged as pDano says, its run made and given the
    // moment another attempt would have been due: the run ended failed at
    // its first gbak attempt, quoting gbak's line (pMensagemGbak, a regular
    // expression).
    void ConfereFimCorrompido(TDanoPagina pDano, const std::string& pMensagemGbak);

    std::unique_ptr<BancoTeste> erp;
    int32_t planoErp = 0;
};

void BancoDanificadoTest::ConfereFimCorrompido(TDanoPagina pDano, const std::string& pMensagemGbak) {
    ASSERT_GT(DanificaPaginasDeDados(erp->Caminho(), 11, pDano), 0);
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();
    // Past the moment another attempt would have been due.
    Hora(Momento(2026, 6, 10, 10, 10, 0));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();

    const auto execucoes = Execucoes(planoErp);
    ASSERT_EQ(execucoes.size(), 1u);
    const auto& linha = execucoes[0];
    EXPECT_EQ(linha->Status, TS::seErro) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 0) << "no other attempt of the run";
    const std::string inicio =
        "Ocorreu uma falha ao realizar o backup do banco de dados. Falha no processo de backup GBAK. Tentativa: 1. "
        "Motivo: Não foi possível realizar o backup do banco de dados (GBAK).\rO arquivo de banco de dados, \"" +
        erp->Caminho() + "\", está corrompido. Mensagem do GBAK: \"";
    ASSERT_TRUE(linha->Observacao.starts_with(inicio)) << linha->Observacao;
    EXPECT_TRUE(std::regex_match(linha->Observacao.substr(inicio.size()), std::regex(pMensagemGbak + "\"\\.")))
        << linha->Observacao;
    EXPECT_EQ(Valor(banco.Conexao(), "SELECT COUNT(*) FROM ATIVIDADES WHERE ID_BACKUP = " + std::to_string(planoErp) +
                                         " AND OBSERVACAO STARTING WITH 'Iniciando processo de backup GBAK.'"),
              "1")
        << "one gbak attempt";
}

TEST_F(BancoDanificadoTest, PagesThatReadAsEncryptedEndTheRunAtItsFirstAttemptAsCorrupt) {
    ConfereFimCorrompido(TDanoPagina::Cifrada, "Missing crypt plugin, but page appears encrypted");
}

TEST_F(BancoDanificadoTest, APageOfTheWrongTypeEndsTheRunAtItsFirstAttemptQuotingGbak) {
    ConfereFimCorrompido(TDanoPagina::TipoErrado, "page [0-9]+ is of wrong type \\(expected data, found .+\\)");
}

}  // namespace
}  // namespace tv::teste
