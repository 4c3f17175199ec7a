#pragma once
// Settings of the e-mail notices for tests: one settings row of the service
// database, and the SMTP account of a test server (host 127.0.0.1, port,
// TLS flag, login, scrambled password, both notice gates on; the CA file in
// the registry store). Each change makes the session read the settings
// again. Needs the scrambler's key installed and a registry store of the
// test's own (support/RegistroTeste.h).
#include <string>

#include "data/SessaoBkp.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"

namespace tv::teste {

inline void DefineConfiguracao(TSQLConnection& pConexao, const std::string& pNome, const std::string& pValor) {
    TConfiguracoes configuracao;
    configuracao.Nome = pNome;
    configuracao.Valor = pValor;
    TConfiguracoesDAO(&pConexao).Atualiza(configuracao);
    TSessaoBkp::get().RecarregaDados();
}

struct ContaSmtpTeste {
    int Porta = 0;
    bool Tls = true;
    std::string Usuario;
    std::string Senha;
    std::string Remetente;
    std::string ArquivoCA;
};

inline void DefineContaSmtp(TSQLConnection& pConexao, const ContaSmtpTeste& pConta) {
    DefineConfiguracao(pConexao, "EMAIL_SERVIDORSMTP", "127.0.0.1");
    DefineConfiguracao(pConexao, "EMAIL_PORTA", std::to_string(pConta.Porta));
    DefineConfiguracao(pConexao, "EMAIL_USUARIO", pConta.Usuario);
    DefineConfiguracao(pConexao, "EMAIL_SENHA", TCriptografia::get().encriptaString(pConta.Senha, 20));
    DefineConfiguracao(pConexao, "EMAIL_EMAILREMENTE", pConta.Remetente);
    DefineConfiguracao(pConexao, "EMAIL_CRIPTOGRAFIASSL", pConta.Tls ? "1" : "0");
    DefineConfiguracao(pConexao, "ENVIAEMAILSUCESSO", "1");
    DefineConfiguracao(pConexao, "ENVIAEMAILNOTIFICACAO", "1");
    TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, "ArquivoCAEmail", pConta.ArquivoCA);
}

}  // namespace tv::teste
