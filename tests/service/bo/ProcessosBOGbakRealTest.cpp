// The backup step with the real gbak on databases it cannot back up: a
// missing or unreadable file (four attempts, reported with the system's
// reason gbak gives), a corrupt one (one attempt, reported as corrupt,
// whatever damage its pages have) and a file that is no database (one
// attempt, reported as such).
#include <gtest/gtest.h>

#include "service/bo/ApoioFerramentasFalsas.h"
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/Funcoes.h"
#include "foundation/WindowsRegistry.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/ProcessosBO.h"
#include "support/BancoDanificado.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/VariavelAmbiente.h"

namespace tv::teste {
namespace {

class ProcessosBOGbakRealTest : public PassosBackup {
protected:
    // A plan of the fixture's company backing up pOrigem with the test login.
    int32_t PlanoDe(const std::string& pOrigem) {
        const TParametrosConexao login = LoginTeste();
        return dados.Plano(pOrigem, [&](TPlanoBackup& p) {
            p.EmpresaID = empresa;
            p.UsuarioBD = login.User_Name;
            p.SenhaBD = TCriptografia::get().encriptaString(login.Password, 30);
        });
    }
    // A copy of the ERP database (no attachment holds it) that the server
    // may read and write, at pNome in the server's folder.
    std::string CopiaErp(const std::string& pNome) {
        const std::string copia = pastaServidor / pNome;
        fs::copy_file(erp.Caminho(), copia);
        const passwd* servidor = ::getpwnam("firebird");
        EXPECT_TRUE(servidor);
        if (servidor) {
            EXPECT_EQ(::chown(copia.c_str(), servidor->pw_uid, servidor->pw_gid), 0);
        }
        ::chmod(copia.c_str(), 0660);
        return copia;
    }
    static void Escreve(const std::string& pArquivo, long pPosicao, const std::string& pBytes) {
        std::fstream arquivo(pArquivo, std::ios::binary | std::ios::in | std::ios::out);
        arquivo.seekp(pPosicao);
        arquivo.write(pBytes.data(), static_cast<std::streamsize>(pBytes.size()));
        ASSERT_TRUE(arquivo.good());
    }
    // Turns the first data page of a table of the ERP into an index page:
    // reading it, the server reports the database corrupt ("wrong page
    // type"), as it does for any page it cannot take for what it should be.
    static void CorrompePaginaDeDados(const std::string& pArquivo) {
        const std::string conteudo = LeArquivo(pArquivo);
        ASSERT_GT(conteudo.size(), 18u);
        // Header page: page size at 16 (16 bits, little-endian); each page
        // opens with its type (5: data), a data page holds its table's id
        // at 20 (16 bits; user tables from 128).
        const auto Numero16 = [&](size_t pPosicao) {
            return static_cast<unsigned>(static_cast<unsigned char>(conteudo[pPosicao])) |
                   static_cast<unsigned>(static_cast<unsigned char>(conteudo[pPosicao + 1])) << 8;
        };
        const size_t pagina = Numero16(16);
        ASSERT_GE(pagina, 1024u);
        long escolhida = -1;
        for (size_t inicio = 0; escolhida < 0 && inicio + pagina <= conteudo.size(); inicio += pagina)
            if (conteudo[inicio] == 5 && Numero16(inicio + 20) >= 128) escolhida = static_cast<long>(inicio);
        ASSERT_GE(escolhida, 0) << "no data page of a user table";
        Escreve(pArquivo, escolhida, std::string(1, '\x07'));
    }

    // The backup step on pOrigem with the real gbak, with the count of its
    // attempts: its result, UltimoErro and the flags are the step's.
    void Backup(const std::string& pOrigem, TProcessosBO& pPassos, int& pTentativas) {
        const int32_t plano = PlanoDe(pOrigem);
        auto execucao = NovaExecucao(plano);
        EXPECT_FALSE(pPassos.RealizaBackup(execucao.get()));
        const auto atividades = Atividades(plano);
        pTentativas = Contagem(atividades, "Início");
        EXPECT_EQ(Contagem(atividades, "Erro"), 1);
        EXPECT_EQ(Contagem(atividades, "Conclusão"), 0);
        EXPECT_FALSE(fs::exists(tmp + execucao->NomeBackup));
    }
};

// The real gbak on a database file that is not there, and on one the server
// may not read: four attempts, one error row, and gbak's own reason.
TEST_F(ProcessosBOGbakRealTest, AMissingOrUnreadableDatabaseIsReportedWithGbaksReason) {
    const std::string ilegivel = pastaServidor / "ilegivel.fdb";
    EscreveArquivo(ilegivel, std::string(8192, 'x'));
    ::chmod(ilegivel.c_str(), 0600);  // root's: the server's user may not open it
    const struct {
        std::string Origem;
        const char* Motivo;
    } casos[] = {
        {pastaServidor / "nao-existe.fdb", "No such file or directory"},
        {ilegivel, "Permission denied"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Origem);
        TProcessosBO passos(&banco.Conexao());
        int tentativas = 0;
        Backup(caso.Origem, passos, tentativas);
        EXPECT_EQ(passos.UltimoErro(),
                  "Falha no processo de backup GBAK. Tentativa: 4. Motivo: Não foi possível realizar o backup do banco "
                  "de dados (GBAK).\rO arquivo de banco de dados, \"" +
                      caso.Origem + "\", não pôde ser aberto pelo Firebird: " + caso.Motivo + ".");
        EXPECT_TRUE(passos.ArquivoBancoIndisponivel());
        EXPECT_FALSE(passos.ArquivoBancoCorrompido());
        EXPECT_EQ(tentativas, 4);
    }
}

// A corrupt database ends the backup at the first attempt with the "está
// corrompido" text and gbak's own line quoted: a page of its data of the
// wrong type (the server's form of gbak, through the service manager, prints
// its corrupt-page text sixth from the end of its output) and pages of
// random bytes (gbak names the page of the wrong type), and pages of random
// bytes that read as encrypted. A file that is no database (a broken header,
// a text file) ends it at the first attempt too, said so with gbak's
// message.
TEST_F(ProcessosBOGbakRealTest, ACorruptDatabaseEndsTheBackupAtTheFirstAttempt) {
    const std::string pagina = CopiaErp("pagina.fdb");
    CorrompePaginaDeDados(pagina);
    const std::string aleatorias = CopiaErp("aleatorias.fdb");
    ASSERT_GT(DanificaPaginasDeDados(aleatorias, 5, TDanoPagina::TipoErrado), 0);
    const std::string cifradas = CopiaErp("cifradas.fdb");
    ASSERT_GT(DanificaPaginasDeDados(cifradas, 5, TDanoPagina::Cifrada), 0);
    const std::string cabecalho = CopiaErp("cabecalho.fdb");
    Escreve(cabecalho, 0, std::string(20, '\xde'));
    const std::string texto = pastaServidor / "anotacoes.txt";
    std::string linhas;
    for (int i = 1; linhas.size() < 20000; ++i) linhas += "Anotação " + std::to_string(i) + " do caixa da loja\n";
    EscreveArquivo(texto, linhas);
    const std::string corrompido = "\", está corrompido.";
    const std::string invalido = "\", não é um banco de dados válido.";
    const std::string tipoErrado = "page [0-9]+ is of wrong type \\(expected data, found ";
    const struct {
        std::string Origem;
        std::string Fim;   // of the text, after the quoted path
        std::string Gbak;  // gbak's line quoted after it (a regular expression)
    } casos[] = {
        {pagina, corrompido, tipoErrado + "index B-tree\\)"},
        {aleatorias, corrompido, tipoErrado + ".+\\)"},
        {cifradas, corrompido, "Missing crypt plugin, but page appears encrypted"},
        {cabecalho, invalido, "file " + cabecalho + " is not a valid database"},
        {texto, invalido, "file " + texto + " is not a valid database"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Origem);
        TProcessosBO passos(&banco.Conexao());
        int tentativas = 0;
        CapturaLog log;
        Backup(caso.Origem, passos, tentativas);
        const std::string inicio =
            "Falha no processo de backup GBAK. Tentativa: 1. Motivo: Não foi possível realizar o backup do banco de "
            "dados (GBAK).\rO arquivo de banco de dados, \"" +
            caso.Origem + caso.Fim;
        const std::string erro = passos.UltimoErro();
        if (erro.starts_with(inicio))
            EXPECT_TRUE(std::regex_match(erro.substr(inicio.size()),
                                         std::regex(" Mensagem do GBAK: \"" + caso.Gbak + "\"\\.")))
                << erro;
        else
            ADD_FAILURE() << erro;
        EXPECT_TRUE(passos.ArquivoBancoCorrompido()) << "the worker tries the run no more";
        EXPECT_EQ(tentativas, 1);
        bool peloServidor = false;
        for (const auto& linha : log.Linhas("TProcessosBO"))
            peloServidor = peloServidor || (linha.Texto.starts_with("Comando GBAK (Backup): ") &&
                                            linha.Texto.find(" -se \"localhost:service_mgr\"") != std::string::npos);
        EXPECT_TRUE(peloServidor) << "the server's form of gbak ran";
    }
    for (const std::string& nome : ConteudoPasta(tmp))
        EXPECT_TRUE(nome.starts_with(PrefixoSaidaGbakBackup)) << nome << ": only gbak's output is left";
}

}  // namespace
}  // namespace tv::teste
