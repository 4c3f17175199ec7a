#pragma once
// TEnvioEmailBO: the service's e-mail notices. Reads the SMTP settings from
// the session's settings snapshot, the notice recipients from
// EMAILS_NOTIFICACAO and the company's support addresses from EMPRESA,
// builds the HTML body of each notice (CorpoEmail.h) and sends it twice:
// first to the notice recipients, then to the support addresses.
//
// Results. The three live notices return False only when a setting holds
// the notice back (success and notification gates); otherwise True, also
// when the mail could not be sent: no caller in the service acts on the
// result. A caller that needs to know whether the notice went out reads
// UltimoErro, which stays empty when the notice reached the notice
// recipients and every support address the company has. Every failure is
// logged at Erro with its reason and kept in UltimoErro; nothing raises to
// the caller. A company without support addresses is logged at Erro too,
// but the notice recipients got the mail, so it is no failure.
//
// A recipient whose address is not valid (EmailUtil.h) is left out of the
// send with an Erro line quoting it, kept in UltimoErro, and the others get
// the mail; a list with no valid address left is a failed send.
// EnvioEmailTeste returns whether the test mail was sent.
//
// After a successful send to the notice recipients the counter of unsent
// mails (EMAILSCOMERRO) goes back to 0; a failed send leaves it alone.
//
// No password of any kind reaches a log line or a mail body.
//
// Ownership: the connection handed in stays the caller's; it serves the
// recipient reads, the counter reset and the two notices no other part of
// the service sends. Each live notice opens a connection of its own for the
// settings and the company and closes it before returning. The object owns
// its two DAOs. One object serves one caller on one thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/dao/ConfiguracoesDAO.h"
#include "data/dao/EmpresaDAO.h"
#include "data/model/BackupExecucao.h"
#include "data/model/Email.h"
#include "data/model/PlanoBackup.h"
#include "platform/Objeto.h"
#include "service/bo/EmailUtil.h"

namespace tv {

class TSQLConnection;

class TEnvioEmailBO : public TObject {
public:
    // Raises "Não foi possível criar EnvioEmailBO\rMotivo: É necessário
    // fornecer uma conexão com o banco de dados" for a null connection.
    explicit TEnvioEmailBO(TSQLConnection* pConexao);
    ~TEnvioEmailBO() override;

    // Failure report of a run: always sent. True (see Results).
    bool EnvioEmailFalhaBackup(TExecucaoBackup& pExecucao);
    // Success report of a run: False when ENVIAEMAILSUCESSO is off, else True.
    bool EnvioEmailSucessoBackup(TExecucaoBackup& pExecucao);
    // A notice with free text for a company; pUniqueID may be empty. False
    // when ENVIAEMAILNOTIFICACAO is off, else True.
    bool EnvioEmailNotificacao(int32_t pEmpresaID, const std::string& pConteudo, const std::string& pUniqueID);
    // Other connections found on a plan's database: the backup was put off
    // to pTime ("HH:NN"), or cancelled when pTime is empty. One line of
    // pUsuarios per connection. False when preparing failed.
    bool EnvioEmailUsuariosConectados(const TPlanoBackup& pBackup, const std::vector<std::string>& pUsuarios,
                                      const std::string& pTime);
    // A test mail to the notice recipients only; with pPorta > 0 the SMTP port
    // and the TLS flag are pPorta and pSSL instead of the settings'. True
    // when sent; otherwise False with the reason in xRetorno.
    bool EnvioEmailTeste(int32_t pPorta, bool pSSL, std::string& xRetorno);

    // Every row of EMAILS_NOTIFICACAO; null when the table is empty.
    std::unique_ptr<TEmailList> RetornaDestinatarios();
    // The company's support addresses ("Suporte Técnico" EmailSuporte, then
    // "Responsável" EmailRespCliente), each only when not blank; empty,
    // never null, when the company is not found.
    std::unique_ptr<TEmailList> RetornaDestinatariosSuporte(int32_t pEmpresaID);

    const std::string& UltimoErro() const { return vUltimoErro; }

private:
    // Settings and password of the SMTP account into vDadosEnvio, and the
    // maker's address of the footer, from one read of each store.
    void CarregaDadosEnvio(TSQLConnection* pConexao);
    // A live notice's start: the settings read again, the SMTP account and
    // the notice recipients.
    std::unique_ptr<TEmailList> PreparaEnvio(TSQLConnection* pConexao);
    // The two sends of one message (notice list, then support list).
    void EnviaEmail(int32_t pEmpresaID, const TEmailList* pEmailLst, const std::string& pTexto,
                    const std::string& pAssunto);
    void AcrescentaErro(const std::string& pErro);
    // What a send does with an address it leaves out: an Erro line quoting
    // it (escaped), kept in UltimoErro.
    TEmailUtil::TEnderecoDeixadoDeFora DeixadoDeFora(const std::string& pAssunto);

    TSQLConnection* vConexao;  // the caller's
    std::unique_ptr<TConfiguracoesDAO> vConfigDAO;
    std::unique_ptr<TEmailNotificacaoDAO> vEmailDAO;
    std::string vUltimoErro;
    TDadosEnvio vDadosEnvio;
    std::string vEnderecoSite;
};

}  // namespace tv
