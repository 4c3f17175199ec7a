#pragma once
// Records of the cloud backup service that travel inside its requests and
// replies: the cloud's company and storage plan (not the local TEmpresa or the
// backup plan TPlanoBackup), a stored backup, a log entry, a restore and a
// backup plan as reported to the cloud.
//
// Date members are held as the text that travels ("YYYY-MM-DD HH:NN:SS",
// local time); their date-time accessors convert on every access, and the
// getter raises EConvertError for a text in another form. An object owns its
// nested objects. Objects are not shared between threads.
#include <cstdint>
#include <memory>
#include <string>

#include "service/cloud/DescritorJson.h"

namespace tv::cloud {

// The two socket failures of a transfer in plain words, as the log entries
// sent to the cloud and the upload texts tell them: where the connection was
// given up, blaming no one's inactivity (a reset comes as often from
// equipment on the way as from the server).
inline const std::string TextoConexaoAbortada = "Conexão abortada pela rede deste computador";
inline const std::string TextoConexaoReiniciada = "Conexão reiniciada pelo servidor ou por um equipamento da rede";

// Date texts of the model: 0 is written as "1899-12-30 00:00:00"; an empty
// text reads as 0.
std::string TextoDeData(TDateTime pValor);
TDateTime DataDeTexto(const std::string& pTexto);

class TPlano : public TConversivelJson<TPlano> {
public:
    static const TDescritorJson<TPlano>& Descricao();

    bool ativo() const { return FAtivo; }
    void ativo(bool pValor) { FAtivo = pValor; }
    double codigoSac() const { return FCodigoSac; }
    void codigoSac(double pValor) { FCodigoSac = pValor; }
    const std::string& descricao() const { return FDescricao; }
    void descricao(std::string pValor) { FDescricao = std::move(pValor); }
    // 0: the customer has no plan.
    double id() const { return FId; }
    void id(double pValor) { FId = pValor; }
    // Size in MB.
    double tamanho() const { return FTamanho; }
    void tamanho(double pValor) { FTamanho = pValor; }

private:
    bool FAtivo = false;
    double FCodigoSac = 0;
    std::string FDescricao;
    double FId = 0;
    double FTamanho = 0;
};

class TEmpresa : public TConversivelJson<TEmpresa> {
public:
    static const TDescritorJson<TEmpresa>& Descricao();

    bool ativo() const { return FAtivo; }
    void ativo(bool pValor) { FAtivo = pValor; }
    const std::string& bairro() const { return FBairro; }
    void bairro(std::string pValor) { FBairro = std::move(pValor); }
    const std::string& cep() const { return FCep; }
    void cep(std::string pValor) { FCep = std::move(pValor); }
    const std::string& cidade() const { return FCidade; }
    void cidade(std::string pValor) { FCidade = std::move(pValor); }
    const std::string& cnpj() const { return FCnpj; }
    void cnpj(std::string pValor) { FCnpj = std::move(pValor); }
    int32_t codigoClienteSac() const { return FCodigoClienteSac; }
    void codigoClienteSac(int32_t pValor) { FCodigoClienteSac = pValor; }
    const std::string& codigoIbge() const { return FCodigoIbge; }
    void codigoIbge(std::string pValor) { FCodigoIbge = std::move(pValor); }
    const std::string& complemento() const { return FComplemento; }
    void complemento(std::string pValor) { FComplemento = std::move(pValor); }
    const std::string& csc() const { return FCsc; }
    void csc(std::string pValor) { FCsc = std::move(pValor); }
    const std::string& endereco() const { return FEndereco; }
    void endereco(std::string pValor) { FEndereco = std::move(pValor); }
    const std::string& estado() const { return FEstado; }
    void estado(std::string pValor) { FEstado = std::move(pValor); }
    const std::string& idToken() const { return FIdToken; }
    void idToken(std::string pValor) { FIdToken = std::move(pValor); }
    const std::string& nomeFantasia() const { return FNomeFantasia; }
    void nomeFantasia(std::string pValor) { FNomeFantasia = std::move(pValor); }
    const std::string& numero() const { return FNumero; }
    void numero(std::string pValor) { FNumero = std::move(pValor); }
    const std::string& razaoSocial() const { return FRazaoSocial; }
    void razaoSocial(std::string pValor) { FRazaoSocial = std::move(pValor); }
    const std::string& telefone() const { return FTelefone; }
    void telefone(std::string pValor) { FTelefone = std::move(pValor); }
    const std::string& diretorio() const { return FDiretorio; }
    void diretorio(std::string pValor) { FDiretorio = std::move(pValor); }

private:
    bool FAtivo = false;
    std::string FBairro;
    std::string FCep;
    std::string FCidade;
    std::string FCnpj;
    int32_t FCodigoClienteSac = 0;
    std::string FCodigoIbge;
    std::string FComplemento;
    std::string FCsc;
    std::string FEndereco;
    std::string FEstado;
    std::string FIdToken;
    std::string FNomeFantasia;
    std::string FNumero;
    std::string FRazaoSocial;
    std::string FTelefone;
    std::string FDiretorio;
};

// One backup stored at the cloud. senhaCripto is a secret: never logged.
class TBackup : public TConversivelJson<TBackup> {
public:
    static const TDescritorJson<TBackup>& Descricao();

    double id() const { return FId; }
    void id(double pValor) { FId = pValor; }
    TDateTime data() const { return DataDeTexto(FData); }
    void data(TDateTime pValor) { FData = TextoDeData(pValor); }
    const std::string& dataTexto() const { return FData; }
    const std::string& descricao() const { return FDescricao; }
    void descricao(std::string pValor) { FDescricao = std::move(pValor); }
    const std::string& uniqueID() const { return FUniqueID; }
    void uniqueID(std::string pValor) { FUniqueID = std::move(pValor); }
    const std::string& nomeArquivo() const { return FNomeArquivo; }
    void nomeArquivo(std::string pValor) { FNomeArquivo = std::move(pValor); }
    const std::string& senhaCripto() const { return FSenhaCripto; }
    void senhaCripto(std::string pValor) { FSenhaCripto = std::move(pValor); }
    const std::string& status() const { return FStatus; }
    void status(std::string pValor) { FStatus = std::move(pValor); }
    double tamanhoArquivo() const { return FTamanhoArquivo; }
    void tamanhoArquivo(double pValor) { FTamanhoArquivo = pValor; }
    const std::string& md5() const { return FMd5; }
    void md5(std::string pValor) { FMd5 = std::move(pValor); }
    const std::string& tipoBackup() const { return FTipoBackup; }
    void tipoBackup(std::string pValor) { FTipoBackup = std::move(pValor); }
    TDateTime dataAgendado() const { return DataDeTexto(FDataAgendado); }
    void dataAgendado(TDateTime pValor) { FDataAgendado = TextoDeData(pValor); }
    const std::string& dataAgendadoTexto() const { return FDataAgendado; }

private:
    double FId = 0;
    std::string FData;
    std::string FDescricao;
    std::string FUniqueID;
    std::string FNomeArquivo;
    std::string FSenhaCripto;
    std::string FStatus;
    double FTamanhoArquivo = 0;
    std::string FMd5;
    std::string FTipoBackup;
    std::string FDataAgendado;
};

// One log entry: a status change of a run, or an event of the service.
class TLog : public TConversivelJson<TLog> {
public:
    static const TDescritorJson<TLog>& Descricao();

    double id() const { return FId; }
    void id(double pValor) { FId = pValor; }
    TDateTime data() const { return DataDeTexto(FData); }
    void data(TDateTime pValor) { FData = TextoDeData(pValor); }
    const std::string& dataTexto() const { return FData; }
    const std::string& tipo() const { return FTipo; }
    void tipo(std::string pValor) { FTipo = std::move(pValor); }
    const std::string& uniqueID() const { return FUniqueID; }
    void uniqueID(std::string pValor) { FUniqueID = std::move(pValor); }
    const std::string& observacao() const { return FObservacao; }
    // Stores the text with the connection failures of the HTTP layer put in
    // words an operator understands.
    void observacao(std::string pValor);
    const std::string& versao() const { return FVersao; }
    void versao(std::string pValor) { FVersao = std::move(pValor); }

private:
    double FId = 0;
    std::string FData;
    std::string FTipo;
    std::string FUniqueID;
    std::string FObservacao;
    std::string FVersao;
};

// A restore as the cloud records it.
class TRestauracao : public TConversivelJson<TRestauracao> {
public:
    static const TDescritorJson<TRestauracao>& Descricao();

    double id() const { return FId; }
    void id(double pValor) { FId = pValor; }
    TBackup* backup() const { return FBackup.get(); }
    void backup(std::unique_ptr<TBackup> pValor) { FBackup = std::move(pValor); }
    TEmpresa* empresa() const { return FEmpresa.get(); }
    void empresa(std::unique_ptr<TEmpresa> pValor) { FEmpresa = std::move(pValor); }
    TDateTime dataInicio() const { return DataDeTexto(FDataInicio); }
    void dataInicio(TDateTime pValor) { FDataInicio = TextoDeData(pValor); }
    const std::string& dataInicioTexto() const { return FDataInicio; }
    TDateTime dataFim() const { return DataDeTexto(FDataFim); }
    void dataFim(TDateTime pValor) { FDataFim = TextoDeData(pValor); }
    const std::string& dataFimTexto() const { return FDataFim; }
    const std::string& maquina() const { return FMaquina; }
    void maquina(std::string pValor) { FMaquina = std::move(pValor); }
    const std::string& status() const { return FStatus; }
    void status(std::string pValor) { FStatus = std::move(pValor); }

private:
    double FId = 0;
    std::unique_ptr<TBackup> FBackup;
    std::unique_ptr<TEmpresa> FEmpresa;
    std::string FDataInicio;
    std::string FDataFim;
    std::string FMaquina;
    std::string FStatus;
};

// One backup plan as reported to the cloud.
class TBackupCadastrado : public TConversivelJson<TBackupCadastrado> {
public:
    static const TDescritorJson<TBackupCadastrado>& Descricao();

    // Active, no company, both dates from 0.
    TBackupCadastrado();
    // A plan (its Ativo and UniqueID) of the company pCnpj; the company
    // carries only its cnpj. Both dates from 0.
    TBackupCadastrado(bool pAtivo, const std::string& pUniqueID, const std::string& pCnpj);
    // The same with the plan's next run and last backup.
    TBackupCadastrado(bool pAtivo, const std::string& pUniqueID, const std::string& pCnpj,
                      TDateTime pDataProximoBackup, TDateTime pDataUltimoBackup);

    TEmpresa* empresa() const { return FEmpresa.get(); }
    void empresa(std::unique_ptr<TEmpresa> pValor) { FEmpresa = std::move(pValor); }
    double id() const { return FId; }
    void id(double pValor) { FId = pValor; }
    const std::string& uniqueID() const { return FUniqueID; }
    void uniqueID(std::string pValor) { FUniqueID = std::move(pValor); }
    bool ativo() const { return FAtivo; }
    void ativo(bool pValor) { FAtivo = pValor; }
    // The plan's last backup.
    TDateTime dataAgendado() const { return DataDeTexto(FDataAgendado); }
    void dataAgendado(TDateTime pValor) { FDataAgendado = TextoDeData(pValor); }
    const std::string& dataAgendadoTexto() const { return FDataAgendado; }
    TDateTime dataProximoBackup() const { return DataDeTexto(FDataProximoBackup); }
    void dataProximoBackup(TDateTime pValor) { FDataProximoBackup = TextoDeData(pValor); }
    const std::string& dataProximoBackupTexto() const { return FDataProximoBackup; }

private:
    std::unique_ptr<TEmpresa> FEmpresa;
    double FId = 0;
    std::string FUniqueID;
    bool FAtivo = true;
    std::string FDataAgendado;
    std::string FDataProximoBackup;
};

}  // namespace tv::cloud
