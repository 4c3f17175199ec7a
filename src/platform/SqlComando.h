#pragma once
// One statement prepared on an attachment (internal to the SQL layer): what
// kind it is, its columns, and running it. A query keeps one while its text
// stays the same, so a statement run again with other values is not
// prepared again.
//
// Owned by one query (or by ExecuteDirect for one run), used by the thread
// that uses its connection. REQUIRES: released (destroyed or Solta) before
// the attachment it was prepared on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/FirebirdCliente.h"
#include "platform/SqlValor.h"

namespace tv {

class TParam;

namespace fb {

class TMensagemEntrada;
class TLeitorLinhas;

class TComandoPreparado {
public:
    // Prepares pTexto (WIN1252, "?" where values go) in pTransacao. Raises
    // ESQLError (the server refused the text) or EDatabaseError (a column
    // type the layer does not read, transaction control written as SQL).
    TComandoPreparado(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao, std::string pTexto,
                      unsigned pDialeto);
    // Frees the statement on the server (a failure is ignored).
    ~TComandoPreparado();
    TComandoPreparado(const TComandoPreparado&) = delete;
    TComandoPreparado& operator=(const TComandoPreparado&) = delete;

    const std::string& Texto() const { return vTexto; }
    // Data definition (CREATE, ALTER, DROP...): it needs the objects it
    // changes free of other prepared statements of the attachment.
    bool Ddl() const;
    // Returns its rows through a cursor (a select).
    bool TemCursor() const { return vTemCursor; }
    const std::vector<TDefinicaoCampo>& Campos() const { return vCampos; }

    // The values as the statement's input message; EDatabaseError when their
    // number differs from the statement's.
    TMensagemEntrada Mensagem(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao,
                              const std::vector<const TParam*>& pParametros);
    // Runs a statement without a cursor; its one output row, when it has
    // columns, lands in pLeitor.
    void Executa(Firebird::ITransaction* pTransacao, TMensagemEntrada& pMensagem, TLeitorLinhas* pLeitor);
    // Opens the cursor of a select; owned by the caller.
    Firebird::IResultSet* AbreCursor(Firebird::ITransaction* pTransacao, TMensagemEntrada& pMensagem);
    Firebird::IMessageMetadata* Saida() const { return vSaida.get(); }

    // The rows the last run changed, asked of the server on the first call
    // after each run (one round trip) and kept.
    std::int64_t LinhasAfetadas();
    // Whether a run's count has not been asked yet.
    bool ContagemPendente() const { return vExecutado && !vLinhasAfetadas; }

    // Lets the statement go without calling the server (its attachment is
    // gone).
    void Solta();

private:
    Ref<Firebird::IStatement> vComando;
    Ref<Firebird::IMessageMetadata> vEntrada;
    Ref<Firebird::IMessageMetadata> vSaida;
    std::string vTexto;
    unsigned vTipo = 0;
    bool vTemCursor = false;
    std::vector<TDefinicaoCampo> vCampos;
    bool vExecutado = false;
    std::optional<std::int64_t> vLinhasAfetadas;
};

}  // namespace fb
}  // namespace tv
