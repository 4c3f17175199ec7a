#include "platform/SqlBlob.h"

#include <algorithm>

#include "platform/SqlErro.h"

namespace tv::fb {

namespace {
// A segment's length is a 16-bit number.
constexpr std::size_t TamanhoSegmento = 32768;
}  // namespace

namespace {

// Runs pAcao on an open BLOB. When the attachment is gone, the BLOB is left
// for the attachment's release (after the connection cut the network link):
// releasing it now would wait for a server that may never answer.
template <class F>
void NoBlob(Ref<Firebird::IBlob>& pBlob, F&& pAcao) {
    try {
        pAcao();
    } catch (const ESQLError& e) {
        if (e.LigacaoPerdida()) pBlob.Solta();
        throw;
    }
}

}  // namespace

ISC_QUAD EscreveBlob(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao, std::string_view pBytes) {
    Status status;
    ISC_QUAD id{};
    Ref<Firebird::IBlob> blob(pAnexo->createBlob(&status, pTransacao, &id, 0, nullptr));
    NoBlob(blob, [&] {
        for (std::size_t inicio = 0; inicio < pBytes.size(); inicio += TamanhoSegmento) {
            const std::size_t tamanho = std::min(TamanhoSegmento, pBytes.size() - inicio);
            blob->putSegment(&status, static_cast<unsigned>(tamanho), pBytes.data() + inicio);
        }
        blob->close(&status);
    });
    blob.Solta();
    return id;
}

std::string LeBlob(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao, ISC_QUAD pId) {
    Status status;
    Ref<Firebird::IBlob> blob(pAnexo->openBlob(&status, pTransacao, &pId, 0, nullptr));
    std::string conteudo;
    NoBlob(blob, [&] {
        char buffer[TamanhoSegmento];
        for (;;) {
            unsigned lidos = 0;
            const int resultado = blob->getSegment(&status, sizeof buffer, buffer, &lidos);
            if (resultado != Firebird::IStatus::RESULT_OK && resultado != Firebird::IStatus::RESULT_SEGMENT) break;
            conteudo.append(buffer, lidos);
        }
        blob->close(&status);
    });
    blob.Solta();
    return conteudo;
}

}  // namespace tv::fb
