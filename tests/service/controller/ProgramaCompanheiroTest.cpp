// Which client programs, as the server lists their attachments, are the
// companion desktop program: its file name in a Linux or a Windows path, in
// any letter case, with or without ".exe"; never this service, nor a name
// that only contains it.
#include <gtest/gtest.h>

#include "service/controller/ProgramaCompanheiro.h"

namespace tv {
namespace {

TEST(ProgramaCompanheiroTest, TheDesktopProgramIsKnownByItsFileNameInAnyForm) {
    const struct {
        const char* processo;
        bool companheiro;
    } casos[] = {
        {"/opt/vandoro/VandoroTidevault", true},
        {"C:\\Program Files\\Vandoro\\VandoroTidevault.exe", true},
        {"c:\\vandoro\\VANDOROTIDEVAULT.EXE", true},
        {"VandoroTidevault", true},
        {"/opt/vandoro/ServicoVandoroTidevault", false},
        {"C:\\Vandoro\\ServicoVandoroTidevault.exe", false},
        {"/opt/vandoro/VandoroTidevault2", false},
        {"/opt/VandoroTidevault/isql-fb", false},
        {"/usr/bin/isql-fb", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ProcessoDoCompanheiro(c.processo), c.companheiro) << c.processo;
}

}  // namespace
}  // namespace tv
