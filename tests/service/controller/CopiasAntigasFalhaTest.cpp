// Pruning of old copies that fails after the new archive is confirmed by its
// MD5 is only logged: the archive is registered and the run concluded, as the
// copy the cloud holds is whole.
#include <gtest/gtest.h>

#include "service/controller/ApoioTransferencia.h"

namespace tv::teste {
namespace {

using CopiasAntigasFalhaTest = Transferencia;

// The archive is confirmed: pruning that cannot be done (the list fails in
// transport, or holds a date in another form) is logged, and the run is
// registered and concluded all the same.
TEST_F(CopiasAntigasFalhaTest, PruningThatRaisesLeavesTheRunConcluded) {
    const std::vector<std::pair<const char*, FalhaInjetada>> falhas = {
        {"500", Vezes(Responde(500, R"({"error":"falhou"})"), -1)},
        {"odd date", Vezes(Responde(200, R"({"backups":[{"nomeArquivo":"antigo-1.qvx","data":"ontem"},)"
                                          R"({"nomeArquivo":"antigo-2.qvx","data":"2026-06-02 10:00:00"},)"
                                          R"({"nomeArquivo":"antigo-3.qvx","data":"2026-06-03 10:00:00"}]})"), -1)},
    };
    for (const auto& [nome, falha] : falhas) {
        SCOPED_TRACE(nome);
        Define("UPLOADHTTP", "0");
        nuvem.LimpaFalhas();
        nuvem.InjetaFalha("/api/listaBackups", falha);
        nuvem.LimpaRequisicoes();
        const int32_t id = Transfere();

        EXPECT_EQ(Execucao(id)->Status, TS::seConcluido) << Execucao(id)->Observacao;
        EXPECT_EQ(nuvem.Requisicoes("/api/excluiArquivo").size(), 0u);
        EXPECT_EQ(nuvem.Requisicoes("/api/registrarBackup").size(), 1u);
    }
}

}  // namespace
}  // namespace tv::teste
