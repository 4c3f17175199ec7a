/*
 * Recognises the companion program among the database's attachments and tells how much of that
 * list the login can see. CompanheiroConectado reads the monitoring table and passes each client
 * path to ProcessoDoCompanheiro, stopping at the first match. A false answer from it means little
 * unless VisaoDosAnexos reports that the login sees every attachment.
 */
#include "service/controller/ProgramaCompanheiro.h"

#include <unistd.h>

#include "platform/PastaAplicacao.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"

namespace tv {

namespace {

constexpr std::string_view NomeCompanheiro = "VandoroTidevault";

}  // namespace

bool ProcessoDoCompanheiro(std::string_view pProcesso) {
    // Both separators are searched because a Windows client's path may be read on Linux. A bare
    // file name has neither and is used whole.
    const size_t barra = pProcesso.find_last_of("/\\");
    std::string_view nome = barra == std::string_view::npos ? pProcesso : pProcesso.substr(barra + 1);
    // The size test keeps a name that is just ".exe" from being cut to nothing.
    if (nome.size() > 4 && IguaisSemCaixaAscii(nome.substr(nome.size() - 4), ".exe"))
        nome.remove_suffix(4);
    return IguaisSemCaixaAscii(nome, NomeCompanheiro);
}

bool CompanheiroConectado(TSQLConnection& pConexao) {
    TSQLQuery consulta(&pConexao);
    consulta.SetSQL(
        "SELECT MON$REMOTE_PROCESS, MON$REMOTE_PID FROM MON$ATTACHMENTS "
        "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$REMOTE_PROCESS IS NOT NULL");
    consulta.Open();
    const std::string proprio = CaminhoExecutavel();
    const long pid = static_cast<long>(::getpid());
    for (; !consulta.Eof(); consulta.Next()) {
        const std::string processo = Apara(consulta.Fields(0).AsString());
        // Process id and path must both match, since a client on another machine may have the same
        // id. A row without an id is still judged by its name.
        if (!consulta.Fields(1).IsNull() && consulta.Fields(1).AsInteger() == pid && processo == proprio) continue;  // this service
        if (ProcessoDoCompanheiro(processo)) return true;
    }
    return false;
}

TVisaoAnexos VisaoDosAnexos(TSQLConnection& pConexao) {
    // The server's own rule for its monitoring tables: the login itself,
    // never whether some other user's attachment happens to be listed now.
    TSQLQuery consulta(&pConexao);
    consulta.SetSQL(
        "SELECT IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN' OR "
        "CURRENT_USER = (SELECT MON$OWNER FROM MON$DATABASE), 1, 0), CURRENT_USER FROM RDB$DATABASE");
    consulta.Open();
    TVisaoAnexos visao;
    // RDB$DATABASE holds exactly one row, so the fields are read without testing for the end.
    visao.VeTodos = consulta.Fields(0).AsInteger() == 1;
    visao.Usuario = Apara(consulta.Fields(1).AsString());
    return visao;
}

}  // namespace tv
