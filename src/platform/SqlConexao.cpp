/*
 * Opens and closes the attachment to the database, runs its explicit and automatic transactions,
 * and keeps the registered queries in step with both. Commands get the attachment from
 * AnexoParaComando, which refuses them after a loss or an interruption. When the link drops, Perde
 * releases everything locally and, if a transaction was open, records the loss until Commit or
 * Rollback acknowledges it. Interrompe may run on another thread, so changes to the attachment
 * pointer are made under vTravaAnexo; the rest belongs to the owner's thread.
 */
#include "platform/SqlConexao.h"

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/FirebirdCliente.h"
#include "platform/SqlCaminho.h"
#include "platform/SqlComando.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlMensagem.h"
#include "platform/TextoWin1252.h"

namespace tv {

namespace {

constexpr const char* OperacaoInterrompida =
    "Operação interrompida: a conexão com o banco de dados não executa mais comandos até ser fechada.";

constexpr const char* TransacaoPerdida =
    "A conexão com o banco de dados foi perdida durante a transação e o servidor desfez o que ela fez; "
    "encerre a transação (Rollback) antes de continuar.";

// Ends a transaction that is being abandoned; the interface is gone afterwards.
void DescartaTransacao(Firebird::ITransaction* pTransacao) {
    // A successful rollback consumes the interface; after a failed one it is still held and has to
    // be released here. The error itself is dropped.
    fb::StatusSilencioso status;
    pTransacao->rollback(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) pTransacao->release();
}

// The client reports a server that took the socket and never answered as a
// rejected connection once the time-out has passed.
bool TempoEsgotado(const ESQLError& pErro, int pLimiteSegundos, std::chrono::steady_clock::duration pDecorrido) {
    if (pLimiteSegundos <= 0) return false;
    if (pErro.GdsCode() != isc_connect_reject && !pErro.LigacaoPerdida()) return false;
    // The 250 ms allow for a client that gives up slightly early: with a limit of 5 s, a failure
    // after 4.8 s counts as a time-out and one after 4.7 s does not.
    return pDecorrido + std::chrono::milliseconds(250) >= std::chrono::seconds(pLimiteSegundos);
}

}  // namespace

void InicializaClienteFirebird() { fb::Provedor(); }

TSQLConnection::~TSQLConnection() {
    Close();
    // A query may outlive its connection; clearing its pointer keeps it from calling back into a
    // destroyed object.
    for (TSQLQuery* consulta : vConsultas) consulta->vConexao = nullptr;
}

void TSQLConnection::Anexa(bool pCriar, int pTamanhoPagina) {
    if (vParametros.Database.empty()) throw EDatabaseError("Caminho do banco de dados não informado");
    const std::string caminho = CaminhoPeloServidor(vParametros.Database);
    fb::Status status;
    // The builder is not held by a Ref, so each way out of this method disposes of it by hand.
    Firebird::IXpbBuilder* dpb = fb::Util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    const auto inicio = std::chrono::steady_clock::now();
    try {
        if (!vParametros.User_Name.empty()) dpb->insertString(&status, isc_dpb_user_name, vParametros.User_Name.c_str());
        if (!vParametros.Password.empty()) dpb->insertString(&status, isc_dpb_password, vParametros.Password.c_str());
        dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
        // Even a path that slipped through without a host must not reach the
        // embedded engine.
        dpb->insertString(&status, isc_dpb_config, "Providers=Remote");
        // Bounds only the opening: statements that run long are not cut.
        if (vParametros.ConnectTimeout > 0) dpb->insertInt(&status, isc_dpb_connect_timeout, vParametros.ConnectTimeout);
        if (pCriar) {
            dpb->insertInt(&status, isc_dpb_page_size, pTamanhoPagina);
            dpb->insertString(&status, isc_dpb_set_db_charset, "WIN1252");
            dpb->insertInt(&status, isc_dpb_sql_dialect, vParametros.SQLDialect);
        }
        // The buffer belongs to the builder, so it is fetched after the last insert and the
        // builder must live until the attach returns.
        const unsigned tamanho = dpb->getBufferLength(&status);
        const unsigned char* buffer = dpb->getBuffer(&status);
        // The attach runs as an argument, before TrocaAnexo takes the lock, so a slow server does
        // not block Interrompe meanwhile.
        TrocaAnexo(pCriar ? fb::Provedor()->createDatabase(&status, caminho.c_str(), tamanho, buffer)
                          : fb::Provedor()->attachDatabase(&status, caminho.c_str(), tamanho, buffer));
    } catch (const ESQLError& e) {
        dpb->dispose();
        // Only the message changes; the original codes are kept for callers that test them.
        if (TempoEsgotado(e, vParametros.ConnectTimeout, std::chrono::steady_clock::now() - inicio))
            throw ESQLError("Tempo esgotado: o servidor de banco de dados não respondeu à conexão em " +
                                std::to_string(vParametros.ConnectTimeout) + " s.",
                            e.GdsCode(), e.SQLCode());
        throw;
    } catch (...) {
        dpb->dispose();
        throw;
    }
    dpb->dispose();
    // Taken over only after success, so later statements use the dialect this attachment was
    // opened with even if the parameters change.
    vDialeto = vParametros.SQLDialect;
}

void TSQLConnection::Open() {
    // Opening an open connection does nothing. The page size is ignored when not creating.
    if (!Connected()) Anexa(false, 0);
}

void TSQLConnection::Close() {
    // The order matters: queries let go first, then the transaction is undone, then the attachment
    // goes, since each depends on the next. Work not committed is lost.
    for (TSQLQuery* consulta : vConsultas) consulta->FechaPelaConexao();
    if (vAnexo) {
        if (vTransacao) {
            DescartaTransacao(vTransacao);
            vTransacao = nullptr;
        }
        // Taken out of the member before detaching, so an Interrompe from another thread finds
        // null instead of an interface that is going away.
        Firebird::IAttachment* anexo = TrocaAnexo(nullptr);
        fb::StatusSilencioso status;
        anexo->detach(&status);
        if (status.getState() & Firebird::IStatus::STATE_ERRORS) anexo->release();
    }
    // Closing is what lifts an interruption; a later Open starts afresh.
    vInterrompida = false;
}

// Hands the previous attachment back without releasing it; that is left to the caller.
Firebird::IAttachment* TSQLConnection::TrocaAnexo(Firebird::IAttachment* pAnexo) {
    std::lock_guard<std::mutex> guarda(vTravaAnexo);
    Firebird::IAttachment* anterior = vAnexo;
    vAnexo = pAnexo;
    return anterior;
}

void TSQLConnection::Interrompe() {
    // Held through the cancel, so the owner's thread cannot swap out and release the attachment
    // during the call.
    std::lock_guard<std::mutex> guarda(vTravaAnexo);
    // Set before the cancel and even without an attachment, so commands that start afterwards are
    // refused too, not just the one running.
    vInterrompida = true;
    if (!vAnexo) return;
    // Only asks: the statement being cancelled fails on the owner's thread.
    fb::StatusSilencioso status;
    vAnexo->cancelOperation(&status, fb_cancel_raise);
}

void TSQLConnection::ExigeNaoInterrompida() const {
    if (!vInterrompida.load()) return;
    // A minimal status vector, built only so that isc_sqlcode can give the SQL code that goes with
    // a cancelled operation.
    static const intptr_t Cancelada[] = {isc_arg_gds, isc_cancelled, isc_arg_end};
    throw ESQLError(OperacaoInterrompida, isc_cancelled, static_cast<int>(isc_sqlcode(Cancelada)));
}

void TSQLConnection::AbortaLigacao() {
    if (!vAnexo) return;
    fb::StatusSilencioso status;
    // Unlike the raise used by Interrompe, abort shuts the connection down without waiting for the
    // server.
    vAnexo->cancelOperation(&status, fb_cancel_abort);
}

void TSQLConnection::SoltaAnexo() {
    // The client's side of the network connection is closed first: a
    // release would otherwise tell the server of the detach and wait for an
    // answer that a server which dropped the attachment may never send.
    AbortaLigacao();
    // Everything that hangs on the attachment goes, without a word to the
    // server.
    for (TSQLQuery* consulta : vConsultas) consulta->SoltaPelaConexao();
    // Released rather than rolled back, since a rollback would need the server; the transaction
    // goes before the attachment it hangs on.
    if (vTransacao) vTransacao->release();
    vTransacao = nullptr;
    if (Firebird::IAttachment* anexo = TrocaAnexo(nullptr)) anexo->release();
}

// Must be called from inside a catch block, because the bare throw at the end passes on the
// exception being handled; with none active the program would terminate.
void TSQLConnection::Perde(const ESQLError& pErro) {
    // Read first, because SoltaAnexo clears vTransacao.
    const bool comTransacao = vTransacao != nullptr;
    SoltaAnexo();
    if (comTransacao) {
        // Kept as well as thrown: until the transaction is ended, further commands fail with this
        // same error instead of running outside the transaction the caller believes in.
        vPerda.emplace(TransacaoPerdida + std::string("\n") + pErro.what(), pErro.GdsCode(), pErro.SQLCode(), true);
        throw *vPerda;
    }
    throw;
}

bool TSQLConnection::VerificaLigacao() {
    if (!vAnexo) return false;
    try {
        Protegido([&] {
            fb::Status status;
            // A lost link is the answer false; other errors, which do not prove a loss, are passed
            // on.
            vAnexo->ping(&status);
        });
        return true;
    } catch (const ESQLError& e) {
        if (e.LigacaoPerdida()) return false;
        throw;
    }
}

std::unique_ptr<TSQLConnection> TSQLConnection::CloneConnection() const {
    // Only the parameters are copied: the clone has its own attachment and starts with no
    // transaction or queries.
    auto clone = std::make_unique<TSQLConnection>(vParametros);
    if (Connected()) clone->Open();
    return clone;
}

void TSQLConnection::CreateDatabase(int pTamanhoPagina) {
    if (Connected()) throw EDatabaseError("CreateDatabase numa conexão já aberta");
    Anexa(true, pTamanhoPagina);
}

void TSQLConnection::DropDatabase() {
    ExigeConectada();
    // Cursors and the transaction are ended first, as they cannot outlive the database.
    for (TSQLQuery* consulta : vConsultas) consulta->FechaPelaConexao();
    if (vTransacao) {
        DescartaTransacao(vTransacao);
        vTransacao = nullptr;
    }
    Protegido([&] {
        // Held through the call: the interface is gone once it succeeds.
        std::lock_guard<std::mutex> guarda(vTravaAnexo);
        fb::Status status;
        vAnexo->dropDatabase(&status);
        // Assigned directly because TrocaAnexo would lock the same non-recursive mutex again. A
        // failed drop throws before this line and keeps the attachment.
        vAnexo = nullptr;
    });
}

void TSQLConnection::ExigeConectada() const {
    if (!Connected()) throw EDatabaseError("A conexão com o banco de dados não está aberta");
}

Firebird::ITransaction* TSQLConnection::NovaTransacao(TTransIsolationLevel pIsolamento, bool pSomenteLeitura) {
    std::vector<unsigned char> tpb{isc_tpb_version3, static_cast<unsigned char>(pSomenteLeitura ? isc_tpb_read : isc_tpb_write)};
    // Repeatable read gets a snapshot of the whole transaction. The other levels get read
    // committed, where rec_version lets a reader take the latest committed version of a row that
    // someone else is changing.
    if (pIsolamento == TTransIsolationLevel::xilREPEATABLEREAD) {
        tpb.push_back(isc_tpb_concurrency);
    } else {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    }
    // With nowait a lock conflict fails at once, so a lock time-out is sent only along with wait.
    tpb.push_back(static_cast<unsigned char>(vParametros.WaitOnLocks ? isc_tpb_wait : isc_tpb_nowait));
    if (vParametros.WaitOnLocks && vParametros.LockTimeout > 0) {
        // Its value: a length byte, then the number, least significant byte
        // first.
        const auto segundos = static_cast<std::uint32_t>(vParametros.LockTimeout);
        tpb.insert(tpb.end(), {static_cast<unsigned char>(isc_tpb_lock_timeout), 4});
        // A time-out of 300 s is written as 44, 1, 0, 0, because 300 = 1 * 256 + 44.
        for (int i = 0; i < 4; ++i) tpb.push_back(static_cast<unsigned char>(segundos >> (8 * i)));
    }
    return Protegido([&] {
        fb::Status status;
        return vAnexo->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data());
    });
}

void TSQLConnection::StartTransaction(TTransIsolationLevel pIsolamento, bool pSomenteLeitura) {
    // Transactions do not nest: a second start raises and leaves the first one untouched.
    if (InTransaction()) throw EDatabaseError("Já existe uma transação ativa nesta conexão");
    ExigeConectada();
    ExigeNaoInterrompida();
    vTransacao = NovaTransacao(pIsolamento, pSomenteLeitura);
}

void TSQLConnection::Commit() {
    if (vPerda) {
        // Copied before the reset destroys it. The loss is reported once as a failed commit, and
        // the connection can then be used for a new transaction.
        const ESQLError perda = *vPerda;
        vPerda.reset();
        throw ESQLError("Nada foi confirmado: " + std::string(perda.what()), perda.GdsCode(), perda.SQLCode(), true);
    }
    if (!vTransacao) throw EDatabaseError("Nenhuma transação ativa para confirmar");
    ExigeNaoInterrompida();
    // The queries are told while the transaction is still alive, before the commit consumes it.
    for (TSQLQuery* consulta : vConsultas) consulta->TransacaoTerminando(vTransacao);
    Protegido([&] {
        fb::Status status;
        vTransacao->commit(&status);
    });
    // Not reached when the commit throws, so a transaction the server refused to commit is still
    // there for Rollback.
    vTransacao = nullptr;
}

void TSQLConnection::Rollback() {
    if (vPerda) {
        // The server undid it already.
        vPerda.reset();
        return;
    }
    if (!vTransacao) throw EDatabaseError("Nenhuma transação ativa para cancelar");
    // No check for an interruption here: undoing the work stays possible when commands are
    // refused.
    for (TSQLQuery* consulta : vConsultas) consulta->TransacaoTerminando(vTransacao);
    fb::StatusSilencioso status;
    vTransacao->rollback(&status);
    if (!(status.getState() & Firebird::IStatus::STATE_ERRORS)) {
        vTransacao = nullptr;
        return;
    }
    ESQLError erro = fb::ErroDoStatus(&status);
    if (erro.LigacaoPerdida()) {
        // With the attachment the server undid the transaction: what was
        // asked for is done.
        SoltaAnexo();
        return;
    }
    // For other failures the interface is given up as well, so the connection is left without a
    // transaction although the error is raised.
    vTransacao->release();
    vTransacao = nullptr;
    throw erro;
}

Firebird::IAttachment* TSQLConnection::AnexoParaComando() {
    // Checked before the open test: a loss also leaves the connection closed, and the plain "not
    // open" message would hide that the transaction was undone.
    if (vPerda) throw *vPerda;
    ExigeConectada();
    ExigeNaoInterrompida();
    return vAnexo;
}

Firebird::ITransaction* TSQLConnection::NovaTransacaoAutomatica(bool pInstantanea) {
    return NovaTransacao(pInstantanea ? TTransIsolationLevel::xilREPEATABLEREAD : TTransIsolationLevel::xilREADCOMMITTED,
                         false);
}

void TSQLConnection::TerminaAutomatica(Firebird::ITransaction* pTransacao, bool pConfirma) {
    // An interruption turns a requested commit into a rollback, and the caller is told by the
    // exception; a requested rollback stays silent.
    if (!pConfirma || vInterrompida.load()) {
        DescartaTransacao(pTransacao);
        if (pConfirma) ExigeNaoInterrompida();
        return;
    }
    fb::StatusSilencioso status;
    pTransacao->commit(&status);
    if (!(status.getState() & Firebird::IStatus::STATE_ERRORS)) return;
    ESQLError erro = fb::ErroDoStatus(&status);
    if (erro.LigacaoPerdida()) {
        // The link is cut before the release, which could otherwise wait on a server that no
        // longer answers.
        AbortaLigacao();
        pTransacao->release();
        try {
            // Thrown and caught on the spot to give Perde the active exception that its bare throw
            // needs.
            throw erro;
        } catch (const ESQLError& e) {
            Perde(e);
        }
    }
    // The transaction is still open after a failed commit, so it is undone before the error goes
    // out.
    DescartaTransacao(pTransacao);
    throw erro;
}

void TSQLConnection::LiberaComandosOciosos(const TSQLQuery* pExceto) {
    for (TSQLQuery* consulta : vConsultas)
        if (consulta != pExceto) consulta->LiberaComandoOcioso();
}

// The list holds plain pointers and owns nothing, so a query has to be taken out before it is
// destroyed. The loops over the list also require that the methods they call neither add nor
// remove queries.
void TSQLConnection::Registra(TSQLQuery* pConsulta) { vConsultas.push_back(pConsulta); }

void TSQLConnection::Desregistra(TSQLQuery* pConsulta) { std::erase(vConsultas, pConsulta); }

std::int64_t TSQLConnection::ExecuteDirect(const std::string& pSQL) {
    TSQLQuery consulta(this);
    consulta.SetSQL(pSQL);
    consulta.ExecutaDescartandoLinhas();
    // Read while the local query is alive, since its destruction takes the statement and the count
    // with it.
    return consulta.RowsAffected();
}

}  // namespace tv
