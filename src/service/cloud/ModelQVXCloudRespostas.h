#pragma once
// Replies of the cloud backup service: the reply envelope with its outcome
// and account status, the envelopes that carry a stored backup or restore,
// the list of stored backups, the OAuth token and the error body.
//
// A reply object owns its nested objects; the setters of nested members
// replace (and free) the held object. Objects are not shared between threads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "service/cloud/ModelQVXCloudRegistros.h"

namespace tv::cloud {

// The error body of a failed call (the OAuth server's and the API's).
class TErrorResponse : public TConversivelJson<TErrorResponse> {
public:
    static const TDescritorJson<TErrorResponse>& Descricao();

    const std::string& error() const { return FError; }
    void error(std::string pValor) { FError = std::move(pValor); }
    const std::string& error_description() const { return FError_description; }
    void error_description(std::string pValor) { FError_description = std::move(pValor); }

private:
    std::string FError;
    std::string FError_description;
};

// The outcome part of every reply envelope.
class TValidacaoResponse : public TConversivelJson<TValidacaoResponse> {
public:
    static const TDescritorJson<TValidacaoResponse>& Descricao();

    bool dadosValidos() const { return FDadosValidos; }
    void dadosValidos(bool pValor) { FDadosValidos = pValor; }
    const std::vector<std::string>& mensagens() const { return FMensagens; }
    std::vector<std::string>& mensagens() { return FMensagens; }
    bool sucesso() const { return FSucesso; }
    void sucesso(bool pValor) { FSucesso = pValor; }

private:
    bool FDadosValidos = false;
    std::vector<std::string> FMensagens;
    bool FSucesso = false;
};

// The account status. senhaUpload is a secret: never logged.
class TStatusResponse : public TConversivelJson<TStatusResponse> {
public:
    static const TDescritorJson<TStatusResponse>& Descricao();

    // Starts with an empty plan.
    TStatusResponse();

    TDateTime dataUltimoBackup() const { return DataDeTexto(FDataUltimoBackup); }
    void dataUltimoBackup(TDateTime pValor) { FDataUltimoBackup = TextoDeData(pValor); }
    const std::string& dataUltimoBackupTexto() const { return FDataUltimoBackup; }
    // Space used at the cloud, in MB.
    double espacoUtilizado() const { return FEspacoUtilizado; }
    void espacoUtilizado(double pValor) { FEspacoUtilizado = pValor; }
    TPlano* plano() const { return FPlano.get(); }
    void plano(std::unique_ptr<TPlano> pValor) { FPlano = std::move(pValor); }
    double quantidadeBackups() const { return FQuantidadeBackups; }
    void quantidadeBackups(double pValor) { FQuantidadeBackups = pValor; }
    const std::string& emailSuporte() const { return FEmailSuporte; }
    void emailSuporte(std::string pValor) { FEmailSuporte = std::move(pValor); }
    const std::string& emailRespCliente() const { return FEmailRespCliente; }
    void emailRespCliente(std::string pValor) { FEmailRespCliente = std::move(pValor); }
    const std::string& usuarioUpload() const { return FUsuarioUpload; }
    void usuarioUpload(std::string pValor) { FUsuarioUpload = std::move(pValor); }
    const std::string& senhaUpload() const { return FSenhaUpload; }
    void senhaUpload(std::string pValor) { FSenhaUpload = std::move(pValor); }

private:
    std::string FDataUltimoBackup;
    double FEspacoUtilizado = 0;
    std::unique_ptr<TPlano> FPlano;
    double FQuantidadeBackups = 0;
    std::string FEmailSuporte;
    std::string FEmailRespCliente;
    std::string FUsuarioUpload;
    std::string FSenhaUpload;
};

// The reply envelope. Starts with an empty status and an empty outcome.
class TBaseResponse : public TConversivelJson<TBaseResponse> {
public:
    static const TDescritorJson<TBaseResponse>& Descricao();

    TBaseResponse();

    TStatusResponse* retornoStatus() const { return FRetornoStatus.get(); }
    void retornoStatus(std::unique_ptr<TStatusResponse> pValor) { FRetornoStatus = std::move(pValor); }
    TValidacaoResponse* retornoValidacao() const { return FRetornoValidacao.get(); }
    void retornoValidacao(std::unique_ptr<TValidacaoResponse> pValor) { FRetornoValidacao = std::move(pValor); }

private:
    std::unique_ptr<TStatusResponse> FRetornoStatus;
    std::unique_ptr<TValidacaoResponse> FRetornoValidacao;
};

// The envelope with the backup record the server stored (starts empty).
class TBaseResponseBackup : public TConversivelJson<TBaseResponseBackup, TBaseResponse> {
public:
    static const TDescritorJson<TBaseResponseBackup>& Descricao();

    TBaseResponseBackup();

    TBackup* retornoObjeto() const { return FRetornoObjeto.get(); }
    void retornoObjeto(std::unique_ptr<TBackup> pValor) { FRetornoObjeto = std::move(pValor); }

private:
    std::unique_ptr<TBackup> FRetornoObjeto;
};

// The envelope with the restore record the server stored (starts empty).
class TBaseResponseRestore : public TConversivelJson<TBaseResponseRestore, TBaseResponse> {
public:
    static const TDescritorJson<TBaseResponseRestore>& Descricao();

    TBaseResponseRestore();

    TRestauracao* retornoObjeto() const { return FRetornoObjeto.get(); }
    void retornoObjeto(std::unique_ptr<TRestauracao> pValor) { FRetornoObjeto = std::move(pValor); }

private:
    std::unique_ptr<TRestauracao> FRetornoObjeto;
};

// Reply of the list query.
class TListaBackup : public TConversivelJson<TListaBackup> {
public:
    static const TDescritorJson<TListaBackup>& Descricao();

    const std::vector<std::unique_ptr<TBackup>>& backups() const { return FBackups; }
    std::vector<std::unique_ptr<TBackup>>& backups() { return FBackups; }

private:
    std::vector<std::unique_ptr<TBackup>> FBackups;
};

// The OAuth token reply. The access token is a secret: never logged.
class TToken : public TConversivelJson<TToken> {
public:
    static const TDescritorJson<TToken>& Descricao();

    const std::string& access_token() const { return FAccess_token; }
    void access_token(std::string pValor) { FAccess_token = std::move(pValor); }
    // Lifetime in seconds.
    int32_t expires_in() const { return FExpires_in; }
    void expires_in(int32_t pValor) { FExpires_in = pValor; }
    const std::string& jti() const { return Fjti; }
    void jti(std::string pValor) { Fjti = std::move(pValor); }
    // Local time at which the client received the token; never read from
    // the server.
    TDateTime DT_Consulta() const { return FDT_Consulta; }
    void DT_Consulta(TDateTime pValor) { FDT_Consulta = pValor; }

private:
    std::string FAccess_token;
    int32_t FExpires_in = 0;
    std::string Fjti;
    TDateTime FDT_Consulta = 0;
};

}  // namespace tv::cloud
