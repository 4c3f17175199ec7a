// The name of an upload part: the file's extension becomes the part's
// number, three digits at least.
#include "foundation/FilesUtil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "support/ArquivosDeTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

// Each row is a path, a part number and the expected name. The number is padded to three digits
// but not cut: 10 gives .010, 1000 stays .1000. Just the last extension goes, so a.tar.gz becomes
// a.tar.003. The dot in the folder of /w.d/sem is no extension, and a name without one gains it.
TEST(NomeParteUploadTest, ExtensionBecomesThePartNumber) {
    const std::vector<std::tuple<std::string, int64_t, std::string>> casos = {
        {"/w/3f2a.qvx", 1, "/w/3f2a.001"},   {"/w/3f2a.qvx", 10, "/w/3f2a.010"},
        {"/w/3f2a.qvx", 999, "/w/3f2a.999"}, {"/w/3f2a.qvx", 1000, "/w/3f2a.1000"},
        {"/w/3f2a.qvx", 65535, "/w/3f2a.65535"}, {"/w/sem", 2, "/w/sem.002"},
        {"/w.d/sem", 2, "/w.d/sem.002"},     {"/w/a.tar.gz", 3, "/w/a.tar.003"},
        {"/w/a.001", 2, "/w/a.002"},
    };
    for (const auto& [arquivo, numero, esperado] : casos) EXPECT_EQ(NomeParteUpload(arquivo, numero), esperado);
}

}  // namespace
}  // namespace tv
