/*
 * Runs SQL statements for a query and hands their rows on through a forward-only window of two
 * rows: the current one and the next, already fetched. Executa picks or starts the transaction,
 * prepares the statement or reuses it, runs it and, for a select, opens the cursor that Next then
 * follows. Server calls go through the connection's Protegido, which may drop this query's cursor,
 * automatic transaction and statement before the error arrives, so the clean-up paths test for
 * null. The automatic transaction ends as soon as the rows run out, the query closes or something
 * fails.
 */
#include "platform/SqlConsulta.h"

#include <algorithm>
#include <cctype>

#include "platform/FirebirdCliente.h"
#include "platform/SqlComando.h"
#include "platform/SqlConexao.h"
#include "platform/SqlErro.h"
#include "platform/SqlMensagem.h"
#include "platform/SqlTextoParametros.h"
#include "platform/Texto.h"
#include "platform/TextoWin1252.h"

namespace tv {

namespace {

// Whether a statement's text opens with SELECT or WITH (after blanks and
// comments): the guess of whether it reads rows, made before it is prepared.
bool PareceSelecao(std::string_view pTexto) {
    std::size_t i = 0;
    while (i < pTexto.size()) {
        if (std::isspace(static_cast<unsigned char>(pTexto[i]))) {
            ++i;
        } else if (pTexto.substr(i, 2) == "--") {
            const std::size_t fim = pTexto.find('\n', i);
            i = fim == std::string_view::npos ? pTexto.size() : fim + 1;
        } else if (pTexto.substr(i, 2) == "/*") {
            const std::size_t fim = pTexto.find("*/", i + 2);
            i = fim == std::string_view::npos ? pTexto.size() : fim + 2;
        } else {
            break;
        }
    }
    std::size_t fim = i;
    while (fim < pTexto.size() && std::isalpha(static_cast<unsigned char>(pTexto[fim]))) ++fim;
    const std::string palavra = MaiusculasAscii(pTexto.substr(i, fim - i));
    return palavra == "SELECT" || palavra == "WITH";
}

}  // namespace

// A cursor being read, with the transaction it reads in and the reader that owns its row buffer.
// Leitor is declared after Cursor, so it is destroyed first.
struct TSQLQuery::TCursorAberto {
    fb::Ref<Firebird::IResultSet> Cursor;
    // The explicit transaction, or the query's automatic one.
    Firebird::ITransaction* Transacao = nullptr;
    std::unique_ptr<fb::TLeitorLinhas> Leitor;

    // Closes it on the server; a failure is ignored (the transaction's end
    // closes it anyway).
    void FechaSemFalha() {
        // A close that succeeds releases the interface itself, so the reference must let go of it
        // then; after a failed close the reference still holds it.
        fb::StatusSilencioso status;
        Cursor->close(&status);
        if (!(status.getState() & Firebird::IStatus::STATE_ERRORS)) Cursor.Solta();
    }
};

TSQLQuery::TSQLQuery(TSQLConnection* pConexao) : TConjuntoDados("a consulta não está aberta") {
    SetSQLConnection(pConexao);
}

TSQLQuery::~TSQLQuery() { Desliga(); }

// Detaches from the connection, whose pointer must stay valid until the end: Close and freeing the
// statement may still need the server. Deregistering keeps the connection from calling a destroyed
// query. The SQL text and the parameters stay.
void TSQLQuery::Desliga() {
    if (!vConexao) return;
    Close();
    vComando.reset();
    vConexao->Desregistra(this);
    vConexao = nullptr;
}

// The saved row count belongs to the former connection's statement, so it is forgotten. Null
// leaves the query without a connection; passing the same connection again still closes the query
// and frees its statement.
void TSQLQuery::SetSQLConnection(TSQLConnection* pConexao) {
    Desliga();
    vContagem.reset();
    vContagemPerdida = false;
    vConexao = pConexao;
    if (vConexao) vConexao->Registra(this);
}

// Setting the same text again keeps the prepared statement and the row count, but the parameters
// are made anew and lose their values.
void TSQLQuery::SetSQL(std::string pTexto) {
    Close();
    if (pTexto != vSQL) {
        vComando.reset();
        vContagem.reset();
        vContagemPerdida = false;
    }
    vSQL = std::move(pTexto);
    ReleParametros(false);
}

// Unlike SetSQL, this keeps the values already given to parameters, so a text can be built line by
// line with values assigned in between.
void TSQLQuery::AddSQL(std::string_view pLinha) {
    Close();
    vComando.reset();
    vContagem.reset();
    vContagemPerdida = false;
    if (!vSQL.empty()) vSQL += '\n';
    vSQL += pLinha;
    ReleParametros(true);
}

// Rebuilds the parameter list in the order NomesDosParametros gives. Parameters are moved out of
// the old list, leaving null entries behind, hence the null test in the search. Pointers from
// FindParam survive only for the parameters kept.
void TSQLQuery::ReleParametros(bool pManterValores) {
    std::vector<std::unique_ptr<TParam>> novos;
    for (std::string& nome : NomesDosParametros(vSQL)) {
        auto existente = std::find_if(vParametros.begin(), vParametros.end(),
                                      [&](const std::unique_ptr<TParam>& p) { return p && p->Name() == nome; });
        if (pManterValores && existente != vParametros.end())
            novos.push_back(std::move(*existente));
        else
            novos.push_back(std::make_unique<TParam>(std::move(nome)));
    }
    vParametros = std::move(novos);
}

// Compares in ASCII capitals: "id" finds a parameter named ID.
TParam* TSQLQuery::FindParam(std::string_view pNome) {
    const std::string nome = MaiusculasAscii(pNome);
    for (auto& parametro : vParametros)
        if (parametro->Name() == nome) return parametro.get();
    return nullptr;
}

TParam& TSQLQuery::ParamByName(std::string_view pNome) {
    if (TParam* parametro = FindParam(pNome)) return *parametro;
    throw EDatabaseError("Parâmetro '" + std::string(pNome) + "' não encontrado no comando");
}

std::vector<std::string> TSQLQuery::ParamNames() const {
    std::vector<std::string> nomes;
    for (const auto& parametro : vParametros) nomes.push_back(parametro->Name());
    return nomes;
}

// With no value assigned to any parameter the text goes out as written, ":x" included, which lets
// trigger and procedure bodies through. Once one has a value, all the names found need one, and
// pValores receives them in positional order, a repeated name giving the same pointer again. The
// pointers refer to vParametros, which must not change while they are in use.
std::string TSQLQuery::TextoParaServidor(std::vector<const TParam*>& pValores) {
    const bool comParametros = std::any_of(vParametros.begin(), vParametros.end(),
                                           [](const std::unique_ptr<TParam>& p) { return p->Atribuido(); });
    std::string texto;
    if (comParametros) {
        TSqlPosicional posicional = ParametrosPosicionais(vSQL);
        for (const std::string& nome : posicional.Nomes) {
            const TParam* parametro = FindParam(nome);
            if (!parametro->Atribuido()) throw EDatabaseError("Nenhum valor para o parâmetro '" + nome + "'");
            pValores.push_back(parametro);
        }
        texto = std::move(posicional.Texto);
    } else {
        texto = vSQL;
    }
    try {
        return Utf8ParaWin1252(texto);
    } catch (const EConvertError& e) {
        throw EConvertError(std::string("Texto do comando SQL: ") + e.what());
    }
}

// ---- Running ------------------------------------------------------------------

void TSQLQuery::Executa(bool pExigeRegistros) {
    // Runs the statement in the explicit transaction, or in an automatic one held in vAutomatica
    // until it ends. A select is left open on its first row; a statement returning a single row
    // without a cursor is left open on that row; others leave the query closed.
    Close();
    if (!vConexao) throw EDatabaseError("Consulta sem conexão com o banco de dados");
    Firebird::IAttachment* anexo = vConexao->AnexoParaComando();
    std::vector<const TParam*> valores;
    const std::string texto = TextoParaServidor(valores);
    vContagem.reset();
    vContagemPerdida = false;
    Firebird::ITransaction* transacao = vConexao->TransacaoExplicita();
    try {
        // A select reads in a snapshot of its own (see SqlConexao.h). Whether
        // the statement is one is known once it is prepared; before that, its
        // text tells, and a wrong guess only costs another transaction.
        const bool preparado = vComando && vComando->Texto() == texto;
        // A statement kept from an earlier run knows whether it has a cursor; otherwise the text
        // is the guess.
        const bool selecao = preparado ? vComando->TemCursor() : PareceSelecao(texto);
        // vAutomatica stays null in an explicit transaction, which makes every later
        // TerminaAutomatica here do nothing to the caller's transaction.
        if (!transacao) transacao = vAutomatica = vConexao->NovaTransacaoAutomatica(selecao);
        vConexao->Protegido([&] {
            // The text sent can change while vSQL does not: giving the first parameter a value
            // switches from the raw text to the positional one.
            if (vComando && vComando->Texto() != texto) vComando.reset();
            if (!vComando)
                vComando = std::make_unique<fb::TComandoPreparado>(anexo, transacao, texto,
                                                                   static_cast<unsigned>(vConexao->DialetoAberto()));
        });
        // The guess was wrong, for instance for a block that opens with EXECUTE yet returns rows
        // through a cursor: selecao is false, TemCursor true. The read-committed transaction is
        // then exchanged for a snapshot before anything runs.
        if (vAutomatica && selecao != vComando->TemCursor()) {
            TerminaAutomatica(true);  // it only prepared the statement
            transacao = vAutomatica = vConexao->NovaTransacaoAutomatica(vComando->TemCursor());
        }
        vConexao->Protegido([&] {
            // Checked before running, so Open on an UPDATE without RETURNING raises without
            // changing a row.
            if (pExigeRegistros && vComando->Campos().empty()) throw EDatabaseError("O comando não retorna registros");
            if (vComando->Ddl()) vConexao->LiberaComandosOciosos(this);
            fb::TMensagemEntrada mensagem = vComando->Mensagem(anexo, transacao, valores);
            if (vComando->TemCursor()) {
                vCursor = std::make_unique<TCursorAberto>();
                vCursor->Transacao = transacao;
                vCursor->Leitor = std::make_unique<fb::TLeitorLinhas>(anexo, transacao, vComando->Saida());
                vCursor->Cursor = fb::Ref<Firebird::IResultSet>(vComando->AbreCursor(transacao, mensagem));
                return;
            }
            // RETURNING, EXECUTE PROCEDURE, EXECUTE BLOCK with outputs: one row.
            std::unique_ptr<fb::TLeitorLinhas> leitor;
            if (!vComando->Campos().empty())
                leitor = std::make_unique<fb::TLeitorLinhas>(anexo, transacao, vComando->Saida());
            vComando->Executa(transacao, mensagem, leitor.get());
            // Decoded while the transaction is still active; the commit below comes after, and the
            // row stays readable in vAtual.
            if (leitor) vAtual = leitor->Decodifica();
        });
        if (vCursor) {
            CriaCampos(vComando->Campos());
            AbreLinhas();
            return;
        }
        TerminaAutomatica(true);
        if (!vComando->Campos().empty()) {
            CriaCampos(vComando->Campos());
            vTemProxima = false;
            DefineEstado(true, &vAtual, false);
        }
    } catch (...) {
        // Rolls an automatic transaction back; an explicit one stays active for the caller to end.
        AbandonaExecucao();
        throw;
    }
}

void TSQLQuery::Open() { Executa(true); }

void TSQLQuery::ExecSQL() { Executa(false); }

// Executa has already fetched the current row and the one after it, so of five rows three are left
// to read here.
void TSQLQuery::ExecutaDescartandoLinhas() {
    Executa(false);
    if (!vCursor) return;
    try {
        DescartaLinhas();
    } catch (...) {
        AbandonaExecucao();
        throw;
    }
}

// The count comes from the prepared statement while there is one, then from the value saved when
// it was freed, and is 0 if nothing ran. After a lost attachment an unknown count raises instead
// of passing for 0.
std::int64_t TSQLQuery::RowsAffected() {
    if (vContagemPerdida)
        throw EDatabaseError(
            "RowsAffected: a conexão com o banco de dados foi perdida antes de se saber quantas linhas o comando "
            "alterou");
    if (vComando) return vConexao->Protegido([&] { return vComando->LinhasAfetadas(); });
    return vContagem.value_or(0);
}

void TSQLQuery::TerminaAutomatica(bool pConfirma) {
    if (!vAutomatica) return;
    Firebird::ITransaction* transacao = vAutomatica;
    // Cleared before the call, so a commit that raises is not followed by a second attempt to end
    // the same transaction.
    vAutomatica = nullptr;
    vConexao->TerminaAutomatica(transacao, pConfirma);
}

// Swallows its own failures so that the error being handled reaches the caller. The prepared
// statement is kept for another run.
void TSQLQuery::AbandonaExecucao() noexcept {
    try {
        if (vCursor) vCursor->FechaSemFalha();
        vCursor.reset();
        TerminaAutomatica(false);  // a rollback never raises
    } catch (...) {
    }
    vTemProxima = false;
    vErroAdiante = nullptr;
    DefineEstado(false, nullptr, true);
    RemoveCampos();
}

// Ends an unfinished read by committing its automatic transaction; if closing the cursor fails,
// the transaction is rolled back and the failure is not raised.
void TSQLQuery::Close() {
    try {
        if (vCursor)
            FinalizaCursor();
        else
            TerminaAutomatica(true);
    } catch (...) {
        AbandonaExecucao();
    }
    vTemProxima = false;
    vErroAdiante = nullptr;
    vMovida = false;
    vInterrompida = false;
    DefineEstado(false, nullptr, true);
    RemoveCampos();
}

void TSQLQuery::LiberaComando() {
    if (!vComando) return;
    // The count must be read before the statement goes, as RowsAffected may still be asked for it.
    vContagem = vConexao->Protegido([&] { return vComando->LinhasAfetadas(); });
    vComando.reset();
}

// ---- Rows ---------------------------------------------------------------------

void TSQLQuery::AbreLinhas() {
    vTemProxima = false;
    vMovida = false;
    vInterrompida = false;
    // No rows: the query is open, without a current row and at its end.
    if (!LeLinha(vAtual)) {
        DefineEstado(true, nullptr, true);
        return;
    }
    LeAdiante();
    DefineEstado(true, &vAtual, false);
}

// Fetches the row after the current one. An ordinary failure is kept for Next, so the current row
// can still be used; a lost attachment is raised at once.
void TSQLQuery::LeAdiante() {
    try {
        vTemProxima = LeLinha(vProxima);
    } catch (const ESQLError& e) {
        if (e.LigacaoPerdida()) throw;
        GuardaErroAdiante();
    } catch (const std::exception&) {
        GuardaErroAdiante();
    }
}

void TSQLQuery::GuardaErroAdiante() noexcept {
    // Must run inside a catch block: outside one, current_exception gives null and Next would take
    // the failure for the end of the rows.
    vErroAdiante = std::current_exception();
    vTemProxima = false;
    try {
        if (vCursor) vCursor->FechaSemFalha();
        vCursor.reset();
        TerminaAutomatica(false);
    } catch (...) {
    }
}

// Answers false at the end of the rows, having closed the cursor and committed the automatic
// transaction. With a single row, the look-ahead does this while that row is still current in
// vAtual.
bool TSQLQuery::LeLinha(TLinhaSql& pLinha) {
    if (!vCursor) return false;
    const bool lida = vConexao->Protegido([&] {
        fb::Status status;
        if (vCursor->Cursor->fetchNext(&status, vCursor->Leitor->Buffer()) != Firebird::IStatus::RESULT_OK)
            return false;
        pLinha = vCursor->Leitor->Decodifica();
        return true;
    });
    if (!lida) FinalizaCursor();
    return lida;
}

void TSQLQuery::DescartaLinhas() {
    vConexao->Protegido([&] {
        fb::Status status;
        while (vCursor->Cursor->fetchNext(&status, vCursor->Leitor->Buffer()) == Firebird::IStatus::RESULT_OK) {
        }
    });
    FinalizaCursor();
    vTemProxima = false;
}

// Closes the cursor before committing the transaction it reads in. If the close raises, the commit
// is skipped and the caller's clean-up rolls back.
void TSQLQuery::FinalizaCursor() {
    if (!vCursor) return;
    vConexao->Protegido([&] {
        fb::Status status;
        vCursor->Cursor->close(&status);
        vCursor->Cursor.Solta();
    });
    vCursor.reset();
    TerminaAutomatica(true);
}

// Moves nothing: it is accepted while the query is still on its first row and raises once Next has
// moved.
void TSQLQuery::First() {
    ExigeAberto("First");
    if (vMovida) throw EDatabaseError("First: a consulta só avança; abra-a de novo para ler desde o primeiro registro");
}

void TSQLQuery::Next() {
    ExigeAberto("Next");
    if (Eof()) return;
    // Raises even when the next row is already in vProxima; the current row stays readable.
    if (vInterrompida)
        throw EDatabaseError("Next: a transação em que a consulta lia terminou; abra a consulta de novo");
    vMovida = true;
    if (!vTemProxima) {
        if (vErroAdiante) {
            // Copied first, because AbandonaExecucao clears vErroAdiante.
            const std::exception_ptr erro = vErroAdiante;
            AbandonaExecucao();
            std::rethrow_exception(erro);
        }
        // Past the last row the query is at its end, yet that row remains the current one.
        DefineEstado(true, LinhaAtual(), true);
        return;
    }
    // With rows 1, 2, 3: opening leaves 1 in vAtual and 2 in vProxima; Next swaps 2 into vAtual
    // and reads 3 over the old row; the following Next shows 3 and finds no more.
    std::swap(vAtual, vProxima);
    try {
        LeAdiante();
    } catch (...) {
        AbandonaExecucao();
        throw;
    }
    DefineEstado(true, &vAtual, false);
}

// ---- Told by the connection ---------------------------------------------------

void TSQLQuery::FechaPelaConexao() noexcept {
    // Close comes first because the cursor depends on the statement. If the row count cannot be
    // fetched, the statement is dropped all the same.
    Close();
    try {
        LiberaComando();
    } catch (...) {
        vComando.reset();
    }
}

// For an attachment already gone: lets the client's objects go without closing, committing or
// rolling back on the server.
void TSQLQuery::SoltaPelaConexao() noexcept {
    if (vCursor) {
        vCursor->Leitor.reset();
        vCursor->Cursor.Libera();
        vCursor.reset();
    }
    if (vAutomatica) vAutomatica->release();
    vAutomatica = nullptr;
    if (vComando) {
        // A count not yet fetched can no longer be asked for, so RowsAffected will raise; one
        // already known is saved.
        if (vComando->ContagemPendente())
            vContagemPerdida = true;
        else
            vContagem = vComando->LinhasAfetadas();  // known: no call to the server
        vComando->Solta();
        vComando.reset();
    }
    vTemProxima = false;
    vErroAdiante = nullptr;
    DefineEstado(false, nullptr, true);
    RemoveCampos();
}

// Affects just a query still reading in that transaction. One whose rows were all fetched has no
// cursor left and can still move to its buffered row. vAtual is untouched, so the current row
// stays readable.
void TSQLQuery::TransacaoTerminando(Firebird::ITransaction* pTransacao) noexcept {
    if (!vCursor || vCursor->Transacao != pTransacao) return;
    vCursor->FechaSemFalha();
    vCursor.reset();
    vInterrompida = true;
}

void TSQLQuery::LiberaComandoOcioso() {
    // An open cursor still needs its statement, so such a query is left alone.
    if (!vCursor) LiberaComando();
}

}  // namespace tv
