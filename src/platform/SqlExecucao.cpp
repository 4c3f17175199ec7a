/*
 * Takes one statement from text to finished result within a single call: the text is converted to
 * WIN1252, prepared, checked against the caller's values and expectations, executed, and then
 * freed. The checks come before execution, so a refused statement changes nothing. Values go in
 * through TMensagemEntrada and rows come out through TLeitorLinhas, both tied to the attachment
 * and transaction handed to the lambda.
 */
#include "platform/SqlExecucao.h"

#include "platform/FirebirdCliente.h"
#include "platform/SqlConexao.h"
#include "platform/SqlMensagem.h"
#include "platform/TextoWin1252.h"

namespace tv {

namespace {

// Works on the prepared statement's type, not on its text, so leading comments or odd spacing do
// not matter. Running such a statement here would start or end a transaction outside
// ExecutaEmTransacao's control.
void RecusaControleDeTransacao(unsigned pTipo) {
    if (pTipo == isc_info_sql_stmt_start_trans || pTipo == isc_info_sql_stmt_commit ||
        pTipo == isc_info_sql_stmt_rollback)
        throw EDatabaseError(
            "Comandos de transação não são executados como SQL: use StartTransaction, Commit e Rollback da conexão");
}

}  // namespace

TResultadoSql ExecutaComando(TSQLConnection& pConexao, std::string_view pTexto,
                             const std::vector<const TParam*>& pParametros, bool pExigeRegistros) {
    std::string texto;
    try {
        texto = Utf8ParaWin1252(pTexto);
    } catch (const EConvertError& e) {
        throw EConvertError(std::string("Texto do comando SQL: ") + e.what());
    }
    const unsigned dialeto = static_cast<unsigned>(pConexao.DialetoAberto());
    TResultadoSql resultado;
    pConexao.ExecutaEmTransacao([&](Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao) {
        // The result lives outside the lambda, so each run starts from an empty one and cannot add
        // to rows left by an earlier run.
        resultado = TResultadoSql{};
        fb::Status status;
        fb::Ref<Firebird::IStatement> comando(pAnexo->prepare(&status, pTransacao, static_cast<unsigned>(texto.size()),
                                                              texto.c_str(), dialeto,
                                                              Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        RecusaControleDeTransacao(comando->getType(&status));

        fb::Ref<Firebird::IMessageMetadata> entrada(comando->getInputMetadata(&status));
        const unsigned esperados = entrada->getCount(&status);
        // TMensagemEntrada pairs values with markers by position, so the counts must agree: two
        // "?" and one value stop here.
        if (esperados != pParametros.size())
            throw EDatabaseError("O comando tem " + std::to_string(esperados) + " parâmetro(s) e recebeu " +
                                 std::to_string(pParametros.size()) + " valor(es)");
        fb::Ref<Firebird::IMessageMetadata> saida(comando->getOutputMetadata(&status));
        resultado.Campos = fb::DescreveCampos(saida.get());
        if (pExigeRegistros && resultado.Campos.empty()) throw EDatabaseError("O comando não retorna registros");

        fb::TMensagemEntrada mensagem(pAnexo, pTransacao, entrada.get(), pParametros);
        if (comando->getFlags(&status) & Firebird::IStatement::FLAG_HAS_CURSOR) {
            fb::TLeitorLinhas leitor(pAnexo, pTransacao, saida.get());
            fb::Ref<Firebird::IResultSet> cursor(
                comando->openCursor(&status, pTransacao, mensagem.Metadados(), mensagem.Buffer(), saida.get(), 0));
            // Each fetch overwrites the same buffer, so a row must be decoded before the next
            // fetch.
            while (cursor->fetchNext(&status, leitor.Buffer()) == Firebird::IStatus::RESULT_OK)
                resultado.Linhas.push_back(leitor.Decodifica());
            // A successful close also releases the result set, hence Solta directly afterwards.
            // The statement's free and Solta below follow the same order.
            cursor->close(&status);
            cursor.Solta();
        } else if (!resultado.Campos.empty()) {
            // RETURNING, EXECUTE PROCEDURE, EXECUTE BLOCK with outputs: one row.
            fb::TLeitorLinhas leitor(pAnexo, pTransacao, saida.get());
            comando->execute(&status, pTransacao, mensagem.Metadados(), mensagem.Buffer(), saida.get(),
                             leitor.Buffer());
            resultado.Linhas.push_back(leitor.Decodifica());
        } else {
            comando->execute(&status, pTransacao, mensagem.Metadados(), mensagem.Buffer(), nullptr, nullptr);
        }
        // The count is asked of the statement, so it must be read before free.
        resultado.LinhasAfetadas = static_cast<std::int64_t>(comando->getAffectedRecords(&status));
        comando->free(&status);
        comando.Solta();
    });
    return resultado;
}

}  // namespace tv
