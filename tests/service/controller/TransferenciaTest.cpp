// The transfer worker against the fake cloud: the backup's copy is handed
// to the transfer queue.
#include <gtest/gtest.h>

#include "service/controller/ApoioTransferencia.h"

#include <algorithm>
#include <functional>
#include <ostream>

#include "service/controller/ApoioFilas.h"

namespace tv::teste {
namespace {

using TransferenciaTest = Transferencia;

// Only the ID ties this struct to the stored row. The other fields are set in memory alone, so
// finding them in the row afterwards proves the hand-over wrote them.
TEST_F(TransferenciaTest, TheCopyIsHandedToTheTransferQueue) {
    TExecucaoBackup execucao;
    execucao.ID = dados.Execucao(plano, TS::seCriptografia, TT::stNull);
    execucao.ID_Backup = plano;
    execucao.ID_Agendamento = 9;
    execucao.Inicio = Momento(2026, 6, 10, 10, 0, 5);
    execucao.NomeArquivo = "novo.qvx";
    execucao.TamanhoArquivoEmBytes = 12345;
    execucao.Tamanho_Arquivo = 12.06;
    execucao.Senha_Criptografia = SenhaArquivo;
    execucao.Tentativa = 2;
    execucao.NomeBackup = "BACKUP_x.FBK";
    CriaControladores();
    // Both passes hand over the same object, so the second also depends on the first leaving its
    // Tentativa at 2.
    for (const bool retornado : {false, true}) {
        execucao.Retornado_Fila_Backup = retornado;
        ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));
        const auto linha = Execucao(execucao.ID);
        EXPECT_EQ(linha->Status, TS::seFilaTransferencia);
        EXPECT_EQ(linha->Status_Transf, TT::stAdicionado);
        // The text names no attempt, even on the pass whose row keeps Tentativa 2.
        EXPECT_EQ(linha->Observacao, "Aguardando transferência...");
        EXPECT_EQ(linha->ID_Destino, 1);
        EXPECT_EQ(linha->NomeArquivo, "novo.qvx");
        EXPECT_EQ(linha->Senha_Criptografia, SenhaArquivo);
        // With Tentativa 2 in the struct, the first pass stores 0 and the second stores 2.
        EXPECT_EQ(linha->Tentativa, retornado ? 2 : 0) << "attempts carry over only for a run sent back";
        EXPECT_EQ(FormatDateTime("hh:nn:ss", linha->Inicio), "10:00:05");
    }
    EXPECT_EQ(execucao.Status, TS::seNull) << "the run handed over stays the caller's, unchanged";
    // One entry per hand-over, though both carry the same ID; no queue tick runs here to take them
    // out.
    EXPECT_EQ(transferencia->Retrato().Fila.size(), 2u);
}

}  // namespace
}  // namespace tv::teste
