#pragma once
// What the transfer queue tests share: the transfer fixture on the backup
// queues and the status aliases.
// Each test file that includes it gets its own copy (anonymous namespace).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "service/controller/ApoioFilas.h"
#include "service/controller/TextosFila.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

class Transferencia : public FilasDeBackup {
protected:
    Transferencia() {
        banco.Executa("UPDATE BACKUPS SET BACKUPSANTIGOS = " +
                      std::to_string(static_cast<int>(TQuantidadeBackups::qb3)) + " WHERE ID = " +
                      std::to_string(plano));
        BackupNaNuvem(CnpjNuvem, "plano-1", "antigo-1.qvx", "2026-06-01 10:00:00", 10);
        BackupNaNuvem(CnpjNuvem, "plano-1", "antigo-2.qvx", "2026-06-02 10:00:00", 10);
        BackupNaNuvem(CnpjNuvem, "plano-1", "antigo-3.qvx", "2026-06-03 10:00:00", 10);
        // An archive of three parts of 1 MiB and a bit.
        conteudo = std::string(3 * 1024 * 1024 + 100, 'x');
        for (size_t i = 0; i < conteudo.size(); i += 7) conteudo[i] = static_cast<char>('a' + i % 23);
        Arquivo("novo.qvx", conteudo, false);
    }

    // The run of the fixture's archive as the backup worker hands it over
    // (its row made in the encryption stage).
    TExecucaoBackup ExecucaoDoArquivo() {
        TExecucaoBackup execucao;
        execucao.ID = dados.Execucao(plano, TS::seCriptografia, TT::stNull);
        execucao.ID_Backup = plano;
        execucao.ID_Agendamento = 9;
        execucao.NomeArquivo = "novo.qvx";
        execucao.TamanhoArquivoEmBytes = static_cast<int64_t>(conteudo.size());
        execucao.Tamanho_Arquivo = conteudo.size() / 1024.0;
        execucao.Senha_Criptografia = SenhaArquivo;
        execucao.Tentativa = 4;
        execucao.Observacao = "não vai junto";
        return execucao;
    }

    // The fixture's archive handed over and transferred once.
    int32_t Transfere() {
        const TExecucaoBackup execucao = ExecucaoDoArquivo();
        CriaControladores();
        EXPECT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));
        transferencia->VerificaFilaTransferencia();
        AguardaTrabalhadores();
        return execucao.ID;
    }

    // The archive is sent in parts (the UPLOADHTTP setting) or whole: how
    // the test sends it, and what Envios counts.
    void EnviaEmPartes(bool pEmPartes) {
        vEmPartes = pEmPartes;
        Define("UPLOADHTTP", pEmPartes ? "1" : "0");
    }
    // The route of the archive's sendings: the single POSTs or the parts
    // (as vEmPartes says the test sends it).
    std::string RotaDosEnvios() const { return "/api/upload/" + CnpjNuvem + (vEmPartes ? "/partial" : ""); }
    size_t Envios() const { return nuvem.Requisicoes(RotaDosEnvios()).size(); }
    // The archive of three MiB and a bit: one POST, or four parts of 1 MiB.
    size_t EnviosDeUmaVez() const { return vEmPartes ? 4 : 1; }

    // The lines a stop in the transfer left in pLog: the worker's
    // interruption at Info, once, and no Erro line of pOrigens.
    void ConfereInterrupcao(CapturaLog& pLog, const std::vector<std::string>& pOrigens) const {
        const auto trabalhador = pLog.Linhas("TTransfThread");
        EXPECT_EQ(std::count(trabalhador.begin(), trabalhador.end(),
                             LinhaLog{"INFO", "TTransfThread",
                                      IdsTransferencia(plano, 9, 1) + ". " + TextoTransferenciaInterrompida}),
                  1)
            << pLog.Texto();
        for (const auto& origem : pOrigens)
            for (const auto& linha : pLog.Linhas(origem))
                EXPECT_NE(linha.Nivel, "ERRO") << origem << ": " << linha.Texto;
    }

    std::vector<std::string> Caminhos() const {
        std::vector<std::string> caminhos;
        for (const auto& r : nuvem.Requisicoes()) caminhos.push_back(r.Caminho);
        return caminhos;
    }

    std::string conteudo;
    bool vEmPartes = false;  // set by EnviaEmPartes
};

}  // namespace
}  // namespace tv::teste
