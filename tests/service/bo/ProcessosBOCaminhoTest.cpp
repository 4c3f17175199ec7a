// The whole road of a backup with the real gfix and gbak on the local
// server: check, backup, test restore, zip and encryption, then the restore
// side brings the archive back and the rows are all there.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "service/bo/ApoioProcessos.h"
#include "service/bo/CifraArquivoBackup.h"
#include "service/bo/LeituraZip.h"
#include "platform/SinalParada.h"
#include "service/bo/ProcessosBO.h"
#include "support/ArquivosDeTeste.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

struct stat Estado(const std::string& pCaminho) {
    struct stat dados {};
    EXPECT_EQ(::stat(pCaminho.c_str(), &dados), 0) << pCaminho;
    return dados;
}

uid_t UidFirebird() {
    const passwd* usuario = ::getpwnam("firebird");
    return usuario ? usuario->pw_uid : 0;
}

gid_t GidFirebird() {
    const passwd* usuario = ::getpwnam("firebird");
    return usuario ? usuario->pw_gid : 0;
}

using ProcessosBOCaminhoTest = PassosBackup;

TEST_F(ProcessosBOCaminhoTest, ADatabaseGoesThroughEveryStepAndTheRestoreSideBringsBackEveryRow) {
    ASSERT_NE(UidFirebird(), 0u) << "the Firebird server's user is needed";
    TProcessosBO passos(&banco.Conexao());
    auto execucao = NovaExecucao();
    const std::string id = execucao->NomeArquivo.substr(0, execucao->NomeArquivo.find('.'));
    const std::string fbk = tmp + execucao->NomeBackup;

    ASSERT_TRUE(passos.RealizaVerificacao(execucao.get())) << passos.UltimoErro();
    ASSERT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
    // The work folder belongs to the server's group, closed to everyone else,
    // and the server wrote the backup itself (its service manager).
    const struct stat pasta = Estado(tmp);
    EXPECT_EQ(pasta.st_mode & 07777, 02770u);
    EXPECT_EQ(pasta.st_gid, GidFirebird());
    EXPECT_EQ(Estado(fbk).st_uid, UidFirebird());
    EXPECT_FALSE(fs::exists(tmp + "output_gbak_backup_" + id + ".tmp")) << "removed after success";
    EXPECT_FALSE(fs::exists(tmp + "output_gfix_" + id + ".tmp"));
    const PastaTemporaria copia;
    fs::copy_file(fbk, copia / "copia.fbk");

    TExecucaoRestore teste;
    teste.ID_Backup = planoErp;
    teste.NomeBackup = execucao->NomeBackup;
    teste.NomeBanco = teste.NomeArquivo = "RESTORE_TMP_" + id + ".FB";
    ASSERT_TRUE(passos.RealizaRestore(&teste, {}, true)) << passos.UltimoErro();
    EXPECT_EQ(ContaLinhasErp(tmp + teste.NomeBanco), std::make_pair(LinhasClientes, LinhasMovimentos));
    passos.LimpaArquivosExecucaoRestorePastaTMP(&teste, true);
    EXPECT_FALSE(fs::exists(tmp + teste.NomeBanco));
    EXPECT_TRUE(fs::exists(fbk)) << "the run's backup is the zip's source";

    int ultimoProgresso = -1;
    ASSERT_TRUE(passos.CompactaArquivo(execucao.get(), [&](const std::string&, uint8_t p, bool&) {
        ultimoProgresso = p;
    })) << passos.UltimoErro();
    EXPECT_EQ(ultimoProgresso, 100);
    EXPECT_FALSE(fs::exists(fbk)) << "removed after a good archive";
    const std::string zip = tmp + id + ".zip";
    const EntradaLida lida = LeComLibzip(zip, copia / "copia.fbk");
    EXPECT_EQ(lida.Erro, "");
    EXPECT_EQ(lida.Entradas, 1);
    EXPECT_EQ(lida.Nome, execucao->NomeBackup);
    EXPECT_TRUE(lida.ConteudoIgual);
    EXPECT_EQ(execucao->TamanhoArquivoEmBytes, static_cast<int64_t>(fs::file_size(zip)));
    EXPECT_DOUBLE_EQ(execucao->Tamanho_Arquivo, static_cast<double>(fs::file_size(zip)) / 1024.0);

    execucao->NomeArquivo = id + ".qvx";
    ASSERT_TRUE(passos.CriptografaArquivo(execucao.get())) << passos.UltimoErro();
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_EQ(execucao->NomeArquivo, id + ".qvx");
    EXPECT_EQ(execucao->Senha_Criptografia, SenhaArquivo);
    const std::string qvx = tmp + id + ".qvx";
    EXPECT_EQ(fs::file_size(qvx), (execucao->TamanhoArquivoEmBytes / 16 + 1) * 16);
    EXPECT_EQ(Estado(qvx).st_mode & 0777, 0600u);

    // The restore side, as an operator would bring an archive back. Its
    // folder lies in the work folder, which no member of the server's group
    // may then write (one could rename the restore folder and put a link in
    // its place): the operator closes it to them first.
    const std::string restauracao = tmp + "Restore/";
    ASSERT_EQ(::chmod(tmp.c_str(), 02750), 0);
    PastaCompartilhadaComServidor(restauracao);  // the server writes the restored database there
    fs::copy_file(qvx, restauracao + id + ".qvx");
    TExecucaoRestore volta;
    volta.ID_Backup = planoErp;
    volta.NomeArquivo = id + ".qvx";
    ASSERT_TRUE(passos.DescriptografaArquivo(&volta)) << passos.UltimoErro();
    volta.NomeArquivo = id + ".zip";
    ASSERT_TRUE(passos.DescompactaArquivo(&volta)) << passos.UltimoErro();
    EXPECT_EQ(volta.NomeBackup, execucao->NomeBackup);
    volta.NomeBanco = "ERP_RESTAURADO.FB";
    ASSERT_TRUE(passos.RealizaRestore(&volta, {}, false)) << passos.UltimoErro();
    EXPECT_EQ(ContaLinhasErp(restauracao + volta.NomeBanco), std::make_pair(LinhasClientes, LinhasMovimentos));
    passos.RegistraExecucaoRestore(&volta);
    EXPECT_GT(volta.ID, 0);

    const std::string inicio = "Início", fim = "Conclusão";
    const int b = static_cast<int>(TStatusExecucao::seBackup), z = static_cast<int>(TStatusExecucao::seCompactacao),
              c = static_cast<int>(TStatusExecucao::seCriptografia);
    const std::vector<AtividadeLida> esperadas = {
        {inicio, b, "Iniciando processo de verificação GFIX."},
        {fim, b, "Processo de verificação GFIX concluído."},
        {inicio, b, "Iniciando processo de backup GBAK. Tentativa: 0."},
        {fim, b, "Processo de backup GBAK concluído."},
        {inicio, b, "Iniciando processo de restauração GBAK."},
        {fim, b, "Processo de restauração GBAK concluído."},
        {inicio, z, "Inicializado compactação de backup"},
        {fim, z, "Arquivo de backup compactado com sucesso."},
        {inicio, c, "Iniciado processo de criptografia do backup."},
        {fim, c, "Criptografia de backup concluída."},
        {inicio, c, "Iniciado processo de descriptografia do backup."},
        {fim, c, "descriptografia de backup concluída."},
        {inicio, z, "Inicializado descompactação de backup: " + std::to_string(planoErp)},
        {fim, z, "Arquivo de backup descompactado com sucesso: " + restauracao + id + ".zip"},
        {inicio, b, "Iniciando processo de restauração GBAK."},
        {fim, b, "Processo de restauração GBAK concluído."},
    };
    const auto atividades = Atividades();
    ASSERT_EQ(atividades.size(), esperadas.size());
    for (size_t i = 0; i < esperadas.size(); ++i) {
        EXPECT_EQ(atividades[i].Acao, esperadas[i].Acao) << i;
        EXPECT_EQ(atividades[i].Tipo, esperadas[i].Tipo) << i;
        EXPECT_EQ(atividades[i].Texto, esperadas[i].Texto) << i;
    }
}

// Whatever someone left at the names gbak writes, the backup and the test
// restore's database: the server opens the name as it finds it, so it
// would wait for ever on a FIFO and follow a link out of the work folder.
// Such an entry goes first; the file a link points to stays as it is.
TEST_F(ProcessosBOCaminhoTest, WhateverStandsAtTheNamesGbakWritesGoesFirst) {
    const std::string fora = pastaServidor / "fora.fbk";  // where the server could write
    const std::string foraFifo = pastaServidor / "fora.fifo";
    const std::string foraArquivo = pastaServidor / "fora.txt";
    std::ofstream(foraArquivo) << "intocado";
    struct Caso {
        const char* nome;
        std::function<bool(const std::string&)> planta;
    };
    // Made as the server's user would leave them: its group may write.
    const auto fifo = [](const std::string& p) { return ::mkfifo(p.c_str(), 0660) == 0 && ::chmod(p.c_str(), 0660) == 0; };
    ASSERT_TRUE(fifo(foraFifo));
    const Caso casos[] = {
        {"FIFO", fifo},
        {"link to no file", [&](const std::string& p) { return ::symlink(fora.c_str(), p.c_str()) == 0; }},
        {"link to a FIFO", [&](const std::string& p) { return ::symlink(foraFifo.c_str(), p.c_str()) == 0; }},
        {"link to a file", [&](const std::string& p) { return ::symlink(foraArquivo.c_str(), p.c_str()) == 0; }},
    };
    const auto regular = [](const std::string& pCaminho) {
        struct stat dados {};
        return ::lstat(pCaminho.c_str(), &dados) == 0 && S_ISREG(dados.st_mode);
    };
    {
        // The work folder, as the first backup makes it.
        TProcessosBO passos(&banco.Conexao());
        ASSERT_TRUE(passos.RealizaBackup(NovaExecucao().get())) << passos.UltimoErro();
    }
    int segundo = 0;
    for (const Caso& c : casos) {
        for (const bool restauracao : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (restauracao ? " at the test restore's database" : " at the backup"));
            relogio->Define(EncodeDateTime(2026, 6, 10, 10, 0, ++segundo, 0));
            TProcessosBO passos(&banco.Conexao());
            // Ends a gbak that would wait for ever.
            TSinalParada limite;
            passos.DefineCancelamento(&limite);
            std::atomic<bool> feito{false};
            auto vigia = std::async(std::launch::async, [&] {
                const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!feito && std::chrono::steady_clock::now() < fim)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                limite.Para();
            });
            auto execucao = NovaExecucao();
            const std::string id = execucao->NomeArquivo.substr(0, execucao->NomeArquivo.find('.'));
            TExecucaoRestore teste;
            teste.ID_Backup = planoErp;
            teste.NomeBackup = execucao->NomeBackup;
            teste.NomeBanco = teste.NomeArquivo = "RESTORE_TMP_" + id + ".FB";
            const std::string alvo = tmp + (restauracao ? teste.NomeBanco : execucao->NomeBackup);
            if (!restauracao) {
                ASSERT_TRUE(c.planta(alvo));
            }

            const bool copiado = passos.RealizaBackup(execucao.get());
            EXPECT_TRUE(copiado) << passos.UltimoErro();
            if (copiado && restauracao) {
                ASSERT_TRUE(c.planta(alvo));
                EXPECT_TRUE(passos.RealizaRestore(&teste, {}, true)) << passos.UltimoErro();
                EXPECT_EQ(ContaLinhasErp(alvo), std::make_pair(LinhasClientes, LinhasMovimentos));
                passos.LimpaArquivosExecucaoRestorePastaTMP(&teste, true);
            }
            if (!restauracao) {
                EXPECT_TRUE(regular(alvo)) << "the backup is a file of the work folder";
            }
            feito = true;
            vigia.get();
            if (fs::is_fifo(fs::symlink_status(alvo))) EsvaziaFifo(alvo);
            if (std::string(c.nome) == "link to a FIFO") EsvaziaFifo(foraFifo);
            EXPECT_FALSE(fs::exists(fora)) << "nothing written outside the work folder";
            EXPECT_TRUE(fs::is_fifo(foraFifo));
            std::ifstream leitura(foraArquivo);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(leitura), {}), "intocado");
            fs::remove(alvo);
            fs::remove(tmp + execucao->NomeBackup);
        }
    }
}

}  // namespace
}  // namespace tv::teste
