// The multipart body of a request: a part that cannot be opened raises
// before anything is sent, and leaves nothing of the body behind.
#include "platform/FormularioHttp.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "platform/SessaoCurl.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

TEST(FormularioHttpTest, APartThatCannotBeOpenedLeavesNoMemoryBehind) {
    // Each failed upload attempt made a body whose parts were never freed;
    // an upload retried for days must not grow the process.
    teste::PastaTemporaria pasta;
    TSessaoCurl sessao("http,https");
    const std::vector<TParteFormulario> partes = {
        TParteFormulario::Texto("cnpj", std::string(1000, '1')),
        TParteFormulario::Arquivo("file", pasta / "nao-existe.qvx", "77.qvx")};
    const auto tentativas = [&](int pQuantas) {
        for (int i = 0; i < pQuantas; ++i) {
            try {
                TFormularioHttp formulario(sessao, partes);
                ADD_FAILURE() << "made";
            } catch (const EFalhaTransporteHttp&) {
            }
        }
    };
    tentativas(100);  // the allocator's and the exception machinery's own first allocations
    const size_t antes = mallinfo2().uordblks;
    tentativas(5000);
    const size_t depois = mallinfo2().uordblks;
    // A body with its text part is over a kilobyte: 5000 lost would be
    // megabytes.
    EXPECT_LT(depois, antes + 256 * 1024) << "grew by " << (depois - antes) << " bytes";
}

}  // namespace
}  // namespace tv
