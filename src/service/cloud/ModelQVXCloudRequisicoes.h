#pragma once
// Request bodies of the cloud backup service: status and list queries, the
// plan report, the backup, log and restore registrations, the restore
// confirmation, and the file check, deletion and join.
//
// A request owns its nested objects. Objects are not shared between threads.
#include <memory>
#include <string>
#include <vector>

#include "service/cloud/ModelQVXCloudRegistros.h"

namespace tv::cloud {

class TConsultaStatusRequest : public TConversivelJson<TConsultaStatusRequest> {
public:
    static const TDescritorJson<TConsultaStatusRequest>& Descricao();

    const std::string& cnpj() const { return fCnpj; }
    void cnpj(std::string pValor) { fCnpj = std::move(pValor); }

private:
    std::string fCnpj;
};

class TListaBackupsRequest : public TConversivelJson<TListaBackupsRequest> {
public:
    static const TDescritorJson<TListaBackupsRequest>& Descricao();

    const std::string& cnpj() const { return fcnpj; }
    void cnpj(std::string pValor) { fcnpj = std::move(pValor); }
    // Empty asks for every backup of the company.
    const std::string& uniqueid() const { return funiqueid; }
    void uniqueid(std::string pValor) { funiqueid = std::move(pValor); }

private:
    std::string fcnpj;
    std::string funiqueid;
};

// Body of the plan report.
class TListaBackupCadastrado : public TConversivelJson<TListaBackupCadastrado> {
public:
    static const TDescritorJson<TListaBackupCadastrado>& Descricao();

    const std::vector<std::unique_ptr<TBackupCadastrado>>& backups() const { return FBackups; }
    std::vector<std::unique_ptr<TBackupCadastrado>>& backups() { return FBackups; }
    // Grows the list by one element at its end, holding no object until the
    // caller puts one there.
    void aumentaLimite() { FBackups.emplace_back(); }

private:
    std::vector<std::unique_ptr<TBackupCadastrado>> FBackups;
};

// Body of the backup registration. Starts with an empty backup record.
class TRegistroBackupRequest : public TConversivelJson<TRegistroBackupRequest> {
public:
    static const TDescritorJson<TRegistroBackupRequest>& Descricao();

    TRegistroBackupRequest();

    TBackup* backup() const { return FBackup.get(); }
    void backup(std::unique_ptr<TBackup> pValor) { FBackup = std::move(pValor); }
    const std::string& cnpj() const { return FCnpj; }
    void cnpj(std::string pValor) { FCnpj = std::move(pValor); }
    TDateTime dataProximoBackup() const { return DataDeTexto(FDataProximoBackup); }
    void dataProximoBackup(TDateTime pValor) { FDataProximoBackup = TextoDeData(pValor); }
    const std::string& dataProximoBackupTexto() const { return FDataProximoBackup; }

private:
    std::unique_ptr<TBackup> FBackup;
    std::string FCnpj;
    std::string FDataProximoBackup;
};

// Body of a log entry. Starts with an empty entry.
class TRegistroLogRequest : public TConversivelJson<TRegistroLogRequest> {
public:
    static const TDescritorJson<TRegistroLogRequest>& Descricao();

    TRegistroLogRequest();

    TLog* log() const { return FLog.get(); }
    void log(std::unique_ptr<TLog> pValor) { FLog = std::move(pValor); }
    const std::string& cnpj() const { return FCnpj; }
    void cnpj(std::string pValor) { FCnpj = std::move(pValor); }

private:
    std::unique_ptr<TLog> FLog;
    std::string FCnpj;
};

// Body of the file check, the deletion and the join.
class TVerificaArquivoRequest : public TConversivelJson<TVerificaArquivoRequest> {
public:
    static const TDescritorJson<TVerificaArquivoRequest>& Descricao();

    const std::string& nomearquivo() const { return FNomeArquivo; }
    void nomearquivo(std::string pValor) { FNomeArquivo = std::move(pValor); }
    const std::string& cnpj() const { return FCnpj; }
    void cnpj(std::string pValor) { FCnpj = std::move(pValor); }
    // 32 upper-case hexadecimal digits, or empty.
    const std::string& md5() const { return FMd5; }
    void md5(std::string pValor) { FMd5 = std::move(pValor); }
    // True only in the join call.
    bool thread() const { return FThread; }
    void thread(bool pValor) { FThread = pValor; }

private:
    std::string FNomeArquivo;
    std::string FCnpj;
    std::string FMd5;
    bool FThread = false;
};

class TRegistroRestoreRequest : public TConversivelJson<TRegistroRestoreRequest> {
public:
    static const TDescritorJson<TRegistroRestoreRequest>& Descricao();

    const std::string& cnpj() const { return FCnpj; }
    void cnpj(std::string pValor) { FCnpj = std::move(pValor); }
    double backupId() const { return FbackupId; }
    void backupId(double pValor) { FbackupId = pValor; }
    const std::string& status() const { return Fstatus; }
    void status(std::string pValor) { Fstatus = std::move(pValor); }
    const std::string& maquina() const { return Fmaquina; }
    void maquina(std::string pValor) { Fmaquina = std::move(pValor); }
    TDateTime dataInicio() const { return DataDeTexto(FdataInicio); }
    void dataInicio(TDateTime pValor) { FdataInicio = TextoDeData(pValor); }
    const std::string& dataInicioTexto() const { return FdataInicio; }
    const std::string& usuario() const { return Fusuario; }
    void usuario(std::string pValor) { Fusuario = std::move(pValor); }

private:
    std::string FCnpj;
    double FbackupId = 0;
    std::string Fstatus;
    std::string Fmaquina;
    std::string FdataInicio;
    std::string Fusuario;
};

class TConfirmaRestoreRequest : public TConversivelJson<TConfirmaRestoreRequest> {
public:
    static const TDescritorJson<TConfirmaRestoreRequest>& Descricao();

    const std::string& cnpj() const { return FCnpj; }
    void cnpj(std::string pValor) { FCnpj = std::move(pValor); }
    double restauracaoID() const { return FrestauracaoID; }
    void restauracaoID(double pValor) { FrestauracaoID = pValor; }
    TDateTime dataFim() const { return DataDeTexto(FdataFim); }
    void dataFim(TDateTime pValor) { FdataFim = TextoDeData(pValor); }
    const std::string& dataFimTexto() const { return FdataFim; }

private:
    std::string FCnpj;
    double FrestauracaoID = 0;
    std::string FdataFim;
};

}  // namespace tv::cloud
