#include "service/host/TarefasSistema.h"

#include "foundation/Conexao.h"
#include "foundation/EnumBackup.h"
#include "foundation/Funcoes.h"
#include "platform/Excecao.h"
#include "schema/AtualizadorBD.h"
#include "schema/FuncoesBD.h"
#include "service/controller/BackupController.h"
#include "service/controller/Filas.h"
#include "service/controller/TransfController.h"
#include "service/bo/QVXCloudBO.h"

namespace tv {

namespace {

// How long the runner keeps new children out after the stop ended them.
constexpr int32_t SegundosBloqueioAposParada = 10;

TSQLConnection& Exige(TSQLConnection* pConexao) {
    if (!pConexao) throw Exception("Banco de dados do serviço não configurado no registro.");
    return *pConexao;
}

TSQLConnection& ConexaoDoServico() { return Exige(TConexao::get().getConn()); }

}  // namespace

bool TTarefasSistema::FirebirdRodando() { return TFuncoesBD::FireBirdRodando(); }

bool TTarefasSistema::BancoDesatualizado() {
    return TAtualizadorBDService::VerificaVersaoBD(&ConexaoDoServico());
}

std::optional<std::string> TTarefasSistema::AtualizaBanco() {
    // A try after a failed one must not meet what the server kept for the
    // attachment the failed try used: a DDL trigger that refused the update
    // and was dropped since would still refuse it there.
    TAtualizadorBDService::ProcessaAtualizacaoEmSegundoPlano(&Exige(TConexao::get().getConnNova()), false);
    if (!TAtualizadorBDService::VerificaErroEmSegundoPlano()) return std::nullopt;
    return TAtualizadorBDService::RetornaMsgErroEmSegundoPlano();
}

std::string TTarefasSistema::EnderecoNuvem() { return TQVXCloudBO(&ConexaoDoServico()).getURL(); }

void TTarefasSistema::RegistraLogNuvem(const std::string& pIdUnico, const std::string& pObservacao) {
    TQVXCloudBO nuvem(&ConexaoDoServico());
    if (!nuvem.RegistraLog(pIdUnico, pObservacao, TStatusExecucao::seErro)) throw Exception(nuvem.UltimoErro());
}

void TTarefasSistema::AtualizaBackupsCadastrados(const TSinalParada& pParada) {
    const auto conexao = TConexao::get().CreateConnection();
    if (!conexao) throw Exception("Banco de dados do serviço não configurado no registro.");
    TQVXCloudBO nuvem(conexao.get());
    // A report the cloud refused is a failure of the day's report too.
    if (!nuvem.AtualizaBackupsCadastrados(&pParada))
        throw Exception(nuvem.UltimoErro().empty() ? "Relatório recusado pelo QVX Cloud." : nuvem.UltimoErro());
}

void TTarefasSistema::AtualizaStatusBackup() { TBackupController::get().AtualizaStatusBackupEmTodosBancosDeOrigem(); }

void TTarefasSistema::VerificaFilaBackup() { TBackupController::get().VerificaFilaBackup(); }

void TTarefasSistema::VerificaFilaTransferencia() { TTransfController::get().VerificaFilaTransferencia(); }

bool TTarefasSistema::ParaTrabalhadores(std::chrono::milliseconds pLimite) { return ParaFilas(pLimite); }

void TTarefasSistema::FinalizaProcessosFilhos() {
    TFuncoes::get()->FinalizarProcessos_ExecComando(SegundosBloqueioAposParada);
}

}  // namespace tv
