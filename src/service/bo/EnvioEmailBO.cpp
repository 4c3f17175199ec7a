#include "service/bo/EnvioEmailBO.h"

#include "platform/Excecao.h"

namespace tv {

TEnvioEmailBO::TEnvioEmailBO(TSQLConnection* pConexao) : vConexao(pConexao) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar EnvioEmailBO\rMotivo: É necessário fornecer uma conexão com o banco de dados");
    vConfigDAO = std::make_unique<TConfiguracoesDAO>(pConexao);
    vEmailDAO = std::make_unique<TEmailNotificacaoDAO>(pConexao);
}

TEnvioEmailBO::~TEnvioEmailBO() = default;

bool TEnvioEmailBO::EnvioEmailFalhaBackup(TExecucaoBackup&) { return true; }
bool TEnvioEmailBO::EnvioEmailSucessoBackup(TExecucaoBackup&) { return false; }
bool TEnvioEmailBO::EnvioEmailNotificacao(int32_t, const std::string&, const std::string&) { return false; }
bool TEnvioEmailBO::EnvioEmailUsuariosConectados(const TPlanoBackup&, const std::vector<std::string>&,
                                                 const std::string&) {
    return false;
}
bool TEnvioEmailBO::EnvioEmailTeste(int32_t, bool, std::string&) { return false; }
std::unique_ptr<TEmailList> TEnvioEmailBO::RetornaDestinatarios() { return nullptr; }
std::unique_ptr<TEmailList> TEnvioEmailBO::RetornaDestinatariosSuporte(int32_t) {
    return std::make_unique<TEmailList>();
}

}  // namespace tv
