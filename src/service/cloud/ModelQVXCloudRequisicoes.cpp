/*
 * Ties the JSON member names of each request body to the private fields that hold their values. A
 * table is built on the first call of its Descricao() as a function-local static, which C++
 * constructs once even when threads race, and later calls return the same object. The quoted names
 * are what travels to the server: changing one changes the request, while renaming a C++ field
 * does not.
 */
#include "service/cloud/ModelQVXCloudRequisicoes.h"

namespace tv::cloud {

using namespace json;

const TDescritorJson<TConsultaStatusRequest>& TConsultaStatusRequest::Descricao() {
    static const TDescritorJson<TConsultaStatusRequest> d{
        Texto("cnpj", &TConsultaStatusRequest::fCnpj),
    };
    return d;
}

const TDescritorJson<TListaBackupsRequest>& TListaBackupsRequest::Descricao() {
    static const TDescritorJson<TListaBackupsRequest> d{
        Texto("cnpj", &TListaBackupsRequest::fcnpj),
        Texto("uniqueid", &TListaBackupsRequest::funiqueid),
    };
    return d;
}

const TDescritorJson<TListaBackupCadastrado>& TListaBackupCadastrado::Descricao() {
    static const TDescritorJson<TListaBackupCadastrado> d{
        ListaObjetos("backups", &TListaBackupCadastrado::FBackups),
    };
    return d;
}

// A default unique_ptr is null, so the record is created here; backup() can then be filled right
// after construction.
TRegistroBackupRequest::TRegistroBackupRequest() : FBackup(std::make_unique<TBackup>()) {}

const TDescritorJson<TRegistroBackupRequest>& TRegistroBackupRequest::Descricao() {
    // The date is tied to its text field, so the JSON carries what TextoDeData wrote and not a
    // TDateTime number.
    static const TDescritorJson<TRegistroBackupRequest> d{
        Objeto("backup", &TRegistroBackupRequest::FBackup),
        Texto("cnpj", &TRegistroBackupRequest::FCnpj),
        Texto("dataProximoBackup", &TRegistroBackupRequest::FDataProximoBackup),
    };
    return d;
}

// Creates the entry up front, so that log() is not null until a caller passes null to the setter.
TRegistroLogRequest::TRegistroLogRequest() : FLog(std::make_unique<TLog>()) {}

const TDescritorJson<TRegistroLogRequest>& TRegistroLogRequest::Descricao() {
    static const TDescritorJson<TRegistroLogRequest> d{
        Objeto("log", &TRegistroLogRequest::FLog),
        Texto("cnpj", &TRegistroLogRequest::FCnpj),
    };
    return d;
}

const TDescritorJson<TVerificaArquivoRequest>& TVerificaArquivoRequest::Descricao() {
    static const TDescritorJson<TVerificaArquivoRequest> d{
        Texto("nomeArquivo", &TVerificaArquivoRequest::FNomeArquivo),
        Texto("cnpj", &TVerificaArquivoRequest::FCnpj),
        Texto("md5", &TVerificaArquivoRequest::FMd5),
        Logico("thread", &TVerificaArquivoRequest::FThread),
    };
    return d;
}

const TDescritorJson<TRegistroRestoreRequest>& TRegistroRestoreRequest::Descricao() {
    // FbackupId starts at 0 and the texts start empty, so a field the caller leaves out holds that
    // value when the body is written.
    static const TDescritorJson<TRegistroRestoreRequest> d{
        Texto("cnpj", &TRegistroRestoreRequest::FCnpj),
        Numero("backupId", &TRegistroRestoreRequest::FbackupId),
        Texto("status", &TRegistroRestoreRequest::Fstatus),
        Texto("maquina", &TRegistroRestoreRequest::Fmaquina),
        Texto("dataInicio", &TRegistroRestoreRequest::FdataInicio),
        Texto("usuario", &TRegistroRestoreRequest::Fusuario),
    };
    return d;
}

const TDescritorJson<TConfirmaRestoreRequest>& TConfirmaRestoreRequest::Descricao() {
    static const TDescritorJson<TConfirmaRestoreRequest> d{
        Texto("cnpj", &TConfirmaRestoreRequest::FCnpj),
        Numero("restauracaoID", &TConfirmaRestoreRequest::FrestauracaoID),
        Texto("dataFim", &TConfirmaRestoreRequest::FdataFim),
    };
    return d;
}

}  // namespace tv::cloud
