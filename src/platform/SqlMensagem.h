#pragma once
// The messages of a statement (internal to the SQL layer): the input message
// built from the caller's parameter values, and the decoding of output rows
// into the layer's values.
#include <cstdint>
#include <vector>

#include "platform/FirebirdCliente.h"
#include "platform/SqlValor.h"

namespace tv {

class TParam;

namespace fb {

// The parameter values as a message. Each value travels in its own type and
// the server converts it to the parameter's type; text goes as WIN1252 and,
// to a BLOB parameter, as a BLOB written first in the transaction.
class TMensagemEntrada {
public:
    // pDescrita: the statement's input description (its count matches
    // pParametros). Raises EDatabaseError for a parameter without a value,
    // EConvertError for text without a WIN1252 form (naming the parameter).
    TMensagemEntrada(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao,
                     Firebird::IMessageMetadata* pDescrita, const std::vector<const TParam*>& pParametros);

    // Null (and no buffer) for a statement without parameters.
    Firebird::IMessageMetadata* Metadados() const { return vMetadados.get(); }
    void* Buffer() { return vBuffer.empty() ? nullptr : vBuffer.data(); }

private:
    Ref<Firebird::IMessageMetadata> vMetadados;
    std::vector<std::uint64_t> vBuffer;  // 8-byte aligned
};

// The columns of an output description; EDatabaseError for a column type the
// layer does not read (arrays).
std::vector<TDefinicaoCampo> DescreveCampos(Firebird::IMessageMetadata* pSaida);

// Receives output rows in its buffer and turns each into a TLinhaSql,
// reading BLOBs while the transaction is still open.
class TLeitorLinhas {
public:
    TLeitorLinhas(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao,
                  Firebird::IMessageMetadata* pSaida);
    void* Buffer() { return vBuffer.data(); }
    TLinhaSql Decodifica() const;

private:
    struct TColuna {
        unsigned Tipo, SubTipo, Tamanho, Charset, Deslocamento, DeslocamentoNulo;
    };
    TValorSql DecodificaColuna(const TColuna& pColuna) const;

    Firebird::IAttachment* vAnexo;
    Firebird::ITransaction* vTransacao;
    std::vector<TColuna> vColunas;
    std::vector<std::uint64_t> vBuffer;
};

}  // namespace fb
}  // namespace tv
