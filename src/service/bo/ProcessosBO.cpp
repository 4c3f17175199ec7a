#include "service/bo/ProcessosBO.h"

#include "data/bo/AtividadeBO.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "data/dao/EmpresaDAO.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "platform/Excecao.h"
#include "service/bo/QVXCloudBO.h"

namespace tv {

TProcessosBO::TProcessosBO(TSQLConnection* pConexao, TQVXCloudBO* pQVXCloudBO, TAtividadeBO* pAtividadeBO)
    : vConexao(pConexao), vQVXCloudBO(pQVXCloudBO), vAtividadeBO(pAtividadeBO) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar o ProcessosBO.\rMotivo: É necessário fornecer uma conexão com o banco de dados!");
}

TProcessosBO::~TProcessosBO() = default;

void TProcessosBO::DefineCancelamento(const TSinalParada* pCancelamento) { vCancelamento = pCancelamento; }
void TProcessosBO::DefineTempoLimiteFerramentas(std::optional<std::chrono::milliseconds> pTempoLimite) {
    vTempoLimite = pTempoLimite;
}

bool TProcessosBO::RealizaVerificacao(TExecucaoBackup*, const TCallBackSaida_ExecComando&) { return false; }
bool TProcessosBO::RealizaBackup(TExecucaoBackup*, const TCallBackSaida_ExecComando&) { return false; }
bool TProcessosBO::RealizaRestore(TExecucaoRestore*, const TCallBackSaida_ExecComando&, bool) { return false; }
bool TProcessosBO::CompactaArquivo(TExecucaoBackup*, const TCallbackProgressoZip&) { return false; }
bool TProcessosBO::CriptografaArquivo(TExecucaoBackup*, const TCallbackProgressoCripto&) { return false; }
void TProcessosBO::RegistraExecucaoBackup(TExecucaoBackup*) {}
void TProcessosBO::AtualizaParametroCienciaFalha(TExecucaoBackup*) {}
void TProcessosBO::LimpaArquivosAntigosPastaTMP() {}
void TProcessosBO::LimpaArquivosExecucaoBackupPastaTMP(TExecucaoBackup*) {}
void TProcessosBO::LimpaArquivosExecucaoRestorePastaTMP(TExecucaoRestore*, bool) {}
bool TProcessosBO::VerificaUsuariosConectadosBancoOrigem(TPlanoBackup*, TSQLConnection*) { return true; }
bool TProcessosBO::VerificaUsuariosConectadosBancoOrigem(int32_t, TSQLConnection*) { return true; }
bool TProcessosBO::VerificaConexaoBanco(TPlanoBackup*) { return false; }
void TProcessosBO::VerificaSaidaComando(const std::string&) {}
std::string TProcessosBO::RetornaIdentificadorUnicoNome(const std::string&) { return {}; }
bool TProcessosBO::DescompactaArquivo(TExecucaoRestore*, const TCallbackProgressoZip&) { return false; }
bool TProcessosBO::DescriptografaArquivo(TExecucaoRestore*, const TCallbackProgressoCripto&) { return false; }
void TProcessosBO::RegistraExecucaoRestore(TExecucaoRestore*) {}

}  // namespace tv
