/*
 * Builds the complete HTML body of the e-mails about failed backups, successful backups, general
 * notifications and connected users. MontaCorpoEmail joins five pieces in a fixed order: page
 * start, company header, message rows, closing tags and footer. The pieces are not balanced HTML
 * on their own: tags opened in one are closed in a later one, so a change to the nesting in one
 * piece needs the matching change in its partner. Text from plans, runs, companies and callers
 * goes through EscapaHTML once, either where it is inserted or inside TabelaBotao. The functions
 * share no mutable state.
 */
#include "service/bo/CorpoEmail.h"

#include "foundation/Funcoes.h"
#include "platform/DateTime.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// The layout's style sheet: a grey page, a centred 580px container with a
// white main table, a small grey footer and blue primary buttons.
constexpr const char* EstiloHTML = R"CSS(
/* -------------------------------------
    GLOBAL RESETS
------------------------------------- */
img { border: none; -ms-interpolation-mode: bicubic; max-width: 100%; }
body { background-color: #f6f6f6; font-family: sans-serif; -webkit-font-smoothing: antialiased; font-size: 14px;
       line-height: 1.4; margin: 0; padding: 0; -ms-text-size-adjust: 100%; -webkit-text-size-adjust: 100%; }
table { border-collapse: separate; mso-table-lspace: 0pt; mso-table-rspace: 0pt; width: 100%; }
table td { font-family: sans-serif; font-size: 14px; vertical-align: top; }
/* -------------------------------------
    BODY & CONTAINER
------------------------------------- */
.body { background-color: #f6f6f6; width: 100%; }
.container { display: block; margin: 0 auto !important; max-width: 580px; padding: 10px; width: 580px; }
.content { box-sizing: border-box; display: block; margin: 0 auto; max-width: 580px; padding: 10px; }
/* -------------------------------------
    HEADER, FOOTER, MAIN
------------------------------------- */
.main { background: #ffffff; border-radius: 3px; width: 100%; }
.wrapper { box-sizing: border-box; padding: 20px; }
.content-block { padding-bottom: 10px; padding-top: 10px; }
.footer { clear: both; margin-top: 10px; text-align: center; width: 100%; }
.footer td, .footer p, .footer span, .footer a { color: #999999; font-size: 12px; text-align: center; }
/* -------------------------------------
    TYPOGRAPHY
------------------------------------- */
h1, h2, h3, h4 { color: #000000; font-family: sans-serif; font-weight: 400; line-height: 1.4; margin: 0;
                 margin-bottom: 30px; }
h1 { font-size: 35px; font-weight: 300; text-align: center; text-transform: capitalize; }
p, ul, ol { font-family: sans-serif; font-size: 14px; font-weight: normal; margin: 0; margin-bottom: 15px; }
a { color: #3498db; text-decoration: underline; }
/* -------------------------------------
    BUTTONS
------------------------------------- */
.btn { box-sizing: border-box; width: 100%; }
.btn > tbody > tr > td { padding-bottom: 15px; }
.btn table { width: auto; }
.btn table td { background-color: #ffffff; border-radius: 5px; text-align: center; }
.btn a { background-color: #ffffff; border: solid 1px #3498db; border-radius: 5px; box-sizing: border-box;
         color: #3498db; cursor: pointer; display: inline-block; font-size: 14px; font-weight: bold; margin: 0;
         padding: 12px 25px; text-decoration: none; text-transform: capitalize; }
.btn-primary table td { background-color: #3498db; }
.btn-primary a { background-color: #3498db; border-color: #3498db; color: #ffffff; }
/* -------------------------------------
    OTHER STYLES THAT MIGHT BE USEFUL
------------------------------------- */
.last { margin-bottom: 0; }
.first { margin-top: 0; }
.align-center { text-align: center; }
.align-right { text-align: right; }
.align-left { text-align: left; }
.clear { clear: both; }
.mt0 { margin-top: 0; }
.mb0 { margin-bottom: 0; }
.preheader { color: transparent; display: none; height: 0; max-height: 0; max-width: 0; opacity: 0;
             overflow: hidden; mso-hide: all; visibility: hidden; width: 0; }
.powered-by a { text-decoration: none; }
hr { border: 0; border-bottom: 1px solid #f6f6f6; margin: 20px 0; }
/* -------------------------------------
    RESPONSIVE AND MOBILE FRIENDLY STYLES
------------------------------------- */
@media only screen and (max-width: 620px) {
  table.body h1 { font-size: 28px !important; margin-bottom: 10px !important; }
  table.body p, table.body ul, table.body ol, table.body td, table.body span, table.body a {
    font-size: 16px !important; }
  table.body .wrapper, table.body .article { padding: 10px !important; }
  table.body .content { padding: 0 !important; }
  table.body .container { padding: 0 !important; width: 100% !important; }
  table.body .main { border-left-width: 0 !important; border-radius: 0 !important;
                     border-right-width: 0 !important; }
  table.body .btn table { width: 100% !important; }
  table.body .btn a { width: 100% !important; }
}
/* -------------------------------------
    PRESERVE THESE STYLES IN THE HEAD
------------------------------------- */
@media all {
  .ExternalClass { width: 100%; }
  .ExternalClass, .ExternalClass p, .ExternalClass span, .ExternalClass font, .ExternalClass td,
  .ExternalClass div { line-height: 100%; }
  .apple-link a { color: inherit !important; font-family: inherit !important; font-size: inherit !important;
                  font-weight: inherit !important; line-height: inherit !important; text-decoration: none !important; }
  .btn-primary table td:hover { background-color: #34495e !important; }
  .btn-primary a:hover { background-color: #34495e !important; border-color: #34495e !important; }
}
)CSS";

// The closing paragraph of the failure notice, one line of text.
constexpr const char* AvisoFalha =
    "Ocasionalmente o Tide VAULT pode não conseguir realizar seu backup, exclusivamente por problemas alheios à sua "
    "estrutura, como infra-estrutura de máquinas, estabilidade e qualidade da internet e por fim pela própria "
    "configuração dos  sistemas operacionais / rede existentes (como Firewall, portas, Windows e afins.). Quando "
    "isto ocorrer, a partir daquele momento o cliente se torna responsável por realizar a cópia de seus dados do "
    "Vandoro por outros meios tradicionais, não cabendo mais responsabilidade à QVX. Assim que as causas externas "
    "que impedem o pleno funcionamento forem sanadas, o processo de backup deverá voltar para o comando do módulo "
    "Tide VAULT.";

// In this mask mm is the month and nn the minutes, so 7 March 2025 at 14:05:09 reads "07/03/2025
// 14:05:09".
std::string DataHora(TDateTime pValor) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", pValor); }

// A table of class "btn btn-primary": a heading row, then value rows.
std::string TabelaBotao(const std::vector<std::string>& pTitulos, const std::vector<std::string>& pValores) {
    // Builds one row and escapes every cell, so callers pass plain text. A caller that escaped
    // first would make "A & B" show as "A &amp; B".
    auto linha = [](const std::vector<std::string>& pCelulas) {
        std::string tr = "<tr>";
        for (const auto& celula : pCelulas) tr += "<td align=\"left\">" + EscapaHTML(celula) + "</td>";
        return tr + "</tr>";
    };
    // Titles and values are matched by position only, and their counts are not compared: both
    // lists must have the same length and order for each value to stand under its heading.
    return "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" class=\"btn btn-primary\"><tbody>" +
           linha(pTitulos) + linha(pValores) + "</tbody></table>";
}

// The notice's cell: its row and cell are opened here and closed by
// MontaFechamentoHTML.
std::string Celula(const std::string& pConteudo) { return "<tr>\n<td>\n" + pConteudo + "\n"; }

}  // namespace

// Walks the text one UTF-8 character at a time and makes it fit for element content and for quoted
// attribute values, since both kinds of quote are replaced too. The five special characters become
// entities and the rest is written back as UTF-8. It must run once per text: a second pass would
// turn "&lt;" into "&amp;lt;".
std::string EscapaHTML(std::string_view pTexto) {
    std::string saida;
    // A starting size only; entities make the result longer than the input, and the string then
    // grows by itself.
    saida.reserve(pTexto.size());
    while (!pTexto.empty()) {
        char32_t codigo = 0;
        std::size_t n = LeCaractereUtf8(pTexto, codigo);
        // A length of 0 means no character could be read. One byte is then replaced by U+FFFD and
        // skipped, which keeps the output valid UTF-8 and makes the loop advance. For example,
        // 'A', '<' and a lone 0xFF byte become "A", "&lt;" and the replacement character.
        if (n == 0) {
            codigo = 0xFFFD;
            n = 1;
        }
        switch (codigo) {
            case '&': saida += "&amp;"; break;
            case '<': saida += "&lt;"; break;
            case '>': saida += "&gt;"; break;
            case '"': saida += "&quot;"; break;
            case '\'': saida += "&#39;"; break;
            default: AnexaUtf8(saida, codigo);
        }
        pTexto.remove_prefix(n);
    }
    return saida;
}

// Leaves open the body, the outer table with its row, the container cell and the content div;
// MontaRodapeHTML closes them. The &nbsp; cell here and its twin in the footer stand on either
// side of the container cell as the outer columns of the row.
std::string MontaInicioHTML() {
    return std::string("<!doctype html>\n<html>\n<head>\n"
                       "<meta name=\"viewport\" content=\"width=device-width\" />\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
                       "<title>Simple Transactional Email</title>\n<style>") +
           EstiloHTML +
           "</style>\n</head>\n<body class=\"\">\n"
           "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" class=\"body\">\n<tr>\n<td>&nbsp;</td>\n"
           "<td class=\"container\">\n<div class=\"content\">\n";
}

// Leaves open the main table, its wrapper cell and an inner table, and the message rows go into
// that inner table. MontaFechamentoHTML closes all three, so they are opened even when there is no
// company to show.
std::string MontaCabecalhoEmpresa(const std::string& pPreheader, const TEmpresa* pEmpresa,
                                  const std::string& pUniqueID) {
    // The style sheet hides the preheader span in the opened message; mail programs commonly show
    // such leading text as the preview beside the subject.
    std::string html = "<!-- START CENTERED WHITE CONTAINER -->\n<span class=\"preheader\">" +
                       EscapaHTML(pPreheader) +
                       "</span>\n<table class=\"main\">\n<!-- START MAIN CONTENT AREA -->\n<tr>\n"
                       "<td class=\"wrapper\">\n<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\n";
    // A null company drops the whole block, including the identifier, even when pUniqueID has a
    // value.
    if (pEmpresa) {
        // The name and the CNPJ/CPF are free text and get escaped; the code is a number turned
        // into digits and needs no escaping.
        html += "<tr>\n<td>\n<p>Cliente: " + EscapaHTML(pEmpresa->Nome) + "<br/>" +
                "Código: " + std::to_string(pEmpresa->CodigoQVX) + "<br/>" + "CNPJ/CPF: " + EscapaHTML(pEmpresa->CNPJ);
        // The trimmed copy serves only for the test: an identifier of nothing but blanks gets no
        // line, while any other is shown as it came, untrimmed.
        if (!AparaBrancos(pUniqueID).empty()) html += "<br/>IDENTIFICADOR: " + EscapaHTML(pUniqueID);
        html += "</p>\n</td>\n</tr>\n";
    }
    return html;
}

// Closes from the inside out: first the cell and row that Celula left open, then the inner table,
// the wrapper cell with its row, and the main table. It therefore expects exactly one open message
// row before it.
std::string MontaFechamentoHTML() {
    return "</td>\n</tr>\n</table>\n</td>\n</tr>\n<!-- END MAIN CONTENT AREA -->\n</table>\n";
}

// Ends the document: after the footer's own div it closes the content div, the container cell, the
// outer table, the body and the page opened by MontaInicioHTML. Nothing may be appended after it.
std::string MontaRodapeHTML(const TRodapeEmail& pRodape) {
    // The site address stands inside a double-quoted href, where an unescaped quote would end the
    // attribute early.
    return "<!-- START FOOTER -->\n<div class=\"footer\">\n"
           "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\n<tr>\n"
           "<td class=\"content-block powered-by\">\nPowered by <a href=\"" +
           EscapaHTML(pRodape.EnderecoSite) + "\">QVX Zevevivezuz</a>. " + EscapaHTML(pRodape.Versao) +
           "\n</td>\n</tr>\n</table>\n</div>\n<!-- END FOOTER -->\n<!-- END CENTERED WHITE CONTAINER -->\n"
           "</div>\n</td>\n<td>&nbsp;</td>\n</tr>\n</table>\n</body>\n</html>\n";
}

// Returns an open row, as the other MontaLinhas functions do, so the result is only complete
// inside MontaCorpoEmail. The run's Observacao becomes the heading that tells the reader what
// failed.
std::string MontaLinhasFalha(const TPlanoBackup& pPlano, const TExecucaoBackup& pExecucao) {
    // The plan's description is passed unescaped because TabelaBotao escapes its cells, whereas
    // Observacao is inserted directly and is escaped here. AvisoFalha is fixed text without
    // special characters and goes in as it is.
    return Celula("<p>Atenção!</p>\n<p>Durante a execução do backup abaixo ocorreu a seguinte falha:</p>\n<h2>" +
                  EscapaHTML(pExecucao.Observacao) + "</h2>\n" +
                  TabelaBotao({"Backup", "Início"}, {pPlano.Descricao, DataHora(pExecucao.Inicio)}) + "\n<p>" +
                  AvisoFalha + "</p>");
}

// Reads Conclusao and Tamanho_Arquivo as well as the start, so the run must have both filled in
// before the notice is built.
std::string MontaLinhasSucesso(const TPlanoBackup& pPlano, const TExecucaoBackup& pExecucao) {
    // Four headings face four values; a new column has to be added at the same place in both
    // lists.
    return Celula("<p>Olá!</p>\n<p>O seu backup foi realizado com sucesso.</p>\n" +
                  TabelaBotao({"Backup", "Início", "Fim", "Tamanho"},
                              {pPlano.Descricao, DataHora(pExecucao.Inicio), DataHora(pExecucao.Conclusao),
                               TFuncoes::TamanhoArquivoFromKilobytesToString(pExecucao.Tamanho_Arquivo, true)}) +
                  "\n<p>Em caso de dúvidas, entre em contato com o suporte técnico da QVX Zevevivezuz</p>");
}

// Any markup in pConteudo appears as text, and line breaks in it do not become new lines in the
// message. The style sheet's h1 rule also centres it and capitalises its words.
std::string MontaLinhasNotificacao(const std::string& pConteudo) {
    return Celula("<p>Olá!</p>\n<p>Temos uma nova notificação para você.</p>\n<h1>" + EscapaHTML(pConteudo) +
                  "</h1>\n<p>Em caso de dúvidas, entre em contato com o suporte técnico.</p>");
}

// pTime selects the wording: empty means the backup was not done because of the connections, while
// a value is shown as the time of the next attempt. The function does not check its format.
std::string MontaLinhasUsuariosConectados(const TPlanoBackup& pPlano, const std::vector<std::string>& pUsuarios,
                                          const std::string& pTime) {
    std::string texto = "<p>Atenção!</p>\n<p>Durante a tentativa de realização do backup " +
                        EscapaHTML(pPlano.Descricao) + " foram identificadas outras conexões ao banco.";
    if (pTime.empty())
        texto += "Devido a estas conexões o backup não foi realizado:</p> ";
    else
        texto += "Uma nova tentativa será realizada as " + EscapaHTML(pTime);
    texto += ". <br/><br/>\n<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" class=\"btn btn-primary\"><tbody>"
             "<tr><td><h3>Conexões ativas:</h3></td></tr>";
    // One row per connection, in the order given and with repeats kept. TabelaBotao is not used
    // here because it would set the users side by side in a single row. An empty list leaves just
    // the heading.
    for (const auto& usuario : pUsuarios) texto += "<tr><td>" + EscapaHTML(usuario) + "</td></tr>";
    return Celula(texto + "</tbody></table>\n" +
                  "<p>Em caso de dúvidas, entre em contato com o suporte técnico da QVX Zevevivezuz</p>");
}

// Inserts pLinhas without escaping, so it must be the result of a MontaLinhas function and never
// plain text: those escape their own values and leave open the cell and row that the closing part
// expects. pEmpresa may be null.
std::string MontaCorpoEmail(const std::string& pPreheader, const TEmpresa* pEmpresa, const std::string& pUniqueID,
                            const std::string& pLinhas, const TRodapeEmail& pRodape) {
    // The order is fixed by the nesting: each later piece closes tags that an earlier one opened.
    return MontaInicioHTML() + MontaCabecalhoEmpresa(pPreheader, pEmpresa, pUniqueID) + pLinhas +
           MontaFechamentoHTML() + MontaRodapeHTML(pRodape);
}

// The identifier in the header comes from the plan, so it is left out when the plan's UniqueID is
// blank or pEmpresa is null.
std::string MontaCorpoEmailFalha(const TEmpresa* pEmpresa, const TPlanoBackup& pPlano,
                                 const TExecucaoBackup& pExecucao, const TRodapeEmail& pRodape) {
    return MontaCorpoEmail(preheader::Falha, pEmpresa, pPlano.UniqueID, MontaLinhasFalha(pPlano, pExecucao),
                           pRodape);
}

// Differs from the failure e-mail only in the preheader and the message rows; header, identifier
// and footer follow the same path.
std::string MontaCorpoEmailSucesso(const TEmpresa* pEmpresa, const TPlanoBackup& pPlano,
                                   const TExecucaoBackup& pExecucao, const TRodapeEmail& pRodape) {
    return MontaCorpoEmail(preheader::Sucesso, pEmpresa, pPlano.UniqueID, MontaLinhasSucesso(pPlano, pExecucao),
                           pRodape);
}

// No plan is involved here, so the caller supplies the identifier itself; a blank one simply
// leaves out that line.
std::string MontaCorpoEmailNotificacao(const TEmpresa* pEmpresa, const std::string& pConteudo,
                                       const std::string& pUniqueID, const TRodapeEmail& pRodape) {
    return MontaCorpoEmail(preheader::Notificacao, pEmpresa, pUniqueID, MontaLinhasNotificacao(pConteudo),
                           pRodape);
}

}  // namespace tv
