#include "service/bo/QVXCloudBO.h"

#include "platform/Excecao.h"

namespace tv {

TQVXCloudBO::TQVXCloudBO(TSQLConnection* pConexao) : vConexao(pConexao) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar QVXCloudBO.\rMotivo: É necessário fornecer uma conexão com o banco de dados!");
    vConfiguracaoDAO = std::make_unique<TConfiguracoesDAO>(pConexao);
    vEmpresaBO = std::make_unique<TEmpresaBO>(pConexao);
    vPlanoAtual = std::make_unique<cloud::TPlano>();
}

TQVXCloudBO::~TQVXCloudBO() = default;

std::string TQVXCloudBO::getURL() { return {}; }
bool TQVXCloudBO::VerificaDispQVXCloud(int32_t) { return false; }
std::unique_ptr<cloud::TStatusResponse> TQVXCloudBO::SincronizarQVXCloud(int32_t) { return nullptr; }
bool TQVXCloudBO::VerificaEspacoDisponivel(int32_t, int64_t, bool&, bool&) { return false; }
bool TQVXCloudBO::LiberaEspacoBackup(TExecucaoBackup*) { return false; }
bool TQVXCloudBO::ExcluiAquivoServidor(int32_t, const std::string&, const std::string&, const std::string&, bool) {
    return false;
}
bool TQVXCloudBO::ControlaNumeroBkpsServidor(TExecucaoBackup*) { return false; }
bool TQVXCloudBO::UnificaBackupServidor(TExecucaoBackup*, const std::string&, const std::string&) { return false; }
bool TQVXCloudBO::ConfirmaBackup(TExecucaoBackup*, const std::string&) { return false; }
bool TQVXCloudBO::RegistraBackup(TExecucaoBackup*) { return false; }
bool TQVXCloudBO::RegistraLog(TExecucaoBackup*) { return false; }
bool TQVXCloudBO::RegistraLog(const std::string&, const std::string&, TStatusExecucao) { return false; }
bool TQVXCloudBO::AtualizaBackupsCadastrados() { return false; }
std::unique_ptr<cloud::TListaBackup> TQVXCloudBO::RetornaListaBackup(int32_t, const std::string&) { return nullptr; }
std::unique_ptr<cloud::TPlano> TQVXCloudBO::RetornaPlanoPorCnpj(const TEmpresa&) { return nullptr; }
bool TQVXCloudBO::VerificaCadastraEmpresa(int32_t) { return false; }
bool TQVXCloudBO::TestaConexao() { return false; }
TStatusQVXCloudAPI TQVXCloudBO::RetornaStatusAPI() { return TStatusQVXCloudAPI::saNull; }
std::string TQVXCloudBO::getToken(int32_t) { return {}; }
bool TQVXCloudBO::AtualizaBackupCadastrado(const std::string&, bool, const TEmpresa&, TDateTime, TDateTime) {
    return false;
}
bool TQVXCloudBO::RegistraRestore(TExecucaoRestore*) { return false; }
bool TQVXCloudBO::ConfirmaRestore(TExecucaoRestore*) { return false; }
bool TQVXCloudBO::RegistraLogEmail(const std::string&, const std::string&) { return false; }

}  // namespace tv
