// The cloud rules that delete stored copies: freeing space for an archive,
// deleting one file, and the retention by keep-count.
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

// ---- Freeing space ----------------------------------------------------------

struct CasoLiberacao {
    const char* Nome;
    double PlanoMB;  // 0: no plan, in the status or by look-up
    std::vector<Guardado> Copias;
    double ArquivoMB;
    bool Resposta;
    std::vector<std::string> Excluidos;
    std::string Erro;
};

void PrintTo(const CasoLiberacao& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class LiberaEspaco : public CopiasNuvem, public ::testing::WithParamInterface<CasoLiberacao> {};

const Guardado A{"a.qvx", "2026-01-10 08:00:00", 30}, B{"b.qvx", "2026-02-10 08:00:00", 30},
    C{"c.qvx", "2026-03-10 08:00:00", 30};

INSTANTIATE_TEST_SUITE_P(
    Casos, LiberaEspaco,
    ::testing::Values(
        CasoLiberacao{"already room: nothing deleted", 100, {A, B, C}, 5, true, {}, ""},
        CasoLiberacao{"the oldest makes room", 100, {C, A, B}, 20, true, {"a.qvx"}, ""},
        CasoLiberacao{"two deletions, oldest first", 100, {C, A, B}, 45, true, {"a.qvx", "b.qvx"}, ""},
        CasoLiberacao{"fits exactly with all but the newest gone", 100, {A, B, C}, 70, true, {"a.qvx", "b.qvx"}, ""},
        CasoLiberacao{"equal dates: the one listed first", 100,
                      {{"b.qvx", A.Data, 30}, {"a.qvx", A.Data, 30}, C}, 20, true, {"b.qvx"}, ""},
        CasoLiberacao{"over the quota: still room after one", 100,
                      {{"a.qvx", A.Data, 60}, {"b.qvx", B.Data, 60}}, 10, true, {"a.qvx"}, ""},
        CasoLiberacao{"an archive larger than the plan deletes nothing", 100, {A, B, C}, 150, false, {},
                      "O backup (150.00 MB) é maior que o plano contratado no QVX Cloud (100.00 MB). Nenhum backup "
                      "antigo foi excluído."},
        CasoLiberacao{"no room even with all but the newest gone: nothing deleted", 100, {A, B, C}, 75, false, {},
                      "Não é possível liberar espaço suficiente no QVX Cloud para o backup: necessário 75.00 MB, "
                      "disponível 10.00 MB, backups antigos que podem ser excluídos 60.00 MB."},
        CasoLiberacao{"one stored copy is never deleted", 100, {{"a.qvx", A.Data, 95}}, 10, false, {},
                      "Apenas um arquivo existente no servidor. O mesmo não pode ser excluído para liberar espaço."},
        CasoLiberacao{"no plan at the cloud", 0, {A, B, C}, 20, false, {}, "Cliente sem plano vinculado."}));

TEST_P(LiberaEspaco, SoExcluiQuandoExcluirAbreEspaco) {
    const auto& caso = GetParam();
    nuvem.DefinePlano(CnpjNuvem, caso.PlanoMB > 0 ? JsonFalso{{"id", 3}, {"tamanho", caso.PlanoMB}} : nullptr);
    Guarda(caso.Copias);
    auto execucao = Execucao();
    execucao->TamanhoArquivoEmBytes = static_cast<int64_t>(caso.ArquivoMB * 1048576);

    EXPECT_EQ(bo.LiberaEspacoBackup(execucao.get()), caso.Resposta);
    EXPECT_EQ(Excluidos(nuvem), caso.Excluidos);
    EXPECT_EQ(bo.UltimoErro(), caso.Erro);
    // What was asked was really deleted, and nothing else.
    EXPECT_EQ(NomesNaNuvem().size(), caso.Copias.size() - caso.Excluidos.size());
    if (caso.PlanoMB == 0) {
        EXPECT_EQ(Pedidos("/api/planos/buscaPorCnpj/" + CnpjNuvem), 3u);
        EXPECT_EQ(relogio->Pausas(), (std::vector<long long>{1000, 1000, 1000}));
    }
}

TEST_F(CopiasNuvem, LiberarComStatusQueNuncaRespondeNaoExclui) {
    Guarda({A, B, C});
    nuvem.InjetaFalha("/api/consultarStatus", Vezes(Responde(404), -1));
    auto execucao = Execucao();
    execucao->TamanhoArquivoEmBytes = 20 * 1048576;
    EXPECT_FALSE(bo.LiberaEspacoBackup(execucao.get()));
    EXPECT_EQ(bo.UltimoErro(), "Tempo de espera esgotado, não foi possível consultar a API. Motivo:Sem resposta do "
                               "servidor ao tentar consultar status.");
    EXPECT_EQ(Pedidos("/api/excluiArquivo"), 0u);
}

TEST_F(CopiasNuvem, LiberarParaQuandoUmaExclusaoFalha) {
    Guarda({A, B, C});
    nuvem.InjetaFalha("/api/excluiArquivo", Recusa({"Arquivo em uso.", "Tente mais tarde."}));
    auto execucao = Execucao();
    execucao->TamanhoArquivoEmBytes = 45 * 1048576;
    EXPECT_FALSE(bo.LiberaEspacoBackup(execucao.get()));
    EXPECT_EQ(bo.UltimoErro(), "\rArquivo em uso.\rTente mais tarde.");
    EXPECT_EQ(Excluidos(nuvem), std::vector<std::string>{"a.qvx"});
    EXPECT_EQ(NomesNaNuvem().size(), 3u);
}

TEST_F(CopiasNuvem, ExclusaoAvisaComNomeEData) {
    const auto smtp = LigaAvisos();
    Guarda({A, B, C});
    auto execucao = Execucao();
    execucao->TamanhoArquivoEmBytes = 20 * 1048576;
    ASSERT_TRUE(bo.LiberaEspacoBackup(execucao.get())) << bo.UltimoErro();
    const auto corpos = CorposRecebidos(*smtp);
    ASSERT_EQ(corpos.size(), 1u);
    for (const char* trecho : {"Foi excluido o backup mais antigo para liberação de espaço para novo backup.",
                               "Backup: a.qvx", "Data do Backup: 10/01/2026 08:00:00"})
        EXPECT_NE(corpos[0].find(trecho), std::string::npos) << trecho << "\n" << corpos[0];
}

// ---- Deleting one file ------------------------------------------------------

TEST_F(CopiasNuvem, ExcluiArquivoComCadaRespostaDoServidor) {
    Guarda({A, B});
    struct Caso {
        const char* Nome;
        std::string Arquivo;
        std::optional<FalhaInjetada> Falha;
        bool Resposta;
        std::string Erro;
        size_t Pedidos;
    };
    const std::vector<Caso> casos = {
        {"refused with two messages", "a.qvx", Recusa({"Primeira.", "Segunda."}), false,
         "\rPrimeira.\rSegunda.", 1},
        {"refused without a message", "a.qvx", Recusa({}), false,
         "Exclusão de arquivo não realizada: arquivo não encontrado no servidor.", 1},
        {"no reply", "a.qvx", Responde(404), false,
         "Sem resposta do servidor ao tentar excluir o arquivo de backup a.qvx.", 1},
        {"unknown to the cloud", "z.qvx", std::nullopt, false, "\rArquivo z.qvx não encontrado.", 1},
        {"empty name: nothing sent", "", std::nullopt, false, "", 0},
        {"deleted", "a.qvx", std::nullopt, true, "", 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        nuvem.LimpaRequisicoes();
        if (caso.Falha) nuvem.InjetaFalha("/api/excluiArquivo", *caso.Falha);
        EXPECT_EQ(bo.ExcluiAquivoServidor(empresa, caso.Arquivo, "", "Motivo", false), caso.Resposta);
        EXPECT_EQ(bo.UltimoErro(), caso.Erro);
        EXPECT_EQ(Pedidos("/api/excluiArquivo"), caso.Pedidos);
    }
    EXPECT_EQ(NomesNaNuvem(), std::vector<std::string>{"b.qvx"});
    EXPECT_FALSE(bo.ExcluiAquivoServidor(9999, "b.qvx", "", "Motivo", false)) << "no such company";
}

// ---- Retention ----------------------------------------------------------------

struct CasoRetencao {
    const char* Nome;
    TQuantidadeBackups Quantidade;
    std::vector<Guardado> DoPlano;
    std::vector<Guardado> DeOutroPlano;
    std::vector<std::string> Excluidos;
};

void PrintTo(const CasoRetencao& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class Retencao : public CopiasNuvem, public ::testing::WithParamInterface<CasoRetencao> {};

std::vector<Guardado> Copias(int pQuantas, const std::string& pPrefixo = "p") {
    std::vector<Guardado> copias;
    // Listed newest first, so the list order is not the deletion order.
    for (int i = pQuantas; i >= 1; --i)
        copias.push_back({pPrefixo + std::to_string(i) + ".qvx", "2026-05-" + std::string(i < 10 ? "0" : "") +
                                                                   std::to_string(i) + " 03:00:00",
                          1});
    return copias;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Retencao,
    ::testing::Values(
        CasoRetencao{"keep 5, 5 listed: the oldest goes, 4 stay", TQuantidadeBackups::qb5, Copias(5), {}, {"p1.qvx"}},
        CasoRetencao{"keep 5, 4 listed: nothing", TQuantidadeBackups::qb5, Copias(4), {}, {}},
        CasoRetencao{"keep all, 10 listed: nothing", TQuantidadeBackups::qbTodos, Copias(10), {}, {}},
        CasoRetencao{"keep 3, 6 listed: 4 go, oldest first", TQuantidadeBackups::qb3, Copias(6), {},
                     {"p1.qvx", "p2.qvx", "p3.qvx", "p4.qvx"}},
        CasoRetencao{"keep 3, the two oldest share a date: the one listed first",
                     TQuantidadeBackups::qb3,
                     {{"x.qvx", "2026-05-01 03:00:00", 1}, {"y.qvx", "2026-05-01 03:00:00", 1},
                      {"z.qvx", "2026-05-02 03:00:00", 1}},
                     {},
                     {"x.qvx"}},
        CasoRetencao{"another plan's copies are neither counted nor deleted", TQuantidadeBackups::qb3, Copias(2),
                     Copias(5, "outro"), {}}));

TEST_P(Retencao, MantemNMenosUmAntesDoRegistro) {
    const auto& caso = GetParam();
    Guarda(caso.DoPlano);
    Guarda(caso.DeOutroPlano, "plano-de-outro");
    banco.Executa("UPDATE BACKUPS SET BACKUPSANTIGOS = " + std::to_string(static_cast<int>(caso.Quantidade)) +
                  " WHERE ID = " + std::to_string(plano));
    auto execucao = Confirmada(bo);

    EXPECT_TRUE(bo.ControlaNumeroBkpsServidor(execucao.get())) << bo.UltimoErro();
    EXPECT_EQ(Excluidos(nuvem), caso.Excluidos);
    EXPECT_EQ(NomesNaNuvem().size(), caso.DoPlano.size() + caso.DeOutroPlano.size() - caso.Excluidos.size());
}

TEST_F(CopiasNuvem, RetencaoSoDepoisDaConfirmacaoDoArquivo) {
    Guarda(Copias(6));
    auto execucao = Execucao("novo.qvx");
    Arquivo("novo.qvx", "conteúdo do arquivo novo", true);
    Arquivo("novo.001", "primeira parte", true);
    const std::string naoConfirmado =
        "Backups antigos não excluídos: o arquivo novo.qvx ainda não foi confirmado no servidor.";

    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "never confirmed";
    EXPECT_EQ(bo.UltimoErro(), naoConfirmado);

    ASSERT_TRUE(bo.ConfirmaBackup(execucao.get(), "novo.001"));
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "a part is not the archive";

    nuvem.InjetaFalha("/api/arquivoExiste", Recusa({"MD5 do arquivo novo.qvx divergente."}));
    EXPECT_FALSE(bo.ConfirmaBackup(execucao.get(), ""));
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "a failed confirmation";

    TQVXCloudBO outro(&banco.Conexao());
    ASSERT_TRUE(outro.ConfirmaBackup(execucao.get(), ""));
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "confirmed by another object";
    EXPECT_EQ(bo.UltimoErro(), naoConfirmado);
    EXPECT_EQ(Pedidos("/api/listaBackups"), 0u);
    EXPECT_EQ(Pedidos("/api/excluiArquivo"), 0u);

    ASSERT_TRUE(bo.ConfirmaBackup(execucao.get(), ""));
    execucao->MD5 = "0123456789ABCDEF0123456789ABCDEF";
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get())) << "the run now names another MD5";

    ASSERT_TRUE(bo.ConfirmaBackup(execucao.get(), ""));
    EXPECT_TRUE(bo.ControlaNumeroBkpsServidor(execucao.get())) << bo.UltimoErro();
    EXPECT_EQ(Excluidos(nuvem), (std::vector<std::string>{"p1.qvx", "p2.qvx"}));
}

TEST_F(CopiasNuvem, RetencaoAvisaQuandoOPlanoPede) {
    const auto smtp = LigaAvisos();
    Guarda(Copias(5));
    banco.Executa("UPDATE BACKUPS SET ALERTAEXCLUSAOANTIGOS = 1 WHERE ID = " + std::to_string(plano));
    auto execucao = Confirmada(bo);
    ASSERT_TRUE(bo.ControlaNumeroBkpsServidor(execucao.get())) << bo.UltimoErro();
    const auto corpos = CorposRecebidos(*smtp);
    ASSERT_EQ(corpos.size(), 1u);
    for (const char* trecho : {"Realizado exclusão de backup mais antigo conforme configuração: Manter últimos 5 "
                               "arquivos.",
                               "Backup: p1.qvx", "Data do Backup: 01/05/2026 03:00:00"})
        EXPECT_NE(corpos[0].find(trecho), std::string::npos) << trecho << "\n" << corpos[0];
}

TEST_F(CopiasNuvem, RetencaoParaQuandoAExclusaoFalha) {
    Guarda(Copias(6));
    auto execucao = Confirmada(bo);
    nuvem.InjetaFalha("/api/excluiArquivo", Responde(404));
    EXPECT_FALSE(bo.ControlaNumeroBkpsServidor(execucao.get()));
    EXPECT_EQ(bo.UltimoErro(), "Sem resposta do servidor ao tentar excluir o arquivo de backup p1.qvx.");
    EXPECT_EQ(Excluidos(nuvem), std::vector<std::string>{"p1.qvx"});
}

}  // namespace
}  // namespace tv::teste
