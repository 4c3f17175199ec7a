/*
 * Prepares one statement, keeps what the server says about it, and runs it as often as needed. The
 * constructor fills the type, cursor flag, metadata and columns; Mensagem then builds the input
 * that Executa or AbreCursor sends. Both reset the state from which LinhasAfetadas answers, so a
 * count belongs to the latest run.
 */
#include "platform/SqlComando.h"

#include "platform/SqlErro.h"
#include "platform/SqlMensagem.h"

namespace tv::fb {

TComandoPreparado::TComandoPreparado(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao,
                                     std::string pTexto, unsigned pDialeto)
    : vTexto(std::move(pTexto)) {
    Status status;
    // Text and length come from the member, since pTexto was moved from. Prefetching brings the
    // metadata with the prepare, sparing the getters below further round trips.
    vComando = Ref<Firebird::IStatement>(pAnexo->prepare(&status, pTransacao, static_cast<unsigned>(vTexto.size()),
                                                         vTexto.c_str(), pDialeto,
                                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    vTipo = vComando->getType(&status);
    // Refused here because such a statement would end or start a transaction behind the
    // connection's back, leaving its transaction pointer wrong.
    if (vTipo == isc_info_sql_stmt_start_trans || vTipo == isc_info_sql_stmt_commit ||
        vTipo == isc_info_sql_stmt_rollback)
        throw EDatabaseError(
            "Comandos de transação não são executados como SQL: use StartTransaction, Commit e Rollback da conexão");
    vTemCursor = (vComando->getFlags(&status) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
    vEntrada = Ref<Firebird::IMessageMetadata>(vComando->getInputMetadata(&status));
    vSaida = Ref<Firebird::IMessageMetadata>(vComando->getOutputMetadata(&status));
    vCampos = DescreveCampos(vSaida.get());
}

TComandoPreparado::~TComandoPreparado() {
    if (!vComando) return;
    // A destructor must not throw, so errors are read from the status instead. A successful free
    // consumes the interface, and vComando must then forget it or it would be released twice.
    StatusSilencioso status;
    vComando->free(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) return;  // Ref releases it
    vComando.Solta();
}

// The type, columns and an already fetched count stay readable afterwards.
void TComandoPreparado::Solta() {
    vEntrada.Libera();
    vSaida.Libera();
    vComando.Libera();
}

bool TComandoPreparado::Ddl() const { return vTipo == isc_info_sql_stmt_ddl; }

TMensagemEntrada TComandoPreparado::Mensagem(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao,
                                             const std::vector<const TParam*>& pParametros) {
    Status status;
    const unsigned esperados = vEntrada->getCount(&status);
    if (esperados != pParametros.size())
        throw EDatabaseError("O comando tem " + std::to_string(esperados) + " parâmetro(s) e recebeu " +
                             std::to_string(pParametros.size()) + " valor(es)");
    return TMensagemEntrada(pAnexo, pTransacao, vEntrada.get(), pParametros);
}

void TComandoPreparado::Executa(Firebird::ITransaction* pTransacao, TMensagemEntrada& pMensagem,
                                TLeitorLinhas* pLeitor) {
    Status status;
    // Cleared before the call: if execution throws, LinhasAfetadas returns 0 rather than the count
    // of the previous run.
    vExecutado = false;
    vLinhasAfetadas.reset();
    vComando->execute(&status, pTransacao, pMensagem.Metadados(), pMensagem.Buffer(),
                      pLeitor ? vSaida.get() : nullptr, pLeitor ? pLeitor->Buffer() : nullptr);
    vExecutado = true;
}

Firebird::IResultSet* TComandoPreparado::AbreCursor(Firebird::ITransaction* pTransacao,
                                                    TMensagemEntrada& pMensagem) {
    Status status;
    vExecutado = false;
    vLinhasAfetadas.reset();
    // Rows are laid out by vSaida, so a reader of this cursor must use the same metadata.
    Firebird::IResultSet* cursor =
        vComando->openCursor(&status, pTransacao, pMensagem.Metadados(), pMensagem.Buffer(), vSaida.get(), 0);
    vExecutado = true;
    return cursor;
}

std::int64_t TComandoPreparado::LinhasAfetadas() {
    // The kept count is checked first, so it can still be read after Solta; only a count not yet
    // fetched needs the live statement.
    if (vLinhasAfetadas) return *vLinhasAfetadas;
    if (!vExecutado) return 0;
    if (!vComando) throw EDatabaseError("O comando foi liberado antes de se saber quantas linhas alterou");
    Status status;
    vLinhasAfetadas = static_cast<std::int64_t>(vComando->getAffectedRecords(&status));
    return *vLinhasAfetadas;
}

}  // namespace tv::fb
