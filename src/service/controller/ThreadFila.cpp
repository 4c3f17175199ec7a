#include "service/controller/ThreadFila.h"

#include <pthread.h>

#include <exception>

#include "foundation/LogArquivo.h"

namespace tv {

TThreadFila::TThreadFila(std::shared_ptr<TExecucaoBackup> pExecucao, TAoTerminar pAoTerminar, std::string pNome)
    : vExecucaoBackup(std::move(pExecucao)),
      vID_Backup(vExecucaoBackup ? vExecucaoBackup->ID_Backup : 0),
      vID_Agendamento(vExecucaoBackup ? vExecucaoBackup->ID_Agendamento : 0),
      vID_Destino(vExecucaoBackup ? vExecucaoBackup->ID_Destino : 0),
      vID_Execucao(vExecucaoBackup ? vExecucaoBackup->ID : 0),
      vNome(std::move(pNome)),
      vAoTerminar(std::move(pAoTerminar)) {
    PublicaSituacao();
}

TThreadFila::~TThreadFila() { Junta(); }

void TThreadFila::Start() {
    std::lock_guard<std::mutex> guarda(vTravaInicio);
    if (vIniciado.load()) return;
    vThread = std::thread([this] { Corre(); });
    vIniciado = true;
}

void TThreadFila::Junta() {
    std::lock_guard<std::mutex> guarda(vTravaInicio);
    if (vThread.joinable() && vThread.get_id() != std::this_thread::get_id()) vThread.join();
}

TThreadFila::TSituacao TThreadFila::Situacao() const {
    std::lock_guard<std::mutex> guarda(vTravaSituacao);
    return vSituacao;
}

void TThreadFila::PublicaSituacao() {
    TSituacao situacao;
    if (vExecucaoBackup) {
        situacao.Status = vExecucaoBackup->Status;
        situacao.Status_Transf = vExecucaoBackup->Status_Transf;
        situacao.Observacao = vExecucaoBackup->Observacao;
    }
    situacao.Erro = vErro;
    std::lock_guard<std::mutex> guarda(vTravaSituacao);
    vSituacao = std::move(situacao);
}

void TThreadFila::Corre() {
    pthread_setname_np(pthread_self(), vNome.substr(0, 15).c_str());
    try {
        Execute();
    } catch (const std::exception& E) {
        LogArquivo().ErroExcecao(this, E);
    } catch (...) {
        LogArquivo().Erro(this, "Falha desconhecida na thread " + vNome + ".");
    }
    if (vAoTerminar) vAoTerminar(*this);
}

}  // namespace tv
