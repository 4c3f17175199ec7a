#include "platform/FirebirdCliente.h"

#include <ibase.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/Texto.h"
#include "platform/TextoWin1252.h"

namespace tv::fb {

namespace {

// The client library reads database file names in the character set of the
// process's LC_CTYPE; a program that never chose a locale is in "C" (ASCII),
// where a path such as "/dados/Gestão.fdb" cannot be opened. This system's
// paths are UTF-8.
void PreparaLocale() {
    const char* atual = std::setlocale(LC_CTYPE, nullptr);
    if (atual && (std::strcmp(atual, "C") == 0 || std::strcmp(atual, "POSIX") == 0))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The codes by which the client or the server says that the attachment is
// gone: killed (through MON$ATTACHMENTS) or shut down, or the network
// connection to the server broken (a server restart).
bool LigacaoPerdida(const intptr_t* pVetor) {
    static constexpr intptr_t Codigos[] = {isc_att_shutdown,  isc_shutdown,      isc_network_error,
                                           isc_net_read_err,  isc_net_write_err, isc_lost_db_connection,
                                           isc_conn_lost};
    // Each entry is a kind, then its value (a counted string: length and
    // pointer).
    for (const intptr_t* p = pVetor; p && *p != isc_arg_end; p += (*p == isc_arg_cstring ? 3 : 2))
        if (*p == isc_arg_gds && std::find(std::begin(Codigos), std::end(Codigos), p[1]) != std::end(Codigos))
            return true;
    return false;
}

}  // namespace

Firebird::IMaster* Mestre() {
    static Firebird::IMaster* const mestre = [] {
        PreparaLocale();
        return Firebird::fb_get_master_interface();
    }();
    return mestre;
}

Firebird::IProvider* Provedor() {
    // Never released: the client library tears itself down at process exit.
    static Firebird::IProvider* const provedor = Mestre()->getDispatcher();
    return provedor;
}

Firebird::IUtil* Util() {
    static Firebird::IUtil* const util = Mestre()->getUtilInterface();
    return util;
}

ESQLError ErroDoStatus(Firebird::IStatus* pStatus) {
    std::vector<char> buffer(4096);
    unsigned tamanho = 0;
    for (;;) {
        tamanho = Util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), pStatus);
        if (tamanho + 1 < buffer.size() || buffer.size() >= (1u << 20)) break;
        buffer.resize(buffer.size() * 2);
    }
    std::string texto(buffer.data(), std::min<std::size_t>(tamanho, buffer.size() - 1));
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
    // Values inside the server's text come in the connection's character
    // set, names of the metadata in UTF-8, both within one message.
    texto = TextoMistoParaUtf8(texto);
    const intptr_t* vetor = pStatus->getErrors();
    const std::int64_t gds = (vetor && vetor[0] == isc_arg_gds) ? vetor[1] : 0;
    const int sqlcode = vetor ? static_cast<int>(isc_sqlcode(vetor)) : 0;
    if (texto.empty()) texto = "Erro do Firebird " + std::to_string(gds);
    return ESQLError(texto, gds, sqlcode, LigacaoPerdida(vetor));
}

Status::Status() : BaseStatusWrapper(Mestre()->getStatus()) {}
Status::~Status() { status->dispose(); }

void Status::checkException(Status* pStatus) {
    if (pStatus->dirty && (pStatus->getState() & Firebird::IStatus::STATE_ERRORS)) {
        ESQLError erro = ErroDoStatus(pStatus->status);
        pStatus->clearException();
        throw erro;
    }
}

StatusSilencioso::StatusSilencioso() : CheckStatusWrapper(Mestre()->getStatus()) {}
StatusSilencioso::~StatusSilencioso() { status->dispose(); }

}  // namespace tv::fb
