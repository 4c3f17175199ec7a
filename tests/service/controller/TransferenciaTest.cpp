// The transfer worker against the fake cloud: the hand-over's copy, and old
// copies pruned only after the new archive is confirmed by its MD5, between
// the confirmation and the registration (a refused join, a merge still
// running after the wait or a failed upload never delete an old copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "service/controller/ApoioFilas.h"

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

    // The fixture's archive handed over and transferred once.
    int32_t Transfere() {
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
        CriaControladores();
        EXPECT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));
        transferencia->VerificaFilaTransferencia();
        AguardaTrabalhadores();
        return execucao.ID;
    }

    std::vector<std::string> Caminhos() const {
        std::vector<std::string> caminhos;
        for (const auto& r : nuvem.Requisicoes()) caminhos.push_back(r.Caminho);
        return caminhos;
    }

    std::string conteudo;
};

TEST_F(Transferencia, CopiaEntregueAFilaDeTransferencia) {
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
    for (const bool retornado : {false, true}) {
        execucao.Retornado_Fila_Backup = retornado;
        ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));
        const auto linha = Execucao(execucao.ID);
        EXPECT_EQ(linha->Status, TS::seFilaTransferencia);
        EXPECT_EQ(linha->Status_Transf, TT::stAdicionado);
        EXPECT_EQ(linha->Observacao, "Aguardando transferência...");
        EXPECT_EQ(linha->ID_Destino, 1);
        EXPECT_EQ(linha->NomeArquivo, "novo.qvx");
        EXPECT_EQ(linha->Senha_Criptografia, SenhaArquivo);
        EXPECT_EQ(linha->Tentativa, retornado ? 2 : 0) << "attempts carry over only for a run sent back";
        EXPECT_EQ(FormatDateTime("hh:nn:ss", linha->Inicio), "10:00:05");
    }
    EXPECT_EQ(execucao.Status, TS::seNull) << "the run handed over stays the caller's, unchanged";
    EXPECT_EQ(transferencia->Retrato().Fila.size(), 2u);
}

struct CasoCopias {
    const char* nome;
    bool emPartes;
    std::function<void(ServidorNuvemFalso&)> falha;
    TS status;
    std::vector<std::string> naNuvem;  // the plan's copies listed at the end, sorted
};

void PrintTo(const CasoCopias& pCaso, std::ostream* pSaida) { *pSaida << pCaso.nome; }

class CopiasAntigas : public Transferencia, public ::testing::WithParamInterface<CasoCopias> {};

TEST_P(CopiasAntigas, SoSaemDepoisDaConfirmacao) {
    const CasoCopias& c = GetParam();
    Define("UPLOADHTTP", c.emPartes ? "1" : "0");
    if (c.falha) c.falha(nuvem);
    nuvem.LimpaRequisicoes();
    const int32_t id = Transfere();

    EXPECT_EQ(Execucao(id)->Status, c.status) << Execucao(id)->Observacao;
    auto nomes = NomesNaNuvem();
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, c.naNuvem);
    const auto caminhos = Caminhos();
    const auto exclusao = std::find(caminhos.begin(), caminhos.end(), "/api/excluiArquivo");
    const auto registro = std::find(caminhos.begin(), caminhos.end(), "/api/registrarBackup");
    if (c.status != TS::seConcluido) {
        EXPECT_EQ(registro, caminhos.end());
        for (const auto& r : nuvem.Requisicoes("/api/excluiArquivo"))
            EXPECT_EQ(r.Corpo.find("antigo-"), std::string::npos) << r.Corpo;
        return;
    }
    // The old copy goes between the MD5 confirmation of the whole archive
    // and its registration.
    ASSERT_NE(exclusao, caminhos.end());
    ASSERT_NE(registro, caminhos.end());
    const auto requisicoes = nuvem.Requisicoes();
    const auto confirmacao = std::find_if(requisicoes.rbegin(), requisicoes.rend(), [](const auto& r) {
        return r.Caminho == "/api/arquivoExiste" && r.Corpo.find("\"novo.qvx\"") != std::string::npos;
    });
    ASSERT_NE(confirmacao, requisicoes.rend());
    EXPECT_LT(requisicoes.rend() - confirmacao - 1, exclusao - caminhos.begin());
    EXPECT_LT(exclusao, registro);
    EXPECT_EQ(nuvem.Requisicoes("/api/excluiArquivo").size(), 1u);
}

FalhaInjetada Sempre(FalhaInjetada pFalha) {
    pFalha.Vezes = -1;
    return pFalha;
}

const std::vector<std::string> TresAntigas = {"antigo-1.qvx", "antigo-2.qvx", "antigo-3.qvx"};
const std::vector<std::string> DuasAntigasENova = {"antigo-2.qvx", "antigo-3.qvx", "novo.qvx"};

INSTANTIATE_TEST_SUITE_P(
    Transferencia, CopiasAntigas,
    ::testing::Values(
        CasoCopias{"JuncaoRecusada", true,
                   [](ServidorNuvemFalso& n) {
                       n.InjetaFalha("/api/upload/joint",
                                     Sempre(Responde(200, R"({"sucesso":false,"mensagens":["Junção recusada."]})")));
                   },
                   TS::seErro, TresAntigas},
        CasoCopias{"JuncaoEmCursoDepoisDaEspera", true, [](ServidorNuvemFalso& n) { n.DefineRespostasMerge(-1); },
                   TS::seErro, TresAntigas},
        CasoCopias{"EnvioInteiroRecusado", false,
                   [](ServidorNuvemFalso& n) { n.InjetaFalha("/api/upload", Sempre(Responde(500))); }, TS::seErro,
                   TresAntigas},
        CasoCopias{"EmPartesConfirmado", true, {}, TS::seConcluido, DuasAntigasENova},
        CasoCopias{"InteiroConfirmado", false, {}, TS::seConcluido, DuasAntigasENova}),
    [](const ::testing::TestParamInfo<CasoCopias>& pInfo) { return std::string(pInfo.param.nome); });

}  // namespace
}  // namespace tv::teste
