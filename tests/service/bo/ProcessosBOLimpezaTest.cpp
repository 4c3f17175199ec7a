// The clean-ups delete this service's work files only, by their names: old
// ones every day (never those of a run not finished yet), one run's after
// its transfer, one restore's after it. Each table holds look-alikes an
// operator or another program could have left in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include "data/dao/PlanoBackupDAO.h"
#include "platform/Relogio.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/ProcessosBO.h"
#include "support/ArquivosDeTeste.h"
#include "support/CapturaLog.h"
#include "support/RelogioFalso.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

// Runs the clean-ups of TProcessosBO over real files in temporary folders and compares the names
// left with a table of expected fates. The daily one is judged by file date, name, locks and the
// stored runs; the ones for a single run or restore work from the NomeArquivo of the record they
// are given. The fixture fixes the clock just after midnight, so which files count as yesterday's
// does not depend on when the tests run. Each test creates its files first, cleans once per case
// and only then lists the folder.
const std::string IdA = "4321_plano-2_09062026101500";
// Same shape as IdA but another plan and start, so its files show whether a clean-up meant for IdA
// reaches too far.
const std::string IdB = "4321_plano-7_01062026080000";

class ProcessosBOLimpezaTest : public PassosBackup {
protected:
    // One minute past midnight: a file of 23:59 is two minutes old and already yesterday's, so the
    // limit under test is the calendar day and not an age in hours. The body can use restauracao,
    // declared further down, because member initialisers run before it.
    ProcessosBOLimpezaTest() {
        fs::create_directories(restauracao);
        DefineRelogio(std::make_shared<RelogioFalso>(EncodeDateTime(2026, 6, 10, 0, 1, 0, 0)));
    }

    // A file last written at pQuando.
    static void Arquivo(const std::string& pCaminho, TDateTime pQuando) {
        // The unnamed stream closes at the end of this statement. The content is therefore on disk
        // before the date is set; a later flush would move the modification time to the present. A
        // file left by an earlier case is truncated and dated again.
        std::ofstream(pCaminho) << "conteudo";
        Data(pCaminho, pQuando);
    }
    // Also called alone, for the link, the FIFO and the directory, which Arquivo cannot create.
    static void Data(const std::string& pCaminho, TDateTime pQuando) { DefineAlteracao(pCaminho, pQuando); }
    // The names left in pPasta.
    static std::set<std::string> Restantes(const std::string& pPasta) {
        std::set<std::string> nomes;
        // Not recursive, and it lists entries of every kind: the files inside Restore stay out of
        // the result for tmp, while Restore itself, links and FIFOs are in it.
        for (const auto& entrada : fs::directory_iterator(pPasta)) nomes.insert(entrada.path().filename().string());
        return nomes;
    }

    // Lies inside tmp, so the daily clean-up meets this folder as an entry of tmp and has to leave
    // it.
    const std::string restauracao = tmp + "Restore/";
    const TDateTime ontem2359 = EncodeDateTime(2026, 6, 9, 23, 59, 0, 0);
    // The first instant of today; a file with exactly this time is kept.
    const TDateTime hoje0000 = EncodeDateTime(2026, 6, 10, 0, 0, 0, 0);
    const TDateTime antigo = EncodeDateTime(2026, 5, 20, 9, 0, 0, 0);
};

TEST_F(ProcessosBOLimpezaTest, OldWorkFilesGoEveryDayAndNothingElse) {
    // The first two rows set the date limit, 23:59 yesterday against 00:00 today. The rest are
    // weeks old, so the name alone decides: a foreign prefix, a missing identifier or a missing
    // extension each keeps a file.
    const struct {
        std::string Nome;
        TDateTime Quando;
        bool Apagado;
    } casosTmp[] = {
        {"BACKUP_" + IdA + ".FBK", ontem2359, true},
        {IdA + ".qvx", hoje0000, false},
        {IdA + ".001", antigo, true},
        {"output_gfix_" + IdA + ".tmp", antigo, true},
        {"output_gbak_backup_" + IdA + ".tmp", antigo, true},
        {"RESTORE_TMP_" + IdA + ".FB", antigo, true},
        {"." + IdA + ".zip.a1B2c3", antigo, true},
        {"relatorio.pdf", antigo, false},
        {"copia_" + IdA + ".zip", antigo, false},
        {"BACKUP_.FBK", antigo, false},
        {"BACKUP_" + IdA, antigo, false},
        {".zip", antigo, false},
    };
    for (const auto& caso : casosTmp) Arquivo(tmp + caso.Nome, caso.Quando);
    // Names of work files on things that are not regular files of ours.
    Arquivo(pastaServidor / "alvo.txt", antigo);
    // Link and target are both old, so a recent date cannot be what saves them. The target is
    // checked at the end too, since deleting through the link would lose a file outside tmp.
    fs::create_symlink(pastaServidor / "alvo.txt", tmp + "BACKUP_" + IdB + ".FBK");
    Data(tmp + "BACKUP_" + IdB + ".FBK", antigo);
    // A plain open of a FIFO for reading waits until a writer comes, so a clean-up that opened
    // every matching name without care would hang here.
    ASSERT_EQ(::mkfifo((tmp + IdB + ".zip").c_str(), 0600), 0);
    Data(tmp + IdB + ".zip", antigo);
    // Left empty on purpose of the check: fs::remove deletes an empty directory, so only a test of
    // the entry's type keeps this one.
    fs::create_directory(tmp + IdB + ".qvx");
    Data(tmp + IdB + ".qvx", antigo);
    // An archive another process holds (the upload) is not an old one.
    Arquivo(tmp + IdB + ".001", antigo);
    // flock locks belong to the open file description, so this descriptor conflicts with another
    // open of the file even within one process and can play the uploader. It has to stay open
    // until the clean-up has returned.
    const int preso = ::open((tmp + IdB + ".001").c_str(), O_RDONLY);
    // A shared lock conflicts only with an exclusive request; a clean-up that asked for a shared
    // one would not notice the holder.
    ASSERT_EQ(::flock(preso, LOCK_SH), 0);

    // All of these are old, so again only names count. RESTORE_TMP_ files stay here, in either
    // case of the extension, though the same name goes from tmp.
    const struct {
        std::string Nome;
        bool Apagado;
    } casosRestore[] = {
        {"BACKUP_" + IdA + ".FBK", true},
        {IdA + ".zip", true},
        {"RESTORE_TMP_" + IdA + ".FB", false},  // restored databases stay
        {"RESTORE_TMP_" + IdB + ".fb", false},
        {"ERP.FB", false},
        {"notas.txt", false},
    };
    for (const auto& caso : casosRestore) Arquivo(restauracao + caso.Nome, antigo);

    // One call covers both folders, tmp and Restore.
    TProcessosBO(&banco.Conexao()).LimpaArquivosAntigosPastaTMP();
    ::close(preso);

    const auto tmpRestantes = Restantes(tmp);
    for (const auto& caso : casosTmp) EXPECT_EQ(tmpRestantes.count(caso.Nome), caso.Apagado ? 0u : 1u) << caso.Nome;
    // The explicit std::string gives every element the same type; with a bare literal the list's
    // type could not be deduced.
    for (const std::string& nome : {"BACKUP_" + IdB + ".FBK", IdB + ".zip", IdB + ".qvx", IdB + ".001", std::string("Restore")})
        EXPECT_EQ(tmpRestantes.count(nome), 1u) << nome;
    EXPECT_TRUE(fs::exists(pastaServidor / "alvo.txt"));
    const auto restoreRestantes = Restantes(restauracao);
    for (const auto& caso : casosRestore)
        EXPECT_EQ(restoreRestantes.count(caso.Nome), caso.Apagado ? 0u : 1u) << caso.Nome;
}

// A run's work files of yesterday, and whether the daily clean-up leaves
// them, by the run's row.
struct ArquivosDeExecucao {
    const char* Nome;
    std::optional<TStatusExecucao> Status;  // none: no row (orphan files)
    TStatusTransferencia Transf;
    // When false, the clean-up cannot learn the files' names from the row's archive name and must
    // recognise them by other data of the run.
    bool ArquivoNaLinha;  // the row holds the archive's name
    int32_t CodigoQVX;    // company code in the files' names
    // Different in every case, because it is part of the identifier: two cases with the same start
    // and company code would share their files.
    TDateTime Inicio;
    bool Mantidos;
};

TEST_F(ProcessosBOLimpezaTest, TheDailyCleanUpSparesTheFilesOfRunsNotFinished) {
    using TS = TStatusExecucao;
    using TT = TStatusTransferencia;
    const auto inicio = [](int h, int n, int ms) { return EncodeDateTime(2026, 6, 9, h, n, 0, ms); };
    // Only a concluded run, a failed one or no row at all gives the files up. The start with 999
    // ms checks that a fraction of a second does not stop a run from matching its files, and code
    // 77 that a different company code does not either.
    const ArquivosDeExecucao casos[] = {
        {"waiting for another transfer attempt", TS::seFilaTransferencia, TT::stAdicionado, true, 4321,
         inicio(23, 0, 0), true},
        {"in transfer", TS::seTransferencia, TT::stEmTransferencia, true, 4321, inicio(22, 0, 0), true},
        {"zip going on after midnight (row without the archive's name)", TS::seCompactacao, TT::stNull, false, 4321,
         inicio(23, 30, 999), true},
        {"in the backup stage, files under another company code", TS::seBackup, TT::stNull, false, 77,
         inicio(23, 40, 0), true},
        {"back in the backup retry queue", TS::seAdicionado, TT::stNull, true, 4321, inicio(21, 0, 0), true},
        {"concluded", TS::seConcluido, TT::stConcluido, true, 4321, inicio(20, 0, 0), false},
        {"failed", TS::seErro, TT::stErro, true, 4321, inicio(19, 0, 0), false},
        {"failed in the backup stage", TS::seErro, TT::stNull, false, 4321, inicio(18, 0, 0), false},
        {"orphan files", std::nullopt, TT::stNull, false, 4321, inicio(17, 0, 0), false},
    };
    const std::string uniqueID = TPlanoBackupDAO(&banco.Conexao())
                                     .Retorna(" ID = " + std::to_string(planoErp))
                                     ->UniqueID;
    // Every file is yesterday's, so the date would let all of them go and only the run's row can
    // keep them.
    const TDateTime ontem2300 = EncodeDateTime(2026, 6, 9, 23, 0, 0, 0);
    // Holds pointers into casos, which is a fixed array that outlives this vector.
    std::vector<std::pair<const ArquivosDeExecucao*, std::vector<std::string>>> arquivos;
    for (const auto& caso : casos) {
        const std::string id = IdentificadorTrabalho(caso.CodigoQVX, uniqueID, caso.Inicio);
        const std::vector<std::string> nomes = {"BACKUP_" + id + ".FBK", "RESTORE_TMP_" + id + ".FB",
                                                "output_gbak_backup_" + id + ".tmp", id + ".zip", id + ".qvx",
                                                id + ".001"};
        for (const auto& nome : nomes) Arquivo(tmp + nome, ontem2300);
        arquivos.emplace_back(&caso, nomes);
        // Without a status no row is written, which leaves the files orphans.
        if (caso.Status)
            dados.Execucao(planoErp, *caso.Status, caso.Transf, [&](TExecucaoBackup& e) {
                e.Inicio = caso.Inicio;
                if (caso.ArquivoNaLinha) e.NomeArquivo = id + ".qvx";
            });
    }
    // Today's files of a finished run stay as before.
    const std::string hoje = IdentificadorTrabalho(4321, uniqueID, hoje0000);
    Arquivo(tmp + hoje + ".qvx", hoje0000);
    // The run is concluded, so its row does not protect the file; today's date alone does.
    dados.Execucao(planoErp, TS::seConcluido, TT::stConcluido, [&](TExecucaoBackup& e) { e.Inicio = hoje0000; });

    TProcessosBO(&banco.Conexao()).LimpaArquivosAntigosPastaTMP();

    const auto restantes = Restantes(tmp);
    for (const auto& [caso, nomes] : arquivos)
        for (const auto& nome : nomes) EXPECT_EQ(restantes.count(nome), caso->Mantidos ? 1u : 0u) << caso->Nome << ": " << nome;
    EXPECT_EQ(restantes.count(hoje + ".qvx"), 1u);
}

TEST_F(ProcessosBOLimpezaTest, RunsThatCannotBeReadLeaveEveryFile) {
    // No run is stored for this identifier. If a failed read were taken for an empty list, these
    // old files would count as orphans and be deleted.
    const std::string id = "4321_plano-9_09062026230000";
    const std::vector<std::string> nomes = {"BACKUP_" + id + ".FBK", id + ".qvx", id + ".001"};
    for (const auto& nome : nomes) Arquivo(tmp + nome, antigo);
    Arquivo(restauracao + id + ".zip", antigo);
    // Makes the reading of the runs fail. The clean-up must then delete nothing in either folder,
    // log the error and not throw, as an exception would fail the test.
    banco.Executa("DROP TABLE BACKUPS_EXECUCAO");

    CapturaLog log;
    TProcessosBO(&banco.Conexao()).LimpaArquivosAntigosPastaTMP();

    const auto restantes = Restantes(tmp);
    for (const auto& nome : nomes) EXPECT_EQ(restantes.count(nome), 1u) << nome;
    EXPECT_TRUE(fs::exists(restauracao + id + ".zip"));
    bool registrado = false;
    for (const auto& linha : log.Linhas("TProcessosBO"))
        registrado |= linha.Nivel == "ERRO" &&
                      linha.Texto.starts_with("Falha ao limpar arquivos antigos da pasta temporária: ");
    EXPECT_TRUE(registrado) << log.Texto();
}

TEST_F(ProcessosBOLimpezaTest, ARunsCleanUpTakesThatRunsFilesOnly) {
    // Gives "14321_plano-2_09062026101500": a plain search for IdA's text would find it, so the
    // identifier has to match from its beginning.
    const std::string contemA = "1" + IdA;  // another identifier that holds IdA's text
    const struct {
        std::string Nome;
        bool DaExecucao;
    } arquivos[] = {
        {"BACKUP_" + IdA + ".FBK", true},
        {IdA + ".zip", true},
        {IdA + ".qvx", true},
        {IdA + ".001", true},
        {IdA + ".002", true},
        {"output_gbak_backup_" + IdA + ".tmp", true},
        {"output_gbak_restore_" + IdA + ".tmp", true},
        {"RESTORE_TMP_" + IdA + ".FB", true},
        {"." + IdA + ".qvx.Qw3rTy", true},
        {IdB + ".qvx", false},
        {"BACKUP_" + IdB + ".FBK", false},
        {contemA + ".qvx", false},
        {"BACKUP_" + contemA + ".FBK", false},
        {"relatorio-" + IdA + ".txt", false},
        {"relatorio.txt", false},
    };
    // A name that yields no identifier must delete nothing; an empty identifier used as a pattern
    // could otherwise match other runs' files.
    const struct {
        const char* Nome;
        std::string NomeArquivo;
        bool ApagaDaExecucao;
    } casos[] = {
        {"the encrypted archive's run", IdA + ".qvx", true},
        {"the zip's run", IdA + ".zip", true},
        {"a name without identifier", ".qvx", false},
        {"an empty name", "", false},
        {"a name that is not a work name", "relatorio.txt", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Written again for each case, since a case that deletes takes the nine files of the run
        // with it.
        for (const auto& arquivo : arquivos) Arquivo(tmp + arquivo.Nome, antigo);
        TExecucaoBackup execucao;
        // The only field set, so the identifier has to come from the file name.
        execucao.NomeArquivo = caso.NomeArquivo;
        TProcessosBO(&banco.Conexao()).LimpaArquivosExecucaoBackupPastaTMP(&execucao);
        const auto restantes = Restantes(tmp);
        for (const auto& arquivo : arquivos)
            EXPECT_EQ(restantes.count(arquivo.Nome), arquivo.DaExecucao && caso.ApagaDaExecucao ? 0u : 1u)
                << arquivo.Nome;
    }
}

// The flag turns the rule round. A test restore loses its RESTORE_TMP_ database and keeps the
// run's backup and archive; a restore of an archive loses the unpacked files and keeps the
// database.
TEST_F(ProcessosBOLimpezaTest, ARestoresCleanUpKeepsTheRunsBackupAndRestoredDatabases) {
    const struct {
        const char* Nome;
        std::string NomeArquivo;
        bool Temporario;
        std::string Pasta;
        std::vector<std::string> Apagados;
        std::vector<std::string> Mantidos;
    } casos[] = {
        {"test restore", "RESTORE_TMP_" + IdA + ".FB", true, tmp,
         {"RESTORE_TMP_" + IdA + ".FB", "output_gbak_restore_" + IdA + ".tmp"},
         {"BACKUP_" + IdA + ".FBK", IdA + ".zip", "RESTORE_TMP_" + IdB + ".FB", "relatorio.txt"}},
        {"restore of an archive", IdA + ".qvx", false, restauracao,
         {IdA + ".qvx", IdA + ".zip", "BACKUP_" + IdA + ".FBK", "output_gbak_restore_" + IdA + ".tmp"},
         {"RESTORE_TMP_" + IdA + ".FB", "ERP.FB", IdB + ".zip", "relatorio.txt"}},
        {"a name that is not a work name", "relatorio.txt", false, restauracao, {},
         {IdA + ".qvx", "BACKUP_" + IdA + ".FBK", "relatorio.txt"}},
    };
    // Files of an earlier case may still be in the folder; the checks look only at the names of
    // the current case, all written anew.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        for (const auto& nome : caso.Apagados) Arquivo(caso.Pasta + nome, antigo);
        for (const auto& nome : caso.Mantidos) Arquivo(caso.Pasta + nome, antigo);
        TExecucaoRestore restore;
        restore.NomeArquivo = caso.NomeArquivo;
        TProcessosBO(&banco.Conexao()).LimpaArquivosExecucaoRestorePastaTMP(&restore, caso.Temporario);
        const auto restantes = Restantes(caso.Pasta);
        for (const auto& nome : caso.Apagados) EXPECT_EQ(restantes.count(nome), 0u) << nome;
        for (const auto& nome : caso.Mantidos) EXPECT_EQ(restantes.count(nome), 1u) << nome;
    }
}

}  // namespace
}  // namespace tv::teste
