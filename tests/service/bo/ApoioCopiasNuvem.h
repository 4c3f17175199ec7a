#pragma once
// What the cloud copy tests share: stored copies, the deletions the fake cloud
// saw and the fixture of the cloud copy rules.
// Each test file that includes it gets its own copy (anonymous namespace).
#include "service/bo/QVXCloudBO.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/Excecao.h"
#include "service/bo/ApoioNuvem.h"

namespace tv::teste {
namespace {

// A copy stored at the cloud: name, date, size.
struct Guardado {
    std::string Nome;
    std::string Data;
    double MB;
};

// The names of the files the deletions asked for, in order.
std::vector<std::string> Excluidos(const ServidorNuvemFalso& pNuvem) {
    std::vector<std::string> nomes;
    for (const auto& pedido : pNuvem.Requisicoes("/api/excluiArquivo"))
        nomes.push_back(JsonFalso::parse(pedido.Corpo).value("nomeArquivo", ""));
    return nomes;
}

class CopiasNuvem : public RegrasNuvem {
protected:
    void Guarda(const std::vector<Guardado>& pCopias, const std::string& pUniqueID = "plano-1") {
        for (const auto& copia : pCopias) BackupNaNuvem(CnpjNuvem, pUniqueID, copia.Nome, copia.Data, copia.MB * 1024);
    }
    // A run whose archive is in the work folder and confirmed at the cloud.
    std::unique_ptr<TExecucaoBackup> Confirmada(TQVXCloudBO& pBo) {
        auto execucao = Execucao("novo.qvx");
        Arquivo("novo.qvx", "conteúdo do arquivo novo", true);
        EXPECT_TRUE(pBo.ConfirmaBackup(execucao.get(), "")) << pBo.UltimoErro();
        return execucao;
    }

    TQVXCloudBO bo{&banco.Conexao()};
};

const Guardado A{"a.qvx", "2026-01-10 08:00:00", 30}, B{"b.qvx", "2026-02-10 08:00:00", 30},
    C{"c.qvx", "2026-03-10 08:00:00", 30};

inline std::vector<Guardado> Copias(int pQuantas, const std::string& pPrefixo = "p") {
    std::vector<Guardado> copias;
    // Listed newest first, so the list order is not the deletion order.
    for (int i = pQuantas; i >= 1; --i)
        copias.push_back({pPrefixo + std::to_string(i) + ".qvx", "2026-05-" + std::string(i < 10 ? "0" : "") +
                                                                   std::to_string(i) + " 03:00:00",
                          1});
    return copias;
}

}  // namespace
}  // namespace tv::teste
