/*
 * Builds matching state on both sides of a cloud backup: rows in the local service database and
 * the accounts, plans, backups and files held by the fake cloud. The constructor installs the
 * scrambling key, points the settings at the fake cloud and the work folder, then stores one
 * company and its plan. The helpers add to that state through the same database connection and
 * fake server. Settings go through Define, which also refreshes the shared session, so a test may
 * change them midway.
 */
#include "service/bo/ApoioNuvem.h"

#include "data/SessaoBkp.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "data/dao/EmpresaDAO.h"
#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/DecodificaEmail.h"

namespace tv::teste {

namespace {

// LigaAvisos gives this login to the SMTP server and to the settings, so both sides agree; the
// user name serves as the sender address too.
const std::string UsuarioSmtp = "avisos@padaria.test";
const std::string SenhaSmtp = "Senha-SMTP-7";

}  // namespace

// The key has to be installed before EmpresaNaNuvem scrambles the account's password, and the
// clock starts at a fixed moment, 2026-06-10 14:30.
RegrasNuvem::RegrasNuvem() : relogio(EncodeDateTime(2026, 6, 10, 14, 30, 0, 0)) {
    InstalaChaveCriptografiaPadrao();
    const auto& definicoes = TWindowsRegistryUtil::get();
    // The client id and secret come from the registry store instead of being repeated here, so the
    // fake cloud follows whatever is stored there.
    nuvem.DefineCliente(definicoes.ReadString(ChaveDefinicoes, "ClienteOAuthQVXCloud"),
                        definicoes.ReadString(ChaveDefinicoes, "SegredoOAuthQVXCloud"));
    Define("URLQVXCLOUD", nuvem.Url());
    Define("DIRETORIOTMP", trabalho.Caminho());
    Define("ALERTAESPACO", "0");
    Define("ENVIAEMAILNOTIFICACAO", "0");
    // The company comes first because the plan's row needs its id.
    empresa = EmpresaNaNuvem(CnpjNuvem, UsuarioNuvem, SenhaNuvem);
    plano = dados.Plano("/erp/padaria.fdb", [&](TPlanoBackup& p) {
        p.EmpresaID = empresa;
        p.Descricao = "Banco da Padaria";
        p.SenhaCriptografia = SenhaArquivo;
        p.QtdBackupsAntigos = TQuantidadeBackups::qb5;
    });
}

void RegrasNuvem::Define(const std::string& pNome, const std::string& pValor) {
    TConfiguracoes configuracao;
    configuracao.Nome = pNome;
    configuracao.Valor = pValor;
    TConfiguracoesDAO(&banco.Conexao()).Atualiza(configuracao);
    TSessaoBkp::get().RecarregaDados();
}

int32_t RegrasNuvem::EmpresaNaNuvem(const std::string& pCnpj, const std::string& pUsuario,
                                    const std::string& pSenha, double pPlanoMB) {
    // Each account may act for its own company only, so a call made under
    // another company's account is refused.
    nuvem.AdicionaConta(pUsuario, pSenha, {pCnpj});
    nuvem.AdicionaEmpresa(pCnpj, {{"razaoSocial", "Empresa " + pCnpj}});
    // Zero or a negative size registers the company without a storage plan.
    if (pPlanoMB > 0)
        nuvem.DefinePlano(pCnpj, {{"ativo", true}, {"codigoSac", 7}, {"descricao", "Plano"}, {"id", 3},
                                  {"tamanho", pPlanoMB}});
    // The local row holds the scrambled form of the password that the cloud account was given in
    // clear; both must come from pSenha for a login to match.
    return dados.Empresa(pCnpj, [&](TEmpresa& e) {
        e.RazaoSocial = "Empresa " + pCnpj + " Ltda";
        e.CodigoQVX = 4321;
        e.QVXCLOUD_Usuario = pUsuario;
        e.QVXCLOUD_Senha = TCriptografia::get().encriptaString(pSenha, 30);
    });
}

void RegrasNuvem::BackupNaNuvem(const std::string& pCnpj, const std::string& pUniqueID, const std::string& pNome,
                                const std::string& pData, double pKB) {
    // The size goes in twice, in kilobytes as the listed file size and in megabytes as the space
    // taken: 30720 KB counts as 30 MB.
    nuvem.AdicionaBackup(pCnpj,
                         {{"data", pData}, {"descricao", "Banco"}, {"uniqueID", pUniqueID}, {"nomeArquivo", pNome},
                          {"senhaCripto", ""}, {"status", "CONCLUIDO"}, {"tamanhoArquivo", pKB}, {"md5", ""},
                          {"tipoBackup", "AGENDADO"}, {"dataAgendado", pData}},
                         pKB / 1024.0);
}

std::vector<std::string> RegrasNuvem::NomesNaNuvem(const std::string& pCnpj) const {
    std::vector<std::string> nomes;
    // A backup without a name yields an empty string, so the result keeps one entry for each
    // backup.
    for (const auto& backup : nuvem.Backups(pCnpj)) nomes.push_back(backup.value("nomeArquivo", ""));
    return nomes;
}

std::unique_ptr<TExecucaoBackup> RegrasNuvem::Execucao(const std::string& pNome) {
    auto execucao = std::make_unique<TExecucaoBackup>();
    execucao->ID_Backup = plano;
    execucao->NomeArquivo = pNome;
    // The stored row and the returned object are separate: the transfer state is given to the row,
    // while the object receives just the plan, the archive name and the new id.
    execucao->ID = dados.Execucao(plano, TStatusExecucao::seTransferencia, TStatusTransferencia::stEmTransferencia,
                                  [&](TExecucaoBackup& e) { e.NomeArquivo = pNome; });
    return execucao;
}

void RegrasNuvem::Arquivo(const std::string& pNome, const std::string& pConteudo, bool pNaNuvem) {
    EscreveArquivo(trabalho / pNome, pConteudo);
    if (pNaNuvem) nuvem.AdicionaArquivo(CnpjNuvem, pNome, pConteudo);
}

std::unique_ptr<ServidorSmtpFalso> RegrasNuvem::LigaAvisos() {
    // The server starts before the settings are written because they need its port. The caller has
    // to keep the returned pointer, since destroying it ends the server the settings point to.
    auto servidor =
        std::make_unique<ServidorSmtpFalso>(ServidorSmtpFalso::TSeguranca::Nenhuma, UsuarioSmtp, SenhaSmtp);
    Define("EMAIL_SERVIDORSMTP", "127.0.0.1");
    Define("EMAIL_PORTA", std::to_string(servidor->Porta()));
    Define("EMAIL_USUARIO", UsuarioSmtp);
    Define("EMAIL_SENHA", TCriptografia::get().encriptaString(SenhaSmtp, 20));
    Define("EMAIL_EMAILREMENTE", UsuarioSmtp);
    Define("EMAIL_CRIPTOGRAFIASSL", "0");
    Define("ENVIAEMAILNOTIFICACAO", "1");
    TEmailNotificacao destinatario;
    destinatario.Nome = "Ana";
    destinatario.Email = "ana@padaria.test";
    TEmailNotificacaoDAO(&banco.Conexao()).Insere(destinatario, "");
    return servidor;
}

std::vector<std::string> RegrasNuvem::CorposRecebidos(const ServidorSmtpFalso& pServidor) {
    std::vector<std::string> corpos;
    for (const auto& mensagem : pServidor.Mensagens()) corpos.push_back(DecodificaEmail(mensagem.Conteudo).Corpo);
    return corpos;
}

}  // namespace tv::teste
