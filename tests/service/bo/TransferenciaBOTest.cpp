// The upload of an archive to the fake cloud, whole and in parts: the parts
// and their join, resuming an interrupted upload, parts the cloud accepted
// but did not keep, the merge wait and its bound, a refused join, server
// errors and resets, the space rules before an upload, the slow-upload
// notice, the proxy, and the stop.
#include "service/bo/TransferenciaBO.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "data/SessaoBkp.h"
#include "data/dao/ExecucaoDAO.h"
#include "foundation/Criptografia.h"
#include "foundation/FilesUtil.h"
#include "service/bo/ApoioNuvem.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/TransferenciaBOApoio.h"
#include "support/ArquivosDeTeste.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/PlantaLinks.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using teste::CnpjNuvem;
using teste::FalhaInjetada;
using teste::JsonFalso;
using teste::Recusa;
using teste::Responde;
using teste::TextoReinicio;
using teste::Vezes;

constexpr int64_t MiB = 1048576;
const std::string TextoParada = "Transferência interrompida pela parada do serviço.";

std::vector<long long> Repete(std::initializer_list<long long> pPausas, int pVezes) {
    std::vector<long long> todas;
    for (int i = 0; i < pVezes; ++i) todas.insert(todas.end(), pPausas);
    return todas;
}

std::vector<long long> operator+(std::vector<long long> a, const std::vector<long long>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Upload : public teste::RegrasNuvem {
protected:
    Upload() { Define("ALERTATEMPOUPQVX", "0"); }

    // The run of pPlano whose archive is pTamanho random bytes in the work
    // folder.
    std::unique_ptr<TExecucaoBackup> Arquivo(const std::string& pNome, int64_t pTamanho, int32_t pPlano = 0) {
        teste::EscreveAleatorio(trabalho / pNome, pTamanho, static_cast<uint32_t>(pTamanho));
        auto execucao = std::make_unique<TExecucaoBackup>();
        execucao->ID_Backup = pPlano ? pPlano : plano;
        execucao->NomeArquivo = pNome;
        execucao->ID = dados.Execucao(execucao->ID_Backup, TStatusExecucao::seTransferencia,
                                      TStatusTransferencia::stEmTransferencia,
                                      [&](TExecucaoBackup& e) { e.NomeArquivo = pNome; });
        execucao->TamanhoArquivoEmBytes = pTamanho;
        // As the transfer worker hands it over.
        execucao->Status = TStatusExecucao::seTransferencia;
        execucao->Status_Transf = TStatusTransferencia::stEmTransferencia;
        return execucao;
    }
    std::string Conteudo(const std::string& pNome) const { return teste::LeArquivo(trabalho / pNome); }
    // What the cloud stores under pNome ("" when nothing).
    std::string NaNuvem(const std::string& pNome) const {
        const std::string caminho = nuvem.CaminhoArquivo(CnpjNuvem, pNome);
        return caminho.empty() ? "" : teste::LeArquivo(caminho);
    }
    // The file names of the uploads that reached the route, in order.
    std::vector<std::string> Enviados(const std::string& pRota) const {
        std::vector<std::string> nomes;
        for (const auto& pedido : nuvem.Requisicoes(pRota)) nomes.push_back(pedido.NomeArquivo);
        return nomes;
    }
    std::vector<std::string> Uploads() const {
        std::vector<std::string> nomes;
        for (const auto& pedido : nuvem.Requisicoes())
            if (pedido.Caminho == "/api/upload/" + CnpjNuvem) nomes.push_back(pedido.NomeArquivo);
        return nomes;
    }
    // Files of the work folder other than the archives (.qvx).
    std::vector<std::string> Partes() const {
        std::vector<std::string> nomes;
        for (const auto& entrada : fs::directory_iterator(trabalho.Caminho()))
            if (entrada.path().extension() != ".qvx") nomes.push_back(entrada.path().filename().string());
        return nomes;
    }
    // The activity rows of the plan as "Acao: Observacao", in order.
    std::vector<std::string> Atividades(int32_t pPlano = 0) {
        std::vector<std::string> linhas;
        const auto lista = TAtividadeBO(&banco.Conexao()).RetornaAtividades(pPlano ? pPlano : plano, 0);
        if (!lista) return linhas;
        std::vector<const TAtividadeModel*> ordem;
        for (const auto& a : *lista) ordem.push_back(a.get());
        std::sort(ordem.begin(), ordem.end(), [](auto a, auto b) { return a->Id < b->Id; });
        for (const auto* a : ordem) linhas.push_back(a->Acao + ": " + a->Observacao);
        return linhas;
    }
    std::vector<long long> PausasMerge() const {
        std::vector<long long> pausas;
        for (long long p : relogio->Pausas())
            if (p == 300000) pausas.push_back(p);
        return pausas;
    }
    // Copies of the plan stored at the cloud before the upload.
    void CopiasAntigas(int pQuantas) {
        for (int i = 1; i <= pQuantas; ++i)
            BackupNaNuvem(CnpjNuvem, "plano-1", "antigo" + std::to_string(i) + ".qvx",
                          "2026-01-0" + std::to_string(i) + " 08:00:00", 1024);
    }

    TQVXCloudBO nuvemBO{&banco.Conexao()};
    TSinalParada parada;
    TTransferenciaBO bo{&banco.Conexao(), &nuvemBO, nullptr, &parada};
};

// ---- Parts and join ------------------------------------------------------------

using TransferenciaBOTest = Upload;

TEST_F(TransferenciaBOTest, PartsAreSentOneAtATimeCheckedAndJoined) {
    struct Caso {
        const char* Nome;
        int64_t Tamanho;
        int64_t Partes;
        int64_t Ultima;
    };
    const std::vector<Caso> casos = {
        {"below 10 MiB: parts of 1 MiB", 5 * MiB / 2, 3, MiB / 2},
        {"a tenth that is not whole: an eleventh part with the rest", 10 * MiB + 5, 11, 5},
        {"a tenth that is whole: ten parts", 20 * MiB, 10, 2 * MiB},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const std::string radical = "P" + std::to_string(++n);
        auto execucao = Arquivo(radical + ".qvx", caso.Tamanho);
        nuvem.LimpaRequisicoes();
        relogio->Limpa();
        std::vector<std::pair<int32_t, int32_t>> chamadas;
        std::vector<std::string> partesNaPasta;
        bo.TransfereArquivoHTTPPartial(plano, execucao.get(), [&](int32_t pParte, int32_t pTotal) {
            chamadas.emplace_back(pParte, pTotal);
            for (const auto& p : Partes()) partesNaPasta.push_back(p);
        }, {});

        EXPECT_EQ(bo.UltimoErro(), "");
        std::vector<std::string> esperados;
        std::vector<std::pair<int32_t, int32_t>> chamadasEsperadas;
        for (int64_t parte = 1; parte <= caso.Partes; ++parte) {
            esperados.push_back(fs::path(NomeParteUpload(radical + ".qvx", parte)).string());
            chamadasEsperadas.emplace_back(static_cast<int32_t>(parte), static_cast<int32_t>(caso.Partes));
        }
        EXPECT_EQ(Enviados("/partial"), esperados);
        const auto pedidos = nuvem.Requisicoes("/partial");
        ASSERT_EQ(pedidos.size(), static_cast<size_t>(caso.Partes));
        EXPECT_EQ(pedidos.back().BytesArquivo, static_cast<uint64_t>(caso.Ultima));
        EXPECT_EQ(pedidos.front().Alvo, "/api/upload/" + CnpjNuvem + "/partial") << "no proxy";
        EXPECT_EQ(pedidos.front().Cabecalho("Authorization"), "");
        EXPECT_EQ(chamadas, chamadasEsperadas);
        EXPECT_TRUE(partesNaPasta.empty()) << "a part is written only when it is sent, and removed once it is kept";
        EXPECT_TRUE(Partes().empty());

        const auto juncoes = nuvem.Requisicoes("/api/upload/joint");
        ASSERT_EQ(juncoes.size(), 1u);
        const auto juncao = JsonFalso::parse(juncoes[0].Corpo);
        EXPECT_EQ(juncao.value("nomeArquivo", ""), radical);
        EXPECT_EQ(juncao.value("md5", ""), TFilesUtil::get().CalculaMD5(trabalho / (radical + ".qvx")));
        EXPECT_TRUE(NaNuvem(radical) == Conteudo(radical + ".qvx")) << "the joined archive is the archive";
        EXPECT_TRUE(nuvem.Requisicoes("/api/excluiArquivo").empty());

        EXPECT_EQ(relogio->Pausas(), Repete({3000, 1000}, static_cast<int>(caso.Partes)) + std::vector<long long>{300000});
        const auto guardada = TExecucaoBackupDAO(&banco.Conexao()).RetornaLista(" ID = " + std::to_string(execucao->ID));
        ASSERT_TRUE(guardada);
        EXPECT_EQ((*guardada)[0]->Upload_Parcial_Part, caso.Partes);
        EXPECT_EQ((*guardada)[0]->Upload_Parcial_Total, caso.Partes);
        EXPECT_EQ(execucao->Observacao, "");
        // The progress before each part reached the cloud's log too.
        std::vector<std::string> progresso, progressoEsperado;
        for (const auto& registro : nuvem.Logs()) {
            const std::string texto = registro.at("log").value("observacao", "");
            if (texto.rfind("Realizando upload parcial", 0) == 0) progresso.push_back(texto);
        }
        for (int64_t parte = 1; parte <= caso.Partes; ++parte)
            progressoEsperado.push_back("Realizando upload parcial: " + std::to_string(parte) + "/" +
                                        std::to_string(caso.Partes));
        EXPECT_EQ(std::vector<std::string>(progresso.end() - std::min(progresso.size(), progressoEsperado.size()),
                                           progresso.end()),
                  progressoEsperado);
    }
    EXPECT_EQ(Atividades(), std::vector<std::string>(
                                {"Início: Iniciado transferência para QVX Cloud",
                                 "Conclusão: Transferência para QVX Cloud concluída.",
                                 "Início: Iniciado transferência para QVX Cloud",
                                 "Conclusão: Transferência para QVX Cloud concluída.",
                                 "Início: Iniciado transferência para QVX Cloud",
                                 "Conclusão: Transferência para QVX Cloud concluída."}));
}

// Whatever someone left at a part's name (a FIFO, on which writing the part
// would wait for ever; a link, through which the part would overwrite a
// file elsewhere) goes before the part is written: the parts are sent, the
// file a link points to stays as it is.
TEST_F(TransferenciaBOTest, WhateverStandsAtAPartsNameGoesFirst) {
    const teste::PastaTemporaria fora;
    const std::string foraArquivo = fora / "fora.txt";
    const std::string foraFifo = fora / "fora.fifo";
    teste::EscreveArquivo(foraArquivo, "intocado");
    ASSERT_EQ(::mkfifo(foraFifo.c_str(), 0600), 0);
    auto execucao = Arquivo("ocupado.qvx", 3 * MiB);
    const std::string parte1 = trabalho / NomeParteUpload("ocupado.qvx", 1);
    const std::string parte2 = trabalho / NomeParteUpload("ocupado.qvx", 2);
    const std::string parte3 = trabalho / NomeParteUpload("ocupado.qvx", 3);
    ASSERT_EQ(::mkfifo(parte1.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(foraArquivo.c_str(), parte2.c_str()), 0);
    ASSERT_EQ(::symlink(foraFifo.c_str(), parte3.c_str()), 0);

    // Lets go whatever would wait on a FIFO, so that a failure shows as one.
    std::atomic<bool> feito{false};
    std::thread vigia([&] {
        const auto inicio = std::chrono::steady_clock::now();
        while (!feito) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::chrono::steady_clock::now() - inicio < std::chrono::seconds(10)) continue;
            for (const std::string& fifo : {parte1, foraFifo}) teste::EsvaziaFifo(fifo);
        }
    });
    bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});
    feito = true;
    vigia.join();

    EXPECT_EQ(bo.UltimoErro(), "");
    EXPECT_TRUE(NaNuvem("ocupado") == Conteudo("ocupado.qvx")) << "the joined archive is the archive";
    EXPECT_TRUE(teste::LeArquivo(foraArquivo) == "intocado") << "a part was written through the link";
    EXPECT_TRUE(fs::is_fifo(foraFifo));
    EXPECT_TRUE(Partes().empty());
}

// The archive is taken only as the service's own regular file of one name:
// a link at its name (to a file only the service may read), another
// user's file or a file of two names ends the upload with the reason, and
// nothing of it reaches the cloud.
TEST_F(TransferenciaBOTest, AnArchiveThatIsALinkOrNotTheServicesOwnIsNeverSent) {
    const teste::PastaTemporaria fora;
    const std::string segredo = fora / "segredo";
    teste::EscreveArquivo(segredo, "só o serviço lê isto");
    ::chmod(segredo.c_str(), 0600);
    struct Caso {
        std::string Nome;
        std::function<void(const std::string&)> Prepara;
        std::string Motivo;
    };
    const std::vector<Caso> casos = {
        {"link", [&](const std::string& p) { fs::remove(p); fs::create_symlink(segredo, p); },
         "há um link simbólico nesse nome."},
        {"de outro usuário", [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0); },
         "pertence ao usuário 65534, não ao esperado."},
        {"dois nomes", [&](const std::string& p) { fs::create_hard_link(p, fora / "outro-nome"); },
         "tem 2 nomes; um arquivo de trabalho tem um só."},
    };
    int n = 0;
    for (const bool emPartes : {false, true}) {
        for (const Caso& caso : casos) {
            SCOPED_TRACE(caso.Nome + (emPartes ? " (em partes)" : ""));
            const std::string nome = "R" + std::to_string(++n) + ".qvx";
            auto execucao = Arquivo(nome, 3 * MiB);
            caso.Prepara(trabalho / nome);
            nuvem.LimpaRequisicoes();
            if (emPartes)
                bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});
            else
                bo.TransfereArquivoHTTP(plano, execucao.get(), {});
            EXPECT_EQ(bo.UltimoErro(), "Arquivo de backup " + (trabalho / nome) +
                                           " recusado na pasta temporária: " + caso.Motivo);
            EXPECT_TRUE(Uploads().empty() && Enviados("/partial").empty());
            EXPECT_EQ(bo.MD5Enviado(), "");
            fs::remove(fora / "outro-nome");
        }
    }
    EXPECT_EQ(teste::LeArquivo(segredo), "só o serviço lê isto");
}

// Links planted again and again at the archive's and the parts' names
// while the upload runs: every byte the cloud receives is the archive's,
// the MD5 asked for is the archive's, and the file the links name is never
// written nor sent. The whole archive goes through the descriptor opened
// before its name was swapped; an upload in parts may instead fail its
// attempt when a link keeps taking a part's name.
TEST_F(TransferenciaBOTest, LinksPlantedWhileTheUploadRunsNeverRedirectItsBytes) {
    const teste::PastaTemporaria fora;
    const std::string segredo = fora / "segredo";
    teste::EscreveArquivo(segredo, "só o serviço lê isto");
    ::chmod(segredo.c_str(), 0600);
    for (const bool emPartes : {false, true}) {
        SCOPED_TRACE(emPartes ? "em partes" : "inteiro");
        const std::string nome = emPartes ? "L2.qvx" : "L1.qvx";
        auto execucao = Arquivo(nome, 3 * MiB);
        const std::string original = Conteudo(nome);
        const std::string md5 = TFilesUtil::get().CalculaMD5(trabalho / nome);
        std::vector<std::string> nomes = {NomeParteUpload(trabalho / nome, 1), NomeParteUpload(trabalho / nome, 2),
                                          NomeParteUpload(trabalho / nome, 3)};
        // Once the upload opened the archive, its name is swapped too.
        std::unique_ptr<teste::TPlantadorDeLinks> naArquivo;
        nuvem.LimpaRequisicoes();
        {
            teste::TPlantadorDeLinks plantador(nomes, segredo);
            ASSERT_TRUE(plantador.AguardaPlantados(3));
            const auto aoEnviar = [&](int32_t, int32_t) {
                if (!naArquivo) naArquivo = std::make_unique<teste::TPlantadorDeLinks>(
                                    std::vector<std::string>{trabalho / nome}, segredo);
            };
            if (emPartes) {
                bo.TransfereArquivoHTTPPartial(plano, execucao.get(), aoEnviar, {});
            } else {
                bo.TransfereArquivoHTTP(plano, execucao.get(), [&](TObject*, TModoTrabalhoHttp, int64_t) {
                    aoEnviar(0, 0);
                });
            }
            naArquivo.reset();
        }
        if (emPartes && !bo.UltimoErro().empty()) {
            // A link renamed over a part's name between the removal of what
            // stood there and the part's exclusive creation keeps that part
            // from being written: the attempt fails (a later one writes the
            // parts again), and still nothing went through the link.
            EXPECT_NE(bo.UltimoErro().find("Não foi possível gravar a parte"), std::string::npos) << bo.UltimoErro();
        } else {
            EXPECT_EQ(bo.UltimoErro(), "");
            EXPECT_EQ(bo.MD5Enviado(), md5);
            EXPECT_TRUE(NaNuvem(emPartes ? "L2" : nome) == original) << "the cloud holds what was sent";
        }
        for (const auto& pedido : nuvem.Requisicoes())
            EXPECT_EQ(pedido.Corpo.find("só o serviço lê isto"), std::string::npos) << pedido.Caminho;
        EXPECT_EQ(teste::LeArquivo(segredo), "só o serviço lê isto");
    }
}

// A part that goes from the work folder while it is sent (removed by hand,
// or by a program that clears folders) is written again from the archive
// for the next attempt, not looked for where it was.
TEST_F(TransferenciaBOTest, APartThatGoesWhileItIsSentIsWrittenAgain) {
    auto execucao = Arquivo("sumiu.qvx", 5 * MiB / 2);
    const std::string parte1 = trabalho / NomeParteUpload("sumiu.qvx", 1);
    FalhaInjetada falha = Responde(500);
    falha.Atraso = std::chrono::milliseconds(300);
    nuvem.InjetaFalha("/api/upload/partial", falha);
    std::thread apaga([&] {
        const auto inicio = std::chrono::steady_clock::now();
        while (!fs::exists(parte1) && std::chrono::steady_clock::now() - inicio < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fs::remove(parte1);
    });
    bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});
    apaga.join();

    EXPECT_EQ(bo.UltimoErro(), "");
    EXPECT_TRUE(NaNuvem("sumiu") == Conteudo("sumiu.qvx")) << "the joined archive is the archive";
    EXPECT_TRUE(Partes().empty());
}

TEST_F(TransferenciaBOTest, AnInterruptedUploadGoesOnFromTheFirstPartTheCloudLacks) {
    struct Caso {
        const char* Nome;
        int32_t Parte, Total;             // the run's stored progress
        std::vector<int> NaNuvem;         // parts the cloud holds as they are
        std::vector<int> Diferentes;      // parts the cloud holds with other bytes
        int Primeira;                     // the first part sent
    };
    const std::vector<Caso> casos = {
        {"parts 1 and 2 kept: from part 3", 3, 5, {1, 2}, {}, 3},
        {"part 2 kept with other bytes: from part 2", 3, 5, {1}, {2}, 2},
        {"part 1 missing: from the start", 3, 5, {2}, {}, 1},
        {"a stored total that is not this archive's: from the start", 3, 4, {1, 2}, {}, 1},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const std::string radical = "R" + std::to_string(++n);
        auto execucao = Arquivo(radical + ".qvx", 5 * MiB);
        const std::string conteudo = Conteudo(radical + ".qvx");
        for (int parte : caso.NaNuvem)
            nuvem.AdicionaArquivo(CnpjNuvem, NomeParteUpload(radical + ".qvx", parte),
                                  conteudo.substr(static_cast<size_t>((parte - 1) * MiB), MiB));
        for (int parte : caso.Diferentes)
            nuvem.AdicionaArquivo(CnpjNuvem, NomeParteUpload(radical + ".qvx", parte), std::string(MiB, 'x'));
        execucao->Upload_Parcial_Part = caso.Parte;
        execucao->Upload_Parcial_Total = caso.Total;
        nuvem.LimpaRequisicoes();
        std::vector<std::pair<int32_t, int32_t>> chamadas;
        bo.TransfereArquivoHTTPPartial(plano, execucao.get(),
                                       [&](int32_t pParte, int32_t pTotal) { chamadas.emplace_back(pParte, pTotal); },
                                       {});

        EXPECT_EQ(bo.UltimoErro(), "");
        std::vector<std::string> esperados;
        for (int parte = caso.Primeira; parte <= 5; ++parte) esperados.push_back(NomeParteUpload(radical + ".qvx", parte));
        EXPECT_EQ(Enviados("/partial"), esperados);
        ASSERT_FALSE(chamadas.empty());
        EXPECT_EQ(chamadas.front(), std::make_pair(caso.Primeira, 5));
        EXPECT_TRUE(NaNuvem(radical) == conteudo);
        EXPECT_TRUE(Partes().empty()) << "parts written for the check are removed too";
    }
}

// ---- Parts the cloud did not keep, and the merge ------------------------------

TEST_F(TransferenciaBOTest, APartAcceptedButNotKeptIsSentAgain) {
    struct Caso {
        const char* Nome;
        int Descartadas;
        std::string Erro;
        size_t Envios;
        std::vector<long long> Pausas;
    };
    const std::vector<Caso> casos = {
        {"once: part 1 again, then the rest", 1, "", 4, Repete({3000, 1000}, 4) + std::vector<long long>{300000}},
        {"four times: the fourth counted failure ends the upload",
         4,
         "Arquivo temporário D2.001 não localizado no servidor.",
         4,
         Repete({3000, 1000}, 4) + std::vector<long long>{3000}},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        auto execucao = Arquivo("D" + std::to_string(++n) + ".qvx", 5 * MiB / 2);
        nuvem.LimpaRequisicoes();
        relogio->Limpa();
        nuvem.DescartaPartes(caso.Descartadas);
        bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});

        EXPECT_EQ(bo.UltimoErro(), caso.Erro);
        const auto enviados = Enviados("/partial");
        ASSERT_EQ(enviados.size(), caso.Envios);
        EXPECT_EQ(enviados[0], enviados[1]) << "the same part again";
        EXPECT_EQ(relogio->Pausas(), caso.Pausas);
        EXPECT_EQ(nuvem.Requisicoes("/api/upload/joint").size(), caso.Erro.empty() ? 1u : 0u);
        EXPECT_TRUE(Partes().empty());
    }
    const auto atividades = Atividades();
    EXPECT_EQ(atividades.back(), "Erro: Arquivo temporário D2.001 não localizado no servidor.");
}

// Whether the cloud holds a part (after its POST, or sent by an interrupted
// upload) or the joined archive is known only from its answer: a check that
// fails on the way or at the cloud, or gets no reply, is asked again after a
// pause (the merge wait's own for the joined archive), and nothing the cloud
// may hold is sent again; a check that stays unanswered ends the upload.
TEST_F(TransferenciaBOTest, AnExistenceCheckWithoutAnAnswerIsAskedAgainBeforeAnythingIsSentAgain) {
    struct Caso {
        const char* Nome;
        bool Interrompido;               // stored progress: part 3 of 3, parts 1 and 2 at the cloud
        FalhaInjetada Falha;             // of /api/arquivoExiste
        std::vector<int> Enviadas;       // the parts sent
        std::string Erro;                // the beginning of UltimoErro
        size_t PausasConsulta, PausasMerge;
    };
    const std::string semVerificacao = "Não foi possível verificar se o QVX Cloud já tem o arquivo ";
    const std::vector<Caso> casos = {
        {"a part's check after its POST answered 500 once", false, Responde(500), {1, 2, 3}, "", 1, 1},
        {"a part's check after its POST dropped once", false, teste::DerrubaConexao(), {1, 2, 3}, "", 1, 1},
        {"a part's check after its POST without a reply once", false, Responde(404), {1, 2, 3}, "", 1, 1},
        {"an interrupted upload's check of part 1 answered 500 once", true, Responde(500), {3}, "", 1, 1},
        {"the joined archive's check answered 500 once: the merge wait goes on", false,
         teste::Apos(Responde(500), 3), {1, 2, 3}, "", 0, 2},
        {"a part's check that never answers: the upload ends", false, Vezes(Responde(500), -1), {1},
         semVerificacao + "K6.001; nada foi enviado novamente. Motivo: ", 2, 0},
        {"an interrupted upload's check that never answers: nothing sent", true, Vezes(Responde(500), -1), {},
         semVerificacao + "K7.001; nada foi enviado novamente. Motivo: ", 2, 0},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const std::string radical = "K" + std::to_string(++n);
        auto execucao = Arquivo(radical + ".qvx", 5 * MiB / 2);
        if (caso.Interrompido) {
            const std::string conteudo = Conteudo(radical + ".qvx");
            for (int parte : {1, 2})
                nuvem.AdicionaArquivo(CnpjNuvem, NomeParteUpload(radical + ".qvx", parte),
                                      conteudo.substr(static_cast<size_t>((parte - 1) * MiB), MiB));
            execucao->Upload_Parcial_Part = 3;
            execucao->Upload_Parcial_Total = 3;
        }
        nuvem.LimpaRequisicoes();
        nuvem.LimpaFalhas();
        relogio->Limpa();
        nuvem.InjetaFalha("/api/arquivoExiste", caso.Falha);
        bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});

        EXPECT_TRUE(bo.UltimoErro().starts_with(caso.Erro) && (caso.Erro.empty() == bo.UltimoErro().empty()))
            << bo.UltimoErro();
        std::vector<std::string> enviadas;
        for (int parte : caso.Enviadas) enviadas.push_back(NomeParteUpload(radical + ".qvx", parte));
        EXPECT_EQ(Enviados("/partial"), enviadas);
        EXPECT_TRUE(nuvem.Requisicoes("/api/excluiArquivo").empty()) << "nothing the cloud may hold is removed";
        const auto pausas = relogio->Pausas();
        EXPECT_EQ(static_cast<size_t>(std::count(pausas.begin(), pausas.end(), 30000)), caso.PausasConsulta);
        EXPECT_EQ(PausasMerge().size(), caso.PausasMerge);
        EXPECT_EQ(NaNuvem(radical) == Conteudo(radical + ".qvx"), caso.Erro.empty());
        EXPECT_TRUE(Partes().empty());
    }
}

TEST_F(TransferenciaBOTest, TheMergeWaitChecksEveryFiveMinutesForAnHourAndNeverPrunes) {
    struct Caso {
        const char* Nome;
        int Merges;           // "MERGE." answers before the archive is confirmed; -1: forever
        size_t Verificacoes;  // checks of the whole archive
        std::string Atividade;  // the last activity row: concluded only when the merge was confirmed
    };
    const std::vector<Caso> casos = {
        {"merging for three checks: the fourth confirms", 3, 4, "Conclusão: Transferência para QVX Cloud concluída."},
        {"still merging after an hour: the wait ends without an error of its own", -1, 12,
         "Erro: Unificação do arquivo M2.qvx ainda em processo no servidor após uma hora de espera."},
    };
    CopiasAntigas(6);
    const auto antes = NomesNaNuvem();
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        auto execucao = Arquivo("M" + std::to_string(++n) + ".qvx", MiB);
        nuvem.LimpaRequisicoes();
        relogio->Limpa();
        nuvem.DefineRespostasMerge(caso.Merges);
        bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});

        EXPECT_EQ(bo.UltimoErro(), "");
        EXPECT_EQ(PausasMerge(), std::vector<long long>(caso.Verificacoes, 300000));
        size_t verificacoes = 0;
        for (const auto& pedido : nuvem.Requisicoes("/api/arquivoExiste"))
            if (JsonFalso::parse(pedido.Corpo).value("nomeArquivo", "") == execucao->NomeArquivo) ++verificacoes;
        EXPECT_EQ(verificacoes, caso.Verificacoes);
        EXPECT_TRUE(nuvem.Requisicoes("/api/excluiArquivo").empty());
        EXPECT_EQ(Atividades().back(), caso.Atividade);
    }
    // What the caller does next: the archive that is still merging is not
    // confirmed, so the old copies stay.
    nuvem.DefineRespostasMerge(0);
    auto execucao = std::make_unique<TExecucaoBackup>();
    execucao->ID_Backup = plano;
    execucao->NomeArquivo = "M2.qvx";
    EXPECT_FALSE(nuvemBO.ConfirmaBackup(execucao.get(), ""));
    EXPECT_FALSE(nuvemBO.ControlaNumeroBkpsServidor(execucao.get()));
    EXPECT_EQ(NomesNaNuvem(), antes);
}

TEST_F(TransferenciaBOTest, ARefusedJoinEndsTheUploadAndDeletesNothing) {
    CopiasAntigas(6);
    const auto antes = NomesNaNuvem();
    nuvem.InjetaFalha("/api/upload/joint", Recusa({"Partes incompletas."}));
    auto execucao = Arquivo("J.qvx", 5 * MiB / 2);
    bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});

    // Not an error of the upload's own: the confirmation of the whole
    // archive decides, and it fails.
    EXPECT_EQ(bo.UltimoErro(), "");
    EXPECT_EQ(nuvem.Requisicoes("/api/upload/joint").size(), 1u);
    EXPECT_TRUE(PausasMerge().empty()) << "no merge to wait for";
    // Logged as what it is, not as a transfer concluded.
    const auto atividades = Atividades();
    EXPECT_EQ(atividades.back(), "Erro: Unificação do arquivo J.qvx não aceita pelo servidor: \rPartes incompletas.");
    EXPECT_EQ(std::count(atividades.begin(), atividades.end(), "Conclusão: Transferência para QVX Cloud concluída."), 0);
    EXPECT_FALSE(nuvemBO.ConfirmaBackup(execucao.get(), ""));
    EXPECT_FALSE(nuvemBO.ControlaNumeroBkpsServidor(execucao.get()));
    EXPECT_TRUE(nuvem.Requisicoes("/api/excluiArquivo").empty());
    EXPECT_EQ(NomesNaNuvem(), antes);
}

// ---- Failures of the transfer --------------------------------------------------

TEST_F(TransferenciaBOTest, ServerErrorsAndResetsEndAfterFourAttemptsWithTheirTexts) {
    struct Caso {
        const char* Nome;
        bool EmPartes;
        std::string Rota;
        FalhaInjetada Falha;
        std::string Erro;
    };
    const FalhaInjetada erro500 = Vezes(Responde(500, R"({"error":"disco cheio"})"), -1);
    const FalhaInjetada reinicio = Vezes(teste::ReiniciaNoEnvio(64 * 1024), -1);
    const std::vector<Caso> casos = {
        {"whole, always 500", false, "/api/upload", erro500,
         "Falha ao realizar upload: HTTP/1.1 500 Internal Server Error"},
        {"in parts, always 500", true, "/api/upload/partial", erro500,
         R"(Falha ao realizar upload: 500 - HTTP/1.1 500 Internal Server Error. {"error":"disco cheio"})"},
        {"whole, reset mid-body", false, "/api/upload", reinicio, TextoReinicio},
        {"in parts, reset mid-body", true, "/api/upload/partial", reinicio, TextoReinicio},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const std::string nome = "F" + std::to_string(++n) + ".qvx";
        auto execucao = Arquivo(nome, 2 * MiB);
        nuvem.LimpaRequisicoes();
        nuvem.LimpaFalhas();
        relogio->Limpa();
        nuvem.InjetaFalha(caso.Rota, caso.Falha);
        if (caso.EmPartes)
            bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});
        else
            bo.TransfereArquivoHTTP(plano, execucao.get(), {});

        EXPECT_EQ(bo.UltimoErro(), caso.Erro);
        const std::string enviado = caso.EmPartes ? NomeParteUpload(nome, 1) : nome;
        EXPECT_EQ(caso.EmPartes ? Enviados("/partial") : Uploads(), std::vector<std::string>(4, enviado));
        const auto guardados = nuvem.Arquivos(CnpjNuvem);
        EXPECT_EQ(std::count(guardados.begin(), guardados.end(), enviado), 0) << "nothing kept";
        // Each failed POST: one removal, which the cloud answers with "not
        // found" (it kept nothing), so nothing is asked again 30 s later.
        std::vector<std::string> excluidos;
        for (const auto& pedido : nuvem.Requisicoes("/api/excluiArquivo"))
            excluidos.push_back(JsonFalso::parse(pedido.Corpo).value("nomeArquivo", ""));
        EXPECT_EQ(excluidos, std::vector<std::string>(4, enviado));
        const auto esperadas = caso.EmPartes ? Repete({3000}, 5) : std::vector<long long>{};
        EXPECT_EQ(relogio->Pausas(), esperadas);
        EXPECT_EQ(Atividades().back(), "Erro: " + caso.Erro);
        EXPECT_TRUE(Partes().empty());
    }
}

// The removal of a failed upload ends when the file is gone: deleted, or
// answered "not found" (an upload reset mid-body leaves nothing at the
// cloud). Only a removal the cloud refuses otherwise is tried again, 30 s
// apart.
TEST_F(TransferenciaBOTest, AFailedUploadIsRemovedUntilTheCloudNoLongerHoldsIt) {
    struct Caso {
        const char* Nome;
        FalhaInjetada Envio;
        bool ArquivoGuardado;                    // the cloud kept what arrived
        std::optional<FalhaInjetada> Exclusao;   // how the cloud answers the removal
        size_t Exclusoes;
        std::vector<long long> Pausas;
    };
    const std::vector<Caso> casos = {
        {"reset mid-body, nothing kept: not found is removed", teste::ReiniciaNoEnvio(64 * 1024), false,
         std::nullopt, 1, {}},
        {"a 500, nothing kept: not found is removed", Responde(500), false, std::nullopt, 1, {}},
        {"not found in the server's own words", Responde(500), false,
         Recusa({"Arquivo não encontrado no servidor."}), 1, {}},
        {"a 500, the file kept: deleted at once", Responde(500), true, std::nullopt, 1, {}},
        {"a removal refused for another reason: five tries, 30 s apart", Responde(500), false,
         Vezes(Recusa({"Sem permissão para excluir."}), -1), 5, {30000, 30000, 30000, 30000}},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const std::string nome = "R" + std::to_string(++n) + ".qvx";
        auto execucao = Arquivo(nome, MiB);
        nuvem.LimpaRequisicoes();
        nuvem.LimpaFalhas();
        relogio->Limpa();
        if (caso.ArquivoGuardado) nuvem.AdicionaArquivo(CnpjNuvem, nome, "parte do que chegou");
        nuvem.InjetaFalha("/api/upload", caso.Envio);
        if (caso.Exclusao) nuvem.InjetaFalha("/api/excluiArquivo", *caso.Exclusao);
        bo.TransfereArquivoHTTP(plano, execucao.get(), {});

        EXPECT_EQ(bo.UltimoErro(), "") << "the second POST went through";
        EXPECT_EQ(Uploads(), std::vector<std::string>(2, nome));
        EXPECT_EQ(Pedidos("/api/excluiArquivo"), caso.Exclusoes);
        EXPECT_EQ(relogio->Pausas(), caso.Pausas + std::vector<long long>{1000});
        EXPECT_TRUE(NaNuvem(nome) == Conteudo(nome));
    }
}

TEST_F(TransferenciaBOTest, AFailureThatPassesIsRetriedAndLogged) {
    teste::CapturaLog captura;
    nuvem.InjetaFalha("/api/upload/partial", teste::ReiniciaNoEnvio(64 * 1024));
    auto execucao = Arquivo("T.qvx", 5 * MiB / 2);
    bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});

    EXPECT_EQ(bo.UltimoErro(), "");
    EXPECT_EQ(Enviados("/partial"), std::vector<std::string>({"T.001", "T.001", "T.002", "T.003"}));
    EXPECT_TRUE(NaNuvem("T") == Conteudo("T.qvx"));
    const auto linhas = captura.Linhas("TTransferenciaBO");
    EXPECT_TRUE(std::count(linhas.begin(), linhas.end(), teste::LinhaLog{"ERRO", "TTransferenciaBO", TextoReinicio}))
        << captura.Texto();
}

// ---- Space ---------------------------------------------------------------------

TEST_F(TransferenciaBOTest, SpaceIsCheckedAndFreedThroughTheCloudRules) {
    const std::string semEspaco =
        "Sem espaço diponível no QVX Cloud para o backup Banco da Padaria. Tamanho necessário: 2.00 MB";
    struct Caso {
        const char* Nome;
        bool EmPartes;
        bool TodasAsCopias;
        std::vector<std::pair<std::string, double>> Copias;  // name, MB
        double AdicionalMB;
        bool SemPlano;
        std::vector<std::string> Excluidos;
        std::string Erro;  // "" : uploaded
        bool SemTamanho = false;  // a run taken up after a restart: its size is not in memory
    };
    const std::vector<Caso> casos = {
        {"whole, a plan that keeps 5: nothing deleted", false, false, {{"a.qvx", 40}, {"b.qvx", 40}}, 19, false, {},
         semEspaco},
        {"whole, a plan that keeps all: the oldest goes", false, true, {{"a.qvx", 40}, {"b.qvx", 40}}, 19, false,
         {"a.qvx"}, ""},
        {"in parts, a plan that keeps 5: the oldest goes", true, false, {{"a.qvx", 40}, {"b.qvx", 40}}, 19, false,
         {"a.qvx"}, ""},
        {"in parts, one copy only: three passes, then the no-space text", true, false, {{"a.qvx", 40}}, 59.5, false,
         {}, semEspaco},
        {"whole, no plan at the cloud", false, false, {}, 0, true, {}, "Cliente sem plano vinculado."},
        {"in parts, no plan at the cloud", true, false, {}, 0, true, {}, "Cliente sem plano vinculado."},
        {"a run without its size: the archive's size is asked for", false, false, {{"a.qvx", 40}, {"b.qvx", 40}},
         19, false, {}, semEspaco, true},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // A company of its own per case, so the stored copies are the case's.
        const std::string cnpj = "1111111100019" + std::to_string(++n);
        const int32_t idEmpresa = EmpresaNaNuvem(cnpj, "conta" + std::to_string(n), "senha" + std::to_string(n),
                                                 caso.SemPlano ? 0 : 100);
        const int32_t idPlano = dados.Plano("/erp/e" + std::to_string(n) + ".fdb", [&](TPlanoBackup& p) {
            p.EmpresaID = idEmpresa;
            p.Descricao = "Banco da Padaria";
            p.QtdBackupsAntigos = caso.TodasAsCopias ? TQuantidadeBackups::qbTodos : TQuantidadeBackups::qb5;
        });
        for (size_t i = 0; i < caso.Copias.size(); ++i)
            BackupNaNuvem(cnpj, "outro", caso.Copias[i].first, "2026-0" + std::to_string(i + 1) + "-01 08:00:00",
                          caso.Copias[i].second * 1024);
        nuvem.DefineEspacoAdicional(cnpj, caso.AdicionalMB);
        const auto antes = NomesNaNuvem(cnpj);
        auto execucao = Arquivo("E" + std::to_string(n) + ".qvx", 2 * MiB, idPlano);
        if (caso.SemTamanho) execucao->TamanhoArquivoEmBytes = 0;
        nuvem.LimpaRequisicoes();
        relogio->Limpa();
        if (caso.EmPartes)
            bo.TransfereArquivoHTTPPartial(idPlano, execucao.get(), {}, {});
        else
            bo.TransfereArquivoHTTP(idPlano, execucao.get(), {});

        EXPECT_EQ(bo.UltimoErro(), caso.Erro);
        const auto depois = NomesNaNuvem(cnpj);
        std::vector<std::string> excluidos;
        for (const auto& nome : antes)
            if (std::find(depois.begin(), depois.end(), nome) == depois.end()) excluidos.push_back(nome);
        EXPECT_EQ(excluidos, caso.Excluidos);
        const bool enviado = !nuvem.Requisicoes("/api/upload/" + cnpj).empty() ||
                             !nuvem.Requisicoes("/api/upload/" + cnpj + "/partial").empty();
        EXPECT_EQ(enviado, caso.Erro.empty());
        if (caso.SemPlano) {
            EXPECT_EQ(relogio->Pausas(), std::vector<long long>({1000, 1000, 1000}));
        }
    }
}

TEST_F(TransferenciaBOTest, AStatusThatStaysUnreadableEndsTheUpload) {
    nuvem.InjetaFalha("/api/consultarStatus", Vezes(Responde(404), -1));
    for (bool emPartes : {false, true}) {
        SCOPED_TRACE(emPartes ? "in parts" : "whole");
        auto execucao = Arquivo(emPartes ? "S2.qvx" : "S1.qvx", MiB);
        nuvem.LimpaRequisicoes();
        if (emPartes)
            bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});
        else
            bo.TransfereArquivoHTTP(plano, execucao.get(), {});
        EXPECT_EQ(bo.UltimoErro(), std::string(emPartes ? "Falha na transferencia de arquivo: " : "") +
                                       "Tempo de espera esgotado, não foi possível consultar a API. Sem resposta do "
                                       "servidor ao tentar consultar status.");
        EXPECT_TRUE(Uploads().empty() && Enviados("/partial").empty());
    }
}

// ---- The slow-upload notice ----------------------------------------------------

TEST_F(TransferenciaBOTest, AnUploadSlowerThanTheSettingSendsTheNotice) {
    const auto smtp = LigaAvisos();
    Define("TEMPOUPQVX", "5");
    const std::string aviso = "O tempo de upload para o QVXCloud está superior a 5 minutos. Isto pode indicar um "
                              "tamanho maior de arquivo, ou diminuição na velocidade da internet.";
    struct Caso {
        const char* Nome;
        bool Alerta;
        int Minutos;  // the POST's length
        bool Aviso;
    };
    const std::vector<Caso> casos = {
        {"six minutes: the notice", true, 6, true},
        {"five minutes is not more than five", true, 5, false},
        {"the notice turned off", false, 60, false},
    };
    size_t enviados = 0;
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Define("ALERTATEMPOUPQVX", caso.Alerta ? "1" : "0");
        auto execucao = Arquivo("L" + std::to_string(++n) + ".qvx", MiB);
        bool primeiro = true;
        bo.TransfereArquivoHTTP(plano, execucao.get(), [&](TObject* pSender, TModoTrabalhoHttp pModo, int64_t) {
            EXPECT_EQ(pSender, &bo);
            EXPECT_EQ(pModo, TModoTrabalhoHttp::Escrita);
            if (primeiro) relogio->Dorme(std::chrono::minutes(caso.Minutos));
            primeiro = false;
        });
        EXPECT_EQ(bo.UltimoErro(), "");
        if (caso.Aviso) ++enviados;
        const auto corpos = CorposRecebidos(*smtp);
        EXPECT_EQ(corpos.size(), enviados);
        if (caso.Aviso) {
            EXPECT_NE(corpos.back().find(aviso), std::string::npos);
        }
    }
}

// The notice times the sending: the merge wait of an upload in parts is the
// cloud's work, not the line's, and a normal large archive waits at least
// five minutes for it.
TEST_F(TransferenciaBOTest, TheMergeWaitIsNotTimedAsSending) {
    const auto smtp = LigaAvisos();
    Define("TEMPOUPQVX", "5");
    Define("ALERTATEMPOUPQVX", "1");
    nuvem.DefineRespostasMerge(3);
    auto execucao = Arquivo("W.qvx", 5 * MiB / 2);
    bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});

    EXPECT_EQ(bo.UltimoErro(), "");
    EXPECT_EQ(PausasMerge(), std::vector<long long>(4, 300000)) << "twenty minutes of merge wait";
    EXPECT_TRUE(smtp->Mensagens().empty());
    EXPECT_EQ(Atividades().back(), "Conclusão: Transferência para QVX Cloud concluída.");
}

// ---- Proxy and secrets ---------------------------------------------------------

TEST_F(TransferenciaBOTest, UploadsGoThroughTheProxyAndNoPasswordReachesTheLog) {
    const std::string senhaProxy = "Pr0xy-S3nha!";
    // The proxy settings live in the one PARALOGIN row of the database.
    banco.Executa("UPDATE PARALOGIN SET UTILIZAPROXY = 'S', PROXY = '127.0.0.1', PORTAPROXY = " +
                  std::to_string(nuvem.Porta()) + ", AUTENTICACAOPROXY = 'S', USUARIOPROXY = 'usuario-proxy', "
                  "SENHAPROXY = '" + TCriptografia::get().encriptaString(senhaProxy, 30) + "'");
    TSessaoBkp::get().RecarregaDados();
    teste::CapturaLog captura;
    nuvem.InjetaFalha("/api/upload", Vezes(Responde(500), 1));
    for (bool emPartes : {false, true}) {
        auto execucao = Arquivo(emPartes ? "X2.qvx" : "X1.qvx", MiB);
        if (emPartes)
            bo.TransfereArquivoHTTPPartial(plano, execucao.get(), {}, {});
        else
            bo.TransfereArquivoHTTP(plano, execucao.get(), {});
        EXPECT_EQ(bo.UltimoErro(), "");
    }
    const auto pedidos = nuvem.Requisicoes();
    size_t pelaProxy = 0;
    for (const auto& pedido : pedidos)
        if (pedido.Caminho.find("/api/upload/" + CnpjNuvem) != std::string::npos) {
            EXPECT_EQ(pedido.Alvo.rfind("http://", 0), 0u) << "absolute form: sent to the proxy";
            EXPECT_NE(pedido.Cabecalho("Proxy-Authorization"), "");
            ++pelaProxy;
        }
    EXPECT_EQ(pelaProxy, 3u);
    const std::string log = captura.Texto();
    for (const std::string& segredo : {senhaProxy, teste::SenhaNuvem, teste::SenhaArquivo, teste::SenhaUpload})
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
}

// ---- Stop ----------------------------------------------------------------------

TEST_F(TransferenciaBOTest, TheStopEndsAnUploadWhereItStands) {
    teste::CapturaLog captura;
    // Whole: the stop comes while the body is being sent.
    auto inteiro = Arquivo("C1.qvx", 16 * MiB);
    bo.TransfereArquivoHTTP(plano, inteiro.get(), [&](TObject*, TModoTrabalhoHttp, int64_t pEnviados) {
        if (pEnviados > 0) parada.Para();
    });
    EXPECT_EQ(bo.UltimoErro(), TextoParada);
    EXPECT_LE(Uploads().size(), 1u);
    EXPECT_EQ(NaNuvem("C1.qvx"), "") << "nothing kept";
    EXPECT_TRUE(nuvem.Requisicoes("/api/excluiArquivo").empty());
    EXPECT_TRUE(relogio->Pausas().empty()) << "no wait after the stop";
    // No failure: said at Info, with no error activity.
    EXPECT_EQ(Atividades().back(), "Início: Iniciado transferência para QVX Cloud");

    // In parts: the stop comes before part 2; the progress stays for a
    // later attempt and no part is left in the work folder.
    TSinalParada outraParada;
    TTransferenciaBO outro(&banco.Conexao(), &nuvemBO, nullptr, &outraParada);
    auto partes = Arquivo("C2.qvx", 5 * MiB / 2);
    outro.TransfereArquivoHTTPPartial(plano, partes.get(), [&](int32_t pParte, int32_t) {
        if (pParte == 2) outraParada.Para();
    }, {});
    EXPECT_EQ(outro.UltimoErro(), TextoParada);
    EXPECT_EQ(Enviados("/partial"), std::vector<std::string>({"C2.001"}));
    EXPECT_EQ(partes->Upload_Parcial_Part, 2);
    EXPECT_TRUE(Partes().empty());
    EXPECT_TRUE(nuvem.Requisicoes("/api/upload/joint").empty());
    for (const auto& atividade : Atividades()) EXPECT_FALSE(atividade.starts_with("Erro:")) << atividade;
    const auto linhas = captura.Linhas("TTransferenciaBO");
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), teste::LinhaLog{"INFO", "TTransferenciaBO", TextoParada}), 2)
        << captura.Texto();
    for (const auto& linha : linhas) EXPECT_NE(linha.Nivel, "ERRO") << linha.Texto;
}

}  // namespace
}  // namespace tv
