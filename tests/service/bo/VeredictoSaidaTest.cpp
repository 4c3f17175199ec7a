// The verdict on a failed tool's output, on the texts Firebird 3's gbak and
// gfix print: given as text (lines joined as RetornaUltimasLinhasArquivo
// joins them, or with line ends) and read from the whole capture file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "service/bo/VeredictoSaida.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

TEST(VeredictoSaidaTest, WordsOfTheToolsTextsSetTheFlagsOfTheirTool) {
    const std::string corrompido =
        "gbak: ERROR:database file appears corrupt (/d/e.fdb) | gbak: ERROR:    wrong page type | "
        "gbak: ERROR:    page 188 is of wrong type (expected data, found index B-tree) | "
        "gbak: ERROR:gds_$receive failed | gbak:Exiting before completion due to errors | ";
    const std::string ausente =
        "gbak: ERROR:I/O error during \"open\" operation for file \"/d/e.fdb\" | gbak: ERROR:    Error while trying "
        "to open file | gbak: ERROR:    No such file or directory | gbak:Exiting before completion due to errors | ";
    const std::string gfixAusente =
        "I/O error during \"open\" operation for file \"/d/e.fdb\" | -Error while trying to open file | "
        "-No such file or directory | ";
    const std::string backupAusente =
        "gbak: ERROR:cannot open backup file /t/B.FBK | gbak:Exiting before completion due to errors | ";
    // What gbak -se says when the server cannot create the backup file.
    const std::string backupNaoCriado =
        "gbak: ERROR:cannot open backup file /t/B.FBK | gbak: ERROR:    Exiting before completion due to errors | "
        "gbak:Exiting before completion due to errors | ";
    const std::string login =
        "gbak: ERROR:Your user name and password are not defined. Ask your database administrator to set up a "
        "Firebird login. | gbak:Exiting before completion due to errors | ";
    const std::string maiusculas = "gbak: ERROR:database file appears CORRUPT | gbak: ERROR:cannot OPEN | ";
    using T = TTipoProcesso;
    const struct {
        std::string Texto;
        TTipoProcesso Tipo;
        bool Corrompido, Indisponivel, BackupIndisponivel;
    } casos[] = {
        {corrompido, T::tpBackup, true, false, false},
        {corrompido, T::tpVerificacao, true, false, false},
        {corrompido, T::tpRestore, false, false, false},
        {ausente, T::tpBackup, false, true, false},
        {gfixAusente, T::tpVerificacao, false, true, false},
        {backupAusente, T::tpRestore, false, false, true},
        // A backup file gbak could not create is no database in use.
        {backupAusente, T::tpBackup, false, false, true},
        {backupNaoCriado, T::tpBackup, false, false, true},
        {backupAusente, T::tpNull, false, false, false},
        {login, T::tpBackup, false, false, false},
        // Only capital letters: neither flag.
        {maiusculas, T::tpBackup, false, false, false},
        {"database file appears corrupt | ", T::tpBackup, false, false, false},  // no "error"
        {"", T::tpBackup, false, false, false},
    };
    for (const auto& caso : casos) {
        const TVeredictoSaida v = VeredictoSaida(caso.Texto, caso.Tipo);
        EXPECT_EQ(v.BancoCorrompido, caso.Corrompido) << caso.Texto;
        EXPECT_EQ(v.BancoIndisponivel, caso.Indisponivel) << caso.Texto;
        EXPECT_EQ(v.BackupIndisponivel, caso.BackupIndisponivel) << caso.Texto;
    }
}

// gbak's progress lines (-v) name files, tables and the database's path:
// their words say nothing about the failure, wherever they stand.
TEST(VeredictoSaidaTest, GbaksProgressLinesAreNoMessages) {
    const std::string restore =
        "gbak:opened file /t/BACKUP_1.FBK\ngbak:transportable backup -- data in XDR format\n"
        "gbak: ERROR:expected backup description record\ngbak: ERROR:    Exiting before completion due to errors\n"
        "gbak:Exiting before completion due to errors\n";
    const TVeredictoSaida vRestore = VeredictoSaida(restore, TTipoProcesso::tpRestore);
    EXPECT_FALSE(vRestore.BackupIndisponivel);
    const std::string caminhos =
        "gbak:readied database /srv/open/corrupt.fdb for backup \ngbak:creating file /srv/open/corrupt.fbk \n"
        "gbak: ERROR:Your user name and password are not defined. Ask your database administrator to set up a "
        "Firebird login.\ngbak:Exiting before completion due to errors\n";
    const TVeredictoSaida vCaminhos = VeredictoSaida(caminhos, TTipoProcesso::tpBackup);
    EXPECT_FALSE(vCaminhos.BancoCorrompido);
    EXPECT_FALSE(vCaminhos.BancoIndisponivel);
    // The same words in a message count.
    const TVeredictoSaida vMensagem = VeredictoSaida(
        "gbak: ERROR:cannot open backup file /t/B.FBK\ngbak:Exiting before completion due to errors\n",
        TTipoProcesso::tpRestore);
    EXPECT_TRUE(vMensagem.BackupIndisponivel);
}

// A file the server could not open is reported with the reason it gave; a
// file another engine holds is a failed "lock", with no such reason, and
// stays a file in use. A broken header counts as corrupt for the attempts.
TEST(VeredictoSaidaTest, TheSystemsReasonForAFileThatCouldNotBeOpened) {
    using T = TTipoProcesso;
    const struct {
        std::string Texto;
        TTipoProcesso Tipo;
        std::string Motivo;
        bool Indisponivel, Corrompido;
    } casos[] = {
        {"gbak: ERROR:I/O error during \"open\" operation for file \"/d/e.fdb\"\ngbak: ERROR:    Error while trying "
         "to open file\ngbak: ERROR:    No such file or directory\ngbak:Exiting before completion due to errors\n",
         T::tpBackup, "No such file or directory", true, false},
        {"gbak: ERROR:I/O error during \"open\" operation for file \"/d/e.fdb\" | gbak: ERROR:    Error while trying "
         "to open file | gbak: ERROR:    Permission denied | gbak:Exiting before completion due to errors | ",
         T::tpBackup, "Permission denied", true, false},
        {"I/O error during \"open\" operation for file \"/d/e.fdb\"\r\n-Error while trying to open file\r\n"
         "-Permission denied\r\n",
         T::tpVerificacao, "Permission denied", true, false},
        {"gbak: ERROR:I/O error during \"lock\" operation for file \"/d/e.fdb\"\ngbak: ERROR:    Database already "
         "opened with engine instance, incompatible with current\ngbak:Exiting before completion due to errors\n",
         T::tpBackup, "", true, false},
        {"gbak: ERROR:file /d/e.fdb is not a valid database\ngbak: ERROR:    IProvider::attachDatabase failed when "
         "loading mapping cache\ngbak:Exiting before completion due to errors\n",
         T::tpBackup, "", false, true},
        {"file /d/e.fdb is not a valid database\n", T::tpVerificacao, "", false, true},
        // The reason belongs to the database: the restore has none.
        {"gbak: ERROR:I/O error during \"open\" operation for file \"/d/e.fdb\"\ngbak: ERROR:    Error while trying "
         "to open file\ngbak: ERROR:    No such file or directory\n",
         T::tpRestore, "", false, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Texto);
        const TVeredictoSaida v = VeredictoSaida(caso.Texto, caso.Tipo);
        EXPECT_EQ(v.MotivoAberturaBanco, caso.Motivo);
        EXPECT_EQ(v.BancoIndisponivel, caso.Indisponivel);
        EXPECT_EQ(v.BancoCorrompido, caso.Corrompido);
    }
}

// A file that is no database (a text file, a broken header) and pages that
// read as encrypted (random damage; no crypt plug-in is offered) count as
// corrupt, so that no other attempt is made, and keep the tool's own
// message; a file that is no database is said so, unless something says it
// corrupt. A corrupt database whose page is of the wrong type keeps the
// tool's line naming the page. The restore has none of them.
TEST(VeredictoSaidaTest, AFileThatIsNoDatabaseAndPagesThatReadAsEncryptedKeepTheToolsMessage) {
    using T = TTipoProcesso;
    const std::string invalido = "file /d/e.fdb is not a valid database";
    const std::string cifrada = "Missing crypt plugin, but page appears encrypted";
    const std::string tipoErrado = "page 190 is of wrong type (expected data, found index B-tree)";
    const std::string corrompido = "gbak: ERROR:database file appears corrupt (/d/e.fdb)\ngbak: ERROR:    wrong page "
                                   "type\ngbak: ERROR:    " + tipoErrado + "\ngbak: ERROR:    gds_$compile_request "
                                   "failed\ngbak: ERROR:    Exiting before completion due to errors\ngbak:Exiting "
                                   "before completion due to errors\n";
    const struct {
        std::string Texto;
        TTipoProcesso Tipo;
        bool Corrompido, Invalido;
        std::string Mensagem;
    } casos[] = {
        {"gbak: ERROR:" + invalido + "\ngbak: ERROR:    IProvider::attachDatabase failed when loading mapping "
         "cache\ngbak:Exiting before completion due to errors\n",
         T::tpBackup, true, true, invalido},
        {invalido + "\n-IProvider::attachDatabase failed when loading mapping cache\n", T::tpVerificacao, true, true,
         invalido},
        // gbak through the remote protocol, and through the service manager.
        {"gbak: ERROR:" + cifrada + " | gbak: ERROR:    IProvider::attachDatabase failed when loading mapping cache | "
         "gbak:Exiting before completion due to errors | ",
         T::tpBackup, true, false, cifrada},
        {"gbak:readied database /d/e.fdb for backup\ngbak: ERROR:" + cifrada +
             "\ngbak: ERROR:    gds_$compile_request failed\ngbak: ERROR:    Exiting before completion due to errors\n"
             "gbak:Exiting before completion due to errors\n",
         T::tpBackup, true, false, cifrada},
        {cifrada + "\n", T::tpVerificacao, true, false, cifrada},
        // A page of the wrong type, through the service manager and through
        // the remote protocol; the line alone, without the corruption, is
        // not quoted.
        {corrompido, T::tpBackup, true, false, tipoErrado},
        {"gbak: ERROR:database file appears corrupt (/d/e.fdb) | gbak: ERROR:    wrong page type | gbak: ERROR:    " +
             tipoErrado + " | gbak: ERROR:gds_$receive failed | gbak:Exiting before completion due to errors | ",
         T::tpBackup, true, false, tipoErrado},
        {"gbak: ERROR:    " + tipoErrado + "\n", T::tpBackup, false, false, ""},
        {corrompido, T::tpRestore, false, false, ""},
        // Said corrupt as well: corrupt, nothing quoted.
        {"gbak: ERROR:database file appears corrupt (/d/e.fdb)\ngbak: ERROR:" + invalido +
             "\ngbak:Exiting before completion due to errors\n",
         T::tpBackup, true, false, ""},
        {"gbak: ERROR:" + cifrada + "\ngbak: ERROR:" + invalido + "\n", T::tpBackup, true, false, cifrada},
        {"gbak: ERROR:" + cifrada + "\ngbak:Exiting before completion due to errors\n", T::tpRestore, false, false,
         ""},
        {"gbak: ERROR:" + invalido + "\n", T::tpRestore, false, false, ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Texto);
        const TVeredictoSaida v = VeredictoSaida(caso.Texto, caso.Tipo);
        EXPECT_EQ(v.BancoCorrompido, caso.Corrompido);
        EXPECT_EQ(v.BancoInvalido, caso.Invalido);
        EXPECT_EQ(v.MensagemBanco, caso.Mensagem);
        EXPECT_FALSE(v.BancoIndisponivel);
    }
}

// The capture file is read whole, a block at a time: the texts count at
// any distance from its end, after megabytes of progress lines and after a
// line far longer than the part of it that is read.
TEST(VeredictoSaidaTest, TheWholeCaptureFileIsRead) {
    teste::PastaTemporaria pasta;
    const std::string arquivo = pasta / "output_gbak_backup_1.tmp";
    const std::string corrompido =
        "gbak: ERROR:database file appears corrupt (/d/e.fdb)\ngbak: ERROR:    wrong page type\n"
        "gbak: ERROR:    page 188 is of wrong type (expected data, found index B-tree)\n";
    const auto Escreve = [&](const std::string& pAntes, const std::string& pTexto, int pLinhasDepois) {
        std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
        saida << pAntes << pTexto;
        for (int i = 0; i < pLinhasDepois; ++i) saida << "gbak: ERROR:    gds_$receive failed\n";
        saida << "gbak:Exiting before completion due to errors\n";
    };
    // Read from an open file whose offset stands at its end, as the runner
    // leaves it: the verdict reads from the start and moves no offset.
    const auto Veredicto = [&](const std::string& pCaminho) {
        TDescritorArquivo aberto = TDescritorArquivo::Abre(pCaminho, O_RDONLY);
        if (aberto.Aberto()) ::lseek(aberto.Descritor(), 0, SEEK_END);
        const TVeredictoSaida v = VeredictoArquivoSaida(aberto, TTipoProcesso::tpBackup);
        if (aberto.Aberto()) {
            const off_t onde = ::lseek(aberto.Descritor(), 0, SEEK_CUR);
            EXPECT_EQ(onde, ::lseek(aberto.Descritor(), 0, SEEK_END));
        }
        return v;
    };
    std::string progresso;
    for (int i = 0; progresso.size() < 3 * 1024 * 1024; ++i)
        progresso += "gbak:    writing data for table T" + std::to_string(i) + "\ngbak: " + std::to_string(i) +
                     " records written\n";
    const std::string linhaLonga = "gbak:" + std::string(3 * 1024 * 1024, 'x') + "\n";
    const struct {
        const char* Nome;
        std::string Antes;
        int Depois;
    } casos[] = {
        {"at the end", "", 0},
        {"twentieth from the end", "", 17},
        {"after megabytes of progress", progresso, 0},
        {"far from the end", "", 100000},
        {"after a line longer than what is read of it", linhaLonga, 3},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Escreve(caso.Antes, corrompido, caso.Depois);
        EXPECT_TRUE(Veredicto(arquivo).BancoCorrompido);
        Escreve(caso.Antes, "gbak: ERROR:I/O error during \"open\" operation for file \"/d/e.fdb\"\n"
                            "gbak: ERROR:    Error while trying to open file\ngbak: ERROR:    Permission denied\n",
                caso.Depois);
        const TVeredictoSaida v = Veredicto(arquivo);
        EXPECT_TRUE(v.BancoIndisponivel);
        EXPECT_EQ(v.MotivoAberturaBanco, "Permission denied");
    }
    // A line is judged by its first LinhaMaximaVeredicto bytes.
    Escreve("", "gbak: ERROR:" + std::string(LinhaMaximaVeredicto, ' ') + "database file appears corrupt\n", 0);
    EXPECT_FALSE(Veredicto(arquivo).BancoCorrompido);
    // Nothing to read: no flag.
    const TVeredictoSaida nada = Veredicto(pasta / "nao-existe.tmp");
    EXPECT_FALSE(nada.BancoCorrompido || nada.BancoIndisponivel || nada.BackupIndisponivel);
}

}  // namespace
}  // namespace tv
