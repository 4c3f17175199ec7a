// The verdict on a failed tool's last lines, on the texts Firebird 3's gbak
// and gfix print (as RetornaUltimasLinhasArquivo joins them).
#include <gtest/gtest.h>

#include "service/bo/VeredictoSaida.h"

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

}  // namespace
}  // namespace tv
