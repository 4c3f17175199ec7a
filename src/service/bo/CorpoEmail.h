#pragma once
// The HTML bodies of the e-mail notices, as pure functions of their data.
//
// Every body is five pieces in this order: the head of the page and the
// outer layout (MontaInicioHTML), the company block with the preheader
// (MontaCabecalhoEmpresa), the notice's own row (MontaLinhas...: it opens
// one row and cell, which MontaFechamentoHTML closes with the main table) and
// the footer (MontaRodapeHTML). Every element is closed where it was opened.
//
// Every text that comes from data, a server or an exception (company,
// plan, run, notice text, identifiers, the web address) is HTML-escaped
// here, with invalid UTF-8 bytes replaced, so the body is always
// well-formed UTF-8 and no value can add markup. Dates are written
// "dd/mm/yyyy hh:nn:ss".
//
// State-free; any thread may call them.
#include <string>
#include <string_view>
#include <vector>

#include "data/model/BackupExecucao.h"
#include "data/model/Empresa.h"
#include "data/model/PlanoBackup.h"

namespace tv {

// What the footer names: the maker's web address and the program version.
struct TRodapeEmail {
    std::string EnderecoSite;
    std::string Versao;
};

// & < > " ' as character references; a byte that is not valid UTF-8 as
// U+FFFD.
std::string EscapaHTML(std::string_view pTexto);

std::string MontaInicioHTML();
// The preheader and, when pEmpresa is given, one row naming the company
// (Cliente, Código, CNPJ/CPF, and IDENTIFICADOR when pUniqueID is not
// blank).
std::string MontaCabecalhoEmpresa(const std::string& pPreheader, const TEmpresa* pEmpresa,
                                  const std::string& pUniqueID);
std::string MontaFechamentoHTML();
std::string MontaRodapeHTML(const TRodapeEmail& pRodape);

// The row of each notice (left open for MontaFechamentoHTML).
std::string MontaLinhasFalha(const TPlanoBackup& pPlano, const TExecucaoBackup& pExecucao);
std::string MontaLinhasSucesso(const TPlanoBackup& pPlano, const TExecucaoBackup& pExecucao);
std::string MontaLinhasNotificacao(const std::string& pConteudo);
std::string MontaLinhasUsuariosConectados(const TPlanoBackup& pPlano, const std::vector<std::string>& pUsuarios,
                                          const std::string& pTime);

// A whole body: head, company block, pLinhas, closing, footer.
std::string MontaCorpoEmail(const std::string& pPreheader, const TEmpresa* pEmpresa, const std::string& pUniqueID,
                            const std::string& pLinhas, const TRodapeEmail& pRodape);

// The whole bodies of the live notices.
std::string MontaCorpoEmailFalha(const TEmpresa* pEmpresa, const TPlanoBackup& pPlano,
                                 const TExecucaoBackup& pExecucao, const TRodapeEmail& pRodape);
std::string MontaCorpoEmailSucesso(const TEmpresa* pEmpresa, const TPlanoBackup& pPlano,
                                   const TExecucaoBackup& pExecucao, const TRodapeEmail& pRodape);
std::string MontaCorpoEmailNotificacao(const TEmpresa* pEmpresa, const std::string& pConteudo,
                                       const std::string& pUniqueID, const TRodapeEmail& pRodape);

// Subjects and preheaders of the notices.
namespace assunto {
inline constexpr const char* Falha = "Tide Vault: Alerta de Falha";
inline constexpr const char* Sucesso = "Tide Vault: Conclusão de backup";
inline constexpr const char* Notificacao = "Tide Vault: Nova Notificação";
inline constexpr const char* Adiamento = "Tide Vault: Adiamento de backup";
inline constexpr const char* Cancelamento = "Tide Vault: Cancelamento de backup agendado";
inline constexpr const char* Teste = "Tide Vault: Conclusão de backup";
}  // namespace assunto
namespace preheader {
inline constexpr const char* Falha = "Houve uma falha durante a realização de um backup.";
inline constexpr const char* Sucesso = "Realização de backup concluida com sucesso.";
inline constexpr const char* Notificacao = "Nova notificação.";
inline constexpr const char* UsuariosConectados = "Adiamento de backup.";
}  // namespace preheader

}  // namespace tv
