/*
 * Builds the e-mail notices and sends each to the listed recipients, then to the company's support
 * addresses. A notice first loads the settings into vDadosEnvio and vEnderecoSite, then reads the
 * company, builds the body and passes it to EnviaEmail; the load has to come first, because the
 * footer and the send read those members. The test mail goes straight to TEmailUtil instead.
 * Failures are caught and logged, and their text stays in vUltimoErro. Each notice overwrites the
 * shared members, so one object serves one notice at a time.
 */
#include "service/bo/EnvioEmailBO.h"

#include "data/SessaoBkp.h"
#include "data/bo/EmpresaBO.h"
#include "foundation/Conexao.h"
#include "foundation/Criptografia.h"
#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/SqlConexao.h"
#include "platform/Texto.h"
#include "service/bo/CorpoEmail.h"
#include "service/bo/DefinicoesEmail.h"

namespace tv {

namespace {

// The service database's connection of one notice, owned by it.
std::unique_ptr<TSQLConnection> ConexaoDaOperacao() {
    auto conexao = TConexao::get().CreateConnection();
    if (!conexao) throw Exception("Nenhum banco de dados do serviço configurado.");
    return conexao;
}

TRodapeEmail Rodape(const std::string& pEnderecoSite) { return {pEnderecoSite, VersaoSistema}; }

// Turns a missing plan into an exception that names the backup, so the notices can use the plan
// without a null check.
TPlanoBackup& PlanoDa(TExecucaoBackup& pExecucao) {
    TPlanoBackup* plano = pExecucao.Backup();
    if (!plano) throw Exception("Plano do backup " + std::to_string(pExecucao.ID_Backup) + " não encontrado.");
    return *plano;
}

}  // namespace

// The pointer is kept and shared with both DAOs, so the connection has to outlive this object.
TEnvioEmailBO::TEnvioEmailBO(TSQLConnection* pConexao) : vConexao(pConexao) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar EnvioEmailBO\rMotivo: É necessário fornecer uma conexão com o banco de dados");
    vConfigDAO = std::make_unique<TConfiguracoesDAO>(pConexao);
    vEmailDAO = std::make_unique<TEmailNotificacaoDAO>(pConexao);
}

TEnvioEmailBO::~TEnvioEmailBO() = default;

// Adds instead of replacing: one notice can leave out several addresses and then fail as well, and
// each reason is kept.
void TEnvioEmailBO::AcrescentaErro(const std::string& pErro) {
    vUltimoErro += vUltimoErro.empty() ? pErro : " " + pErro;
}

void TEnvioEmailBO::CarregaDadosEnvio(TSQLConnection* pConexao) {
    const TConfiguracoesRecord configuracoes = TSessaoBkp::get().getConfiguracoes(pConexao);
    // Starts from an empty record, so no subject, body or extra recipient of an earlier notice
    // carries over.
    vDadosEnvio = TDadosEnvio();
    vDadosEnvio.Remetente = configuracoes.Email_EmailRemetente;
    vDadosEnvio.Username = configuracoes.Email_Usuario;
    vDadosEnvio.Senha = configuracoes.Email_Senha.empty()
                            ? std::string()
                            : TCriptografia::get().decriptaString(configuracoes.Email_Senha);
    vDadosEnvio.SMTP = configuracoes.Email_ServidorSMTP;
    vDadosEnvio.PortaSMTP = configuracoes.Email_Porta;
    vDadosEnvio.UtilizaSSL = configuracoes.Email_UsaSSL;
    const TDefinicoesEmail definicoes = LeDefinicoesEmail();
    vDadosEnvio.ArquivoCA = definicoes.ArquivoCAEmail;
    vEnderecoSite = definicoes.EnderecoSiteFabricante;
}

std::unique_ptr<TEmailList> TEnvioEmailBO::PreparaEnvio(TSQLConnection* pConexao) {
    // Reloaded before CarregaDadosEnvio asks the session for the settings, so that it sees the
    // reloaded ones.
    TSessaoBkp::get().RecarregaDados();
    CarregaDadosEnvio(pConexao);
    return RetornaDestinatarios();
}

// Null when the DAO gives no list: EnviaEmail treats that like an empty one, EnvioEmailTeste
// raises on it.
std::unique_ptr<TEmailList> TEnvioEmailBO::RetornaDestinatarios() {
    auto linhas = vEmailDAO->RetornaLista(TCondicao());
    if (!linhas) return nullptr;
    auto lista = std::make_unique<TEmailList>();
    lista->Itens = std::move(*linhas);
    return lista;
}

// Never null, unlike RetornaDestinatarios, so EnviaEmail reads it unchecked. An unknown company
// gives an empty list, a known one an item for each of the two addresses that is not blank.
std::unique_ptr<TEmailList> TEnvioEmailBO::RetornaDestinatariosSuporte(int32_t pEmpresaID) {
    auto lista = std::make_unique<TEmailList>();
    auto empresa = TEmpresaBO(vConexao).RetornaEmpresa(pEmpresaID);
    if (!empresa) return lista;
    if (!AparaBrancos(empresa->EmailSuporte).empty()) lista->Adiciona(0, "Suporte Técnico", empresa->EmailSuporte);
    if (!AparaBrancos(empresa->EmailRespCliente).empty()) lista->Adiciona(0, "Responsável", empresa->EmailRespCliente);
    return lista;
}

TEmailUtil::TEnderecoDeixadoDeFora TEnvioEmailBO::DeixadoDeFora(const std::string& pAssunto) {
    // The subject is copied but this is only borrowed, so the function may not outlive the object.
    // Enviar calls it before it connects, so an address left out is recorded even when the send
    // then fails.
    return [this, pAssunto](const std::string& pEndereco) {
        const std::string erro = "Endereço de e-mail inválido deixado de fora do envio [" + pAssunto + "]: \"" +
                                 EscapaControles(pEndereco) + "\"";
        LogArquivo().Erro(this, erro);
        AcrescentaErro(erro);
    };
}

// Sends the same message twice, to pEmailLst first. An exception from the first send skips the
// second. Failures end in the log and in vUltimoErro and go no further, so a caller cannot tell a
// failed send by an exception.
void TEnvioEmailBO::EnviaEmail(int32_t pEmpresaID, const TEmailList* pEmailLst, const std::string& pTexto,
                               const std::string& pAssunto) {
    if (!pEmailLst || pEmailLst->Itens.empty()) {
        const std::string erro = "Nenhum destinatário localizado para envio de e-mail: " + pAssunto;
        LogArquivo().Erro(this, erro);
        AcrescentaErro(erro);
        return;
    }
    try {
        LogArquivo().Debug(this, "Enviando Email: " + pAssunto);
        vDadosEnvio.Assunto = pAssunto;
        vDadosEnvio.TextoEmail = pTexto;
        TEmailUtil::Enviar(vDadosEnvio, *pEmailLst, DeixadoDeFora(pAssunto));
        LogArquivo().Debug(this, "Emails enviados.");
        // Reached only once the first send was accepted, and placed before the second, so a
        // failure towards the support addresses does not undo it.
        vConfigDAO->ZeraEmailsNaoEnviados();

        auto suporte = RetornaDestinatariosSuporte(pEmpresaID);
        if (suporte->Itens.empty()) {
            // Logged only: the main send was accepted, so vUltimoErro stays as it is.
            LogArquivo().Erro(this,
                              "Nenhum e-mail foi enviado aos destinatários da QVX. Motivo:  número de destinatários "
                              "igual a 0.");
            return;
        }
        LogArquivo().Debug(this, "Enviando Email a destinatários QVX: " + pAssunto);
        // vDadosEnvio still holds the same message, and its Destinatario is empty, so this send
        // goes to the support list alone.
        TEmailUtil::Enviar(vDadosEnvio, *suporte, DeixadoDeFora(pAssunto));
        LogArquivo().Debug(this, "Emails enviados aos destinatários QVX.");
    } catch (const std::exception& E) {
        const std::string erro = "Falha no envio de email [" + pAssunto + "]. Motivo: " + E.what();
        LogArquivo().Erro(this, erro);
        AcrescentaErro(erro);
    }
}

// No setting is asked before this notice. It returns true after a caught failure too; the reason
// is then in vUltimoErro.
bool TEnvioEmailBO::EnvioEmailFalhaBackup(TExecucaoBackup& pExecucao) {
    LogArquivo().Debug(this, "Preparando Email de falha.");
    try {
        // Settings and company are read through this connection; the recipient list, the counter
        // and the support addresses go through vConexao.
        auto conexao = ConexaoDaOperacao();
        auto lista = PreparaEnvio(conexao.get());
        TPlanoBackup& plano = PlanoDa(pExecucao);
        auto empresa = TEmpresaBO(conexao.get()).RetornaEmpresa(plano.EmpresaID);
        EnviaEmail(plano.EmpresaID, lista.get(),
                   MontaCorpoEmailFalha(empresa.get(), plano, pExecucao, Rodape(vEnderecoSite)), assunto::Falha);
    } catch (const std::exception& E) {
        // Only what fails outside EnviaEmail lands here, since that method catches its own
        // exceptions. The text replaces any earlier one.
        vUltimoErro = "Falha no envio do email de falha. " + std::string(E.what());
        LogArquivo().Erro(this, vUltimoErro);
    }
    return true;
}

bool TEnvioEmailBO::EnvioEmailSucessoBackup(TExecucaoBackup& pExecucao) {
    LogArquivo().Debug(this, "Preparando Email de conclusão.");
    try {
        auto conexao = ConexaoDaOperacao();
        // Asked before PreparaEnvio, so a notice that is turned off reads no recipients and
        // decrypts no password. This is the one case that returns false.
        if (!TSessaoBkp::get().getConfiguracoes(conexao.get()).EnviaEmailSucesso) {
            LogArquivo().Info(this, "Conforme parametrização o envio de sucesso não será enviado.");
            return false;
        }
        auto lista = PreparaEnvio(conexao.get());
        TPlanoBackup& plano = PlanoDa(pExecucao);
        auto empresa = TEmpresaBO(conexao.get()).RetornaEmpresa(plano.EmpresaID);
        EnviaEmail(plano.EmpresaID, lista.get(),
                   MontaCorpoEmailSucesso(empresa.get(), plano, pExecucao, Rodape(vEnderecoSite)), assunto::Sucesso);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, E.what());
        AcrescentaErro(E.what());
    }
    return true;
}

// Follows the steps of EnvioEmailSucessoBackup under its own setting: false means turned off, true
// covers caught failures as well.
bool TEnvioEmailBO::EnvioEmailNotificacao(int32_t pEmpresaID, const std::string& pConteudo,
                                          const std::string& pUniqueID) {
    LogArquivo().Debug(this, "Preparando Email de notificação. " + pConteudo);
    try {
        auto conexao = ConexaoDaOperacao();
        if (!TSessaoBkp::get().getConfiguracoes(conexao.get()).EnviaEmailNotificacao) {
            LogArquivo().Info(this, "Conforme parametrização o envio de notificação não será enviado.");
            return false;
        }
        auto lista = PreparaEnvio(conexao.get());
        auto empresa = TEmpresaBO(conexao.get()).RetornaEmpresa(pEmpresaID);
        EnviaEmail(pEmpresaID, lista.get(),
                   MontaCorpoEmailNotificacao(empresa.get(), pConteudo, pUniqueID, Rodape(vEnderecoSite)),
                   assunto::Notificacao);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, E.what());
        AcrescentaErro(E.what());
    }
    return true;
}

// Works on vConexao throughout and without RecarregaDados. False means the preparation failed; a
// failed send is caught in EnviaEmail and still gives true, with the reason in vUltimoErro.
bool TEnvioEmailBO::EnvioEmailUsuariosConectados(const TPlanoBackup& pBackup, const std::vector<std::string>& pUsuarios,
                                                 const std::string& pTime) {
    try {
        CarregaDadosEnvio(vConexao);
        auto lista = RetornaDestinatarios();
        auto empresa = TEmpresaBO(vConexao).RetornaEmpresa(pBackup.EmpresaID);
        const std::string corpo =
            MontaCorpoEmail(preheader::UsuariosConectados, empresa.get(), pBackup.UniqueID,
                            MontaLinhasUsuariosConectados(pBackup, pUsuarios, pTime), Rodape(vEnderecoSite));
        // An empty pTime announces a cancelled backup; a value such as "22:00" makes it a
        // postponement. The preheader is the same for both.
        EnviaEmail(pBackup.EmpresaID, lista.get(), corpo, pTime.empty() ? assunto::Cancelamento : assunto::Adiamento);
    } catch (const std::exception& E) {
        vUltimoErro = "Falha no envio do email de \"Usuarios Conectados\". " + std::string(E.what());
        LogArquivo().Erro(this, vUltimoErro);
        return false;
    }
    return true;
}

bool TEnvioEmailBO::EnvioEmailTeste(int32_t pPorta, bool pSSL, std::string& xRetorno) {
    LogArquivo().Debug(this, "Preparando Email de teste.");
    try {
        CarregaDadosEnvio(vConexao);
        // pPorta decides for both values: 587 with pSSL true replaces the stored port and TLS
        // choice for this mail only, while 0 keeps the stored ones and ignores pSSL.
        if (pPorta > 0) {
            vDadosEnvio.PortaSMTP = pPorta;
            vDadosEnvio.UtilizaSSL = pSSL;
        }
        auto lista = RetornaDestinatarios();
        if (!lista) throw Exception("Nenhum destinatário localizado para envio de e-mail.");
        vDadosEnvio.Assunto = assunto::Teste;
        vDadosEnvio.TextoEmail = "Email de teste do módulo Tide Vault. Não responder.<br/>\r\nQVX Zevevivezuz - " +
                                 EscapaHTML(vEnderecoSite);
        // Sent directly and not through EnviaEmail, so the reason of a failure reaches xRetorno,
        // the counter is not reset and the support addresses get no test mail. An empty list makes
        // Enviar raise.
        return TEmailUtil::Enviar(vDadosEnvio, *lista, DeixadoDeFora(vDadosEnvio.Assunto));
    } catch (const std::exception& E) {
        xRetorno = E.what();
        vUltimoErro = "Falha no envio do email de teste. " + xRetorno;
        LogArquivo().Erro(this, vUltimoErro);
        return false;
    }
}

}  // namespace tv
