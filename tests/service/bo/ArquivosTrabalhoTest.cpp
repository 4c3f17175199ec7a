// The work identifier, the identifier inside a work-file name and the
// recognition of this service's work files among look-alikes.
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/ProcessosBO.h"

namespace tv {
namespace {

// Pins three string functions to fixed tables, with no file, clock or database involved. One
// builds the identifier from company, plan and start time, one cuts it back out of a file name by
// position alone, and one accepts a name only when prefix, identifier and extension all fit. The
// cutter is lenient and answers even for odd names, while the recogniser returns an empty optional
// for them, so the two are not interchangeable.
TEST(ArquivosTrabalhoTest, WorkIdentifierIsCompanyPlanAndStartToTheSecond) {
    EXPECT_EQ(IdentificadorTrabalho(12, "abc", EncodeDateTime(2026, 12, 14, 10, 30, 0, 0)), "12_abc_14122026103000");
    // The 999 milliseconds are dropped, not rounded up to second 10, and single digits are padded,
    // so 5 January 07:08:09 still gives 14 digits.
    EXPECT_EQ(IdentificadorTrabalho(4321, "plano-2", EncodeDateTime(2026, 1, 5, 7, 8, 9, 999)),
              "4321_plano-2_05012026070809");
}

TEST(ArquivosTrabalhoTest, IdentifierInsideANameTakesTheLastThreePieces) {
    // Pieces are counted from the end, so the underscore inside RESTORE_TMP_ does no harm. Two
    // pieces, as in "a_b", give an empty string, and "1_2_3" passes although 3 is no date.
    const struct {
        const char* Nome;
        const char* Esperado;
    } casos[] = {
        {"BACKUP_12_abc_14122026103000.FBK", "12_abc_14122026103000"},
        {"BACKUP_7_x_01012026000000.FBK", "7_x_01012026000000"},
        {"RESTORE_TMP_7_x_01012026000000.FB", "7_x_01012026000000"},
        {"12_abc_14122026103000", "12_abc_14122026103000_"},  // no extension: a trailing "_"
        {"a_b", ""},
        {"", ""},
        {"   ", ""},
        {"x_1_2_3.tmp", "1_2_3"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(IdentificadorDoNome(caso.Nome), caso.Esperado) << caso.Nome;
        // The static method must agree with the free function on every row.
        EXPECT_EQ(TProcessosBO::RetornaIdentificadorUnicoNome(caso.Nome), caso.Esperado) << caso.Nome;
    }
}

TEST(ArquivosTrabalhoTest, OnlyThisServicesWorkFilesAreRecognised) {
    const std::string id = "4321_plano-2_10062026143000";
    const struct {
        std::string Nome;
        const char* Prefixo;  // null: not a work file
    } casos[] = {
        {"BACKUP_" + id + ".FBK", PrefixoBackup},
        {"RESTORE_TMP_" + id + ".FB", PrefixoRestoreTemporario},
        {id + ".zip", ""},
        {id + ".qvx", ""},
        {id + ".001", ""},
        {"output_gfix_" + id + ".tmp", PrefixoSaidaGfix},
        {"output_gbak_backup_" + id + ".tmp", PrefixoSaidaGbakBackup},
        {"output_gbak_restore_" + id + ".tmp", PrefixoSaidaGbakRestore},
        {"." + id + ".zip.a1B2c3", ""},  // a step's output still being written
        {".BACKUP_" + id + ".FBK.Zz9yX8", PrefixoBackup},
        // Look-alikes: the operator's files, other programs', broken names.
        {"relatorio.pdf", nullptr},
        {"BACKUP_.FBK", nullptr},
        {"BACKUP_" + id, nullptr},  // no extension
        {id + ".", nullptr},
        {".zip", nullptr},
        {"BACKUP_4321_plano-2_1006202614300.FBK", nullptr},    // 13 digits
        {"BACKUP_4321_plano-2_1006202614300x.FBK", nullptr},   // not digits
        {"BACKUP_4321__10062026143000.FBK", nullptr},          // empty plan part
        {"BACKUP_x_4321_plano-2_10062026143000.FBK", nullptr}, // four parts
        {"copia_" + id + ".zip", nullptr},
        {"meu_" + id + ".qvx", nullptr},
        {"4321_plano.2_10062026143000.zip", nullptr},
        {"../" + id + ".zip", nullptr},
        {"", nullptr},
    };
    for (const auto& caso : casos) {
        const auto arquivo = ReconheceArquivoTrabalho(caso.Nome);
        ASSERT_EQ(arquivo.has_value(), caso.Prefixo != nullptr) << caso.Nome;
        // Null rows end here, before the empty optional is dereferenced; an empty prefix is still
        // a recognised file.
        if (!arquivo) continue;
        EXPECT_EQ(arquivo->Prefixo, caso.Prefixo) << caso.Nome;
        EXPECT_EQ(arquivo->Identificador, id) << caso.Nome;
    }
}

}  // namespace
}  // namespace tv
