/*
 * Ties the JSON member names of the replies to the private fields they fill, and creates the
 * nested objects a new reply starts with. The tables are function-local statics, built once on
 * first use. The two envelopes that carry a stored record extend the table of the common envelope,
 * so the outcome and the account status are read the same way in each of them.
 */
#include "service/cloud/ModelQVXCloudRespostas.h"

namespace tv::cloud {

using namespace json;

const TDescritorJson<TErrorResponse>& TErrorResponse::Descricao() {
    static const TDescritorJson<TErrorResponse> d{
        Texto("error", &TErrorResponse::FError),
        Texto("error_description", &TErrorResponse::FError_description),
    };
    return d;
}

const TDescritorJson<TValidacaoResponse>& TValidacaoResponse::Descricao() {
    static const TDescritorJson<TValidacaoResponse> d{
        Logico("dadosValidos", &TValidacaoResponse::FDadosValidos),
        ListaTextos("mensagens", &TValidacaoResponse::FMensagens),
        Logico("sucesso", &TValidacaoResponse::FSucesso),
    };
    return d;
}

// The plan exists before any JSON is read, so plano() on a new status is not null.
TStatusResponse::TStatusResponse() : FPlano(std::make_unique<TPlano>()) {}

const TDescritorJson<TStatusResponse>& TStatusResponse::Descricao() {
    static const TDescritorJson<TStatusResponse> d{
        Texto("dataUltimoBackup", &TStatusResponse::FDataUltimoBackup),
        Numero("espacoUtilizado", &TStatusResponse::FEspacoUtilizado),
        Objeto("plano", &TStatusResponse::FPlano),
        Numero("quantidadeBackups", &TStatusResponse::FQuantidadeBackups),
        Texto("emailSuporte", &TStatusResponse::FEmailSuporte),
        Texto("emailRespCliente", &TStatusResponse::FEmailRespCliente),
        Texto("usuarioUpload", &TStatusResponse::FUsuarioUpload),
        Texto("senhaUpload", &TStatusResponse::FSenhaUpload),
    };
    return d;
}

// Both parts are created here, but their setters accept null, so code that is handed an envelope
// still tests the pointer before using it.
TBaseResponse::TBaseResponse()
    : FRetornoStatus(std::make_unique<TStatusResponse>()),
      FRetornoValidacao(std::make_unique<TValidacaoResponse>()) {}

const TDescritorJson<TBaseResponse>& TBaseResponse::Descricao() {
    static const TDescritorJson<TBaseResponse> d{
        Objeto("retornoStatus", &TBaseResponse::FRetornoStatus),
        Objeto("retornoValidacao", &TBaseResponse::FRetornoValidacao),
    };
    return d;
}

TBaseResponseBackup::TBaseResponseBackup() : FRetornoObjeto(std::make_unique<TBackup>()) {}

const TDescritorJson<TBaseResponseBackup>& TBaseResponseBackup::Descricao() {
    // Herda brings in the entries of TBaseResponse; without it retornoStatus and retornoValidacao
    // would be missing from this table. Calling the base's Descricao() here also builds the base
    // table first if nothing has used it yet.
    static const TDescritorJson<TBaseResponseBackup> d{
        Herda<TBaseResponseBackup>(TBaseResponse::Descricao()),
        Objeto("retornoObjeto", &TBaseResponseBackup::FRetornoObjeto),
    };
    return d;
}

TBaseResponseRestore::TBaseResponseRestore() : FRetornoObjeto(std::make_unique<TRestauracao>()) {}

const TDescritorJson<TBaseResponseRestore>& TBaseResponseRestore::Descricao() {
    // Same layout as the backup envelope, but the record under retornoObjeto is a TRestauracao.
    static const TDescritorJson<TBaseResponseRestore> d{
        Herda<TBaseResponseRestore>(TBaseResponse::Descricao()),
        Objeto("retornoObjeto", &TBaseResponseRestore::FRetornoObjeto),
    };
    return d;
}

const TDescritorJson<TListaBackup>& TListaBackup::Descricao() {
    static const TDescritorJson<TListaBackup> d{
        ListaObjetos("backups", &TListaBackup::FBackups),
    };
    return d;
}

const TDescritorJson<TToken>& TToken::Descricao() {
    // dT_Consulta is a write-only entry: the client sets the field itself when the token arrives,
    // so a value sent by the server must not replace it.
    static const TDescritorJson<TToken> d{
        Texto("access_token", &TToken::FAccess_token),
        Inteiro("expires_in", &TToken::FExpires_in),
        Texto("jti", &TToken::Fjti),
        DataHoraSomenteEscrita("dT_Consulta", &TToken::FDT_Consulta),
    };
    return d;
}

}  // namespace tv::cloud
