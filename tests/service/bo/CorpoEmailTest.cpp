// The HTML bodies of the notices, built from their data alone.
#include "service/bo/CorpoEmail.h"

#include <gtest/gtest.h>

#include <functional>
#include <pugixml.hpp>
#include <regex>

namespace tv {
namespace {

// Blanks carry no meaning between tags: runs become one blank, and none is
// kept between two tags.
std::string Normaliza(const std::string& pHtml) {
    // Every run of white space, line breaks included, becomes one blank here. The next pass relies
    // on that, because it looks for a single blank between two tags.
    std::string texto = std::regex_replace(pHtml, std::regex("\\s+"), " ");
    // Only a blank with a tag on both sides goes. One between a tag and text stays, so "<p>\n  a
    // </p>  <p>" ends as "<p> a </p><p>" and expected texts must keep such blanks.
    texto = std::regex_replace(texto, std::regex("> <"), "><");
    const auto inicio = texto.find_first_not_of(' ');
    const auto fim = texto.find_last_not_of(' ');
    // Empty or all-blank input gives npos for inicio, and substr would throw on it, so that case
    // returns an empty string. The + 1 keeps the last character, since fim is its index and not a
    // length.
    return inicio == std::string::npos ? std::string() : texto.substr(inicio, fim - inicio + 1);
}

// The same footer data goes to the body builders and to MontaRodapeHTML, so the footer computed
// once in the test matches the end of each body.
const TRodapeEmail Rodape{"https://site.test/qvx", "v.29.07ze0"};

// The ampersand and the accents make one name test both escaping and UTF-8: BlocoEmpresa expects
// "&amp;" but the accented letters unchanged.
TEmpresa Empresa() {
    TEmpresa empresa;
    empresa.Nome = "Padaria & Confeitaria São João";
    empresa.CodigoQVX = 4321;
    empresa.CNPJ = "12.345.678/0001-90";
    return empresa;
}

// The angle brackets in the description must come out as "&lt;principal&gt;" in the table cell.
// The identifier is the part that varies, because a blank one drops its line from the body.
TPlanoBackup Plano(const std::string& pUniqueID) {
    TPlanoBackup plano;
    plano.Descricao = "Banco <principal>";
    plano.UniqueID = pUniqueID;
    return plano;
}

// Month 3 and second 9 have one digit, so the expected "14/03/2026 22:05:09" also proves the zero
// padding. The quotes in Observacao must turn into "&quot;" in the failure notice.
TExecucaoBackup Execucao(double pTamanhoKB) {
    TExecucaoBackup execucao;
    execucao.Inicio = EncodeDateTime(2026, 3, 14, 22, 5, 9, 0);
    execucao.Conclusao = EncodeDateTime(2026, 3, 14, 23, 0, 0, 0);
    execucao.Observacao = "gbak: I/O error during \"open\" operation";
    // The size is in KB and is shown in decimal units: 1500 becomes "1.50 MB", where division by
    // 1024 would give 1.46. Zero is shown as "Nenhum".
    execucao.Tamanho_Arquivo = pTamanhoKB;
    return execucao;
}

// The expected fragments are written as Normaliza leaves them, with no blank between tags. A line
// break added between them here would make the comparison fail.
const std::string Tabela = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" class=\"btn btn-primary\"><tbody>";
const std::string Abertura =
    "<!-- START CENTERED WHITE CONTAINER --><span class=\"preheader\">{PRE}</span><table class=\"main\">"
    "<!-- START MAIN CONTENT AREA --><tr><td class=\"wrapper\"><table border=\"0\" cellpadding=\"0\" "
    "cellspacing=\"0\">";
// It stops before the closing paragraph tag, so a case can add the identifier line or close the
// paragraph at once.
const std::string BlocoEmpresa =
    "<tr><td><p>Cliente: Padaria &amp; Confeitaria São João<br/>Código: 4321<br/>CNPJ/CPF: 12.345.678/0001-90";
// The first cell and row closed here belong to the last content row, which falha, sucesso and
// notificacao leave open. The rest closes what Abertura opened, from the inside out.
const std::string Fechamento = "</td></tr></table></td></tr><!-- END MAIN CONTENT AREA --></table>";

// The braces are escaped because they are quantifier signs in a regular expression. The preheader
// is used as a replacement format, where a dollar sign has a special meaning, so it must hold
// none.
std::string ComPreheader(const std::string& pPreheader) {
    return std::regex_replace(Abertura, std::regex("\\{PRE\\}"), pPreheader);
}

// Each case builds a whole page, cuts off the known head and footer and compares what remains. The
// parts are joined from shared fragments, so a change of wording is made in one place.
TEST(CorpoEmailTest, EachNoticeBetweenTheStartAndTheFooter) {
    const TEmpresa empresa = Empresa();
    struct Caso {
        std::string nome;
        // The body is built only when the loop calls this, so a failure is reported under the name
        // of its case. The lambdas hold empresa by reference, which works because it outlives the
        // loop.
        std::function<std::string()> monta;
        std::string meio;  // between the head and the footer, normalised
    };
    const std::string falha =
        "<tr><td><p>Atenção!</p><p>Durante a execução do backup abaixo ocorreu a seguinte falha:</p>"
        "<h2>gbak: I/O error during &quot;open&quot; operation</h2>" +
        Tabela +
        "<tr><td align=\"left\">Backup</td><td align=\"left\">Início</td></tr>"
        "<tr><td align=\"left\">Banco &lt;principal&gt;</td><td align=\"left\">14/03/2026 22:05:09</td></tr>"
        "</tbody></table><p>Ocasionalmente o Tide VAULT pode não conseguir realizar seu backup, exclusivamente por "
        "problemas alheios à sua estrutura, como infra-estrutura de máquinas, estabilidade e qualidade da internet "
        "e por fim pela própria configuração dos sistemas operacionais / rede existentes (como Firewall, portas, "
        "Windows e afins.). Quando isto ocorrer, a partir daquele momento o cliente se torna responsável por "
        "realizar a cópia de seus dados do Vandoro por outros meios tradicionais, não cabendo mais "
        "responsabilidade à QVX. Assim que as causas externas que impedem o pleno funcionamento forem sanadas, o "
        "processo de backup deverá voltar para o comando do módulo Tide VAULT.</p>";
    auto sucesso = [](const std::string& pTamanho) {
        return "<tr><td><p>Olá!</p><p>O seu backup foi realizado com sucesso.</p>" + Tabela +
               "<tr><td align=\"left\">Backup</td><td align=\"left\">Início</td><td align=\"left\">Fim</td>"
               "<td align=\"left\">Tamanho</td></tr><tr><td align=\"left\">Banco &lt;principal&gt;</td>"
               "<td align=\"left\">14/03/2026 22:05:09</td><td align=\"left\">14/03/2026 23:00:00</td>"
               "<td align=\"left\">" +
               pTamanho +
               "</td></tr></tbody></table><p>Em caso de dúvidas, entre em contato com o suporte técnico da QVX "
               "Zevevivezuz</p>";
    };
    const std::string notificacao =
        "<tr><td><p>Olá!</p><p>Temos uma nova notificação para você.</p><h1>Espaço &lt; 10% &amp; "
        "&quot;baixo&quot;</h1><p>Em caso de dúvidas, entre em contato com o suporte técnico.</p>";

    // An identifier of three blanks counts as none. Without a company the whole client block goes,
    // the identifier with it: the third case passes "plano-7" and expects no trace of it.
    const std::vector<Caso> casos = {
        {"falha, empresa e identificador",
         [&] { return MontaCorpoEmailFalha(&empresa, Plano("plano-7"), Execucao(0), Rodape); },
         ComPreheader("Houve uma falha durante a realização de um backup.") + BlocoEmpresa +
             "<br/>IDENTIFICADOR: plano-7</p></td></tr>" + falha + Fechamento},
        {"falha, identificador em branco",
         [&] { return MontaCorpoEmailFalha(&empresa, Plano("   "), Execucao(0), Rodape); },
         ComPreheader("Houve uma falha durante a realização de um backup.") + BlocoEmpresa + "</p></td></tr>" +
             falha + Fechamento},
        {"falha, sem empresa",
         [&] { return MontaCorpoEmailFalha(nullptr, Plano("plano-7"), Execucao(0), Rodape); },
         ComPreheader("Houve uma falha durante a realização de um backup.") + falha + Fechamento},
        {"sucesso, tamanho 0",
         [&] { return MontaCorpoEmailSucesso(&empresa, Plano(""), Execucao(0), Rodape); },
         ComPreheader("Realização de backup concluida com sucesso.") + BlocoEmpresa + "</p></td></tr>" +
             sucesso("Nenhum") + Fechamento},
        {"sucesso, 1500 KB em unidades decimais",
         [&] { return MontaCorpoEmailSucesso(nullptr, Plano("x"), Execucao(1500), Rodape); },
         ComPreheader("Realização de backup concluida com sucesso.") + sucesso("1.50 MB") + Fechamento},
        {"notificação com identificador",
         [&] { return MontaCorpoEmailNotificacao(&empresa, "Espaço < 10% & \"baixo\"", "id-9", Rodape); },
         ComPreheader("Nova notificação.") + BlocoEmpresa + "<br/>IDENTIFICADOR: id-9</p></td></tr>" + notificacao +
             Fechamento},
        {"notificação sem empresa nem identificador",
         [&] { return MontaCorpoEmailNotificacao(nullptr, "Espaço < 10% & \"baixo\"", "", Rodape); },
         ComPreheader("Nova notificação.") + notificacao + Fechamento},
    };
    // Head and footer are compared byte for byte with what their own functions return;
    // HeaderAndFooter checks what they contain.
    const std::string inicio = MontaInicioHTML(), rodape = MontaRodapeHTML(Rodape);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string corpo = caso.monta();
        ASSERT_EQ(corpo.substr(0, inicio.size()), inicio);
        // Without this check a body shorter than both parts together would make the unsigned
        // subtraction in the next lines wrap around, and the middle would be cut at a wrong place.
        ASSERT_GE(corpo.size(), inicio.size() + rodape.size());
        ASSERT_EQ(corpo.substr(corpo.size() - rodape.size()), rodape);
        EXPECT_EQ(Normaliza(corpo.substr(inicio.size(), corpo.size() - inicio.size() - rodape.size())), caso.meio);

        // Well-formed: every element closed where it was opened (read as
        // XML after the HTML doctype).
        pugi::xml_document documento;
        const auto lido = documento.load_string(corpo.substr(corpo.find("<html>")).c_str());
        EXPECT_TRUE(lido) << lido.description() << " at " << lido.offset;
        // Parsing proves only that the tags balance. This path also proves the nesting, from the
        // table opened by the head down to the one that holds the content rows.
        EXPECT_TRUE(documento.select_node("/html/body/table[@class='body']/tr/td[@class='container']"
                                          "/div[@class='content']/table[@class='main']/tr/td[@class='wrapper']/table"));
    }
    // This is searched in the raw body, because Normaliza would reduce the two blanks to one. That
    // is also why falha above shows only one.
    EXPECT_NE(MontaCorpoEmailFalha(nullptr, Plano(""), Execucao(0), Rodape).find("dos  sistemas"), std::string::npos)
        << "the double blank is part of the text";
}

TEST(CorpoEmailTest, HeaderAndFooter) {
    const std::string inicio = Normaliza(MontaInicioHTML());
    // The doctype is 15 characters long and must be the very first thing in the page.
    EXPECT_EQ(inicio.substr(0, 15), "<!doctype html>");
    // These are samples of the style sheet, which is not compared as a whole: a few section
    // titles, sizes and colours show that it is there.
    for (const char* parte :
         {"<meta name=\"viewport\" content=\"width=device-width\" />",
          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />",
          "<title>Simple Transactional Email</title>", "GLOBAL RESETS", "BODY & CONTAINER", "HEADER, FOOTER, MAIN",
          "TYPOGRAPHY", "BUTTONS", "OTHER STYLES THAT MIGHT BE USEFUL", "RESPONSIVE AND MOBILE FRIENDLY STYLES",
          "max-width: 620px", "PRESERVE THESE STYLES IN THE HEAD", "#f6f6f6", "580px", "#3498db"})
        EXPECT_NE(inicio.find(parte), std::string::npos) << parte;
    // From the end of the head on, the text is compared in full, because the elements left open
    // here are the ones the footer has to close.
    EXPECT_EQ(inicio.substr(inicio.find("</head>")),
              "</head><body class=\"\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" class=\"body\"><tr>"
              "<td>&nbsp;</td><td class=\"container\"><div class=\"content\">");

    // The address stands inside a quoted attribute, where a raw quote would end it early. So
    // a=1&b="2" must become a=1&amp;b=&quot;2&quot;.
    EXPECT_EQ(Normaliza(MontaRodapeHTML({"https://site.test/?a=1&b=\"2\"", "v.29.07ze0"})),
              "<!-- START FOOTER --><div class=\"footer\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"
              "<tr><td class=\"content-block powered-by\"> Powered by <a href=\"https://site.test/?a=1&amp;b=&quot;2"
              "&quot;\">QVX Zevevivezuz</a>. v.29.07ze0 </td></tr></table></div><!-- END FOOTER -->"
              "<!-- END CENTERED WHITE CONTAINER --></div></td><td>&nbsp;</td></tr></table></body></html>");
}

// A failure text comes from gbak, a server or an exception: it must reach the
// reader as text, never as markup, and as valid UTF-8.
TEST(CorpoEmailTest, ExceptionTextIsEscaped) {
    TExecucaoBackup execucao = Execucao(0);
    // The byte E9 followed by a blank is no valid UTF-8 sequence, so it must become the
    // replacement character, whose bytes are EF BF BD.
    execucao.Observacao = "Falha: <script>alert(\"x\")</script> & 'aspas' \xE9 fim";
    const std::string corpo = MontaCorpoEmailFalha(nullptr, Plano(""), execucao, Rodape);
    EXPECT_NE(corpo.find("<h2>Falha: &lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;aspas&#39; "
                         "\xEF\xBF\xBD fim</h2>"),
              std::string::npos);
    EXPECT_EQ(corpo.find("<script"), std::string::npos);

    struct Caso {
        std::string entrada, saida;
    };
    // A lone C3 announces a second byte that does not follow, so it is replaced, while the
    // complete sequences in "ação" pass unchanged. Empty input gives empty output.
    for (const auto& caso : std::vector<Caso>{{"a&b", "a&amp;b"},
                                              {"<>", "&lt;&gt;"},
                                              {"\"", "&quot;"},
                                              {"'", "&#39;"},
                                              {"ação", "ação"},
                                              {"\xC3", "\xEF\xBF\xBD"},
                                              {"", ""}})
        EXPECT_EQ(EscapaHTML(caso.entrada), caso.saida) << caso.entrada;
}

// This function returns only table rows, not a page, so no head or footer is cut off. A time given
// as last argument announces a new attempt at that hour.
TEST(CorpoEmailTest, ConnectedUsers) {
    const std::string adiado =
        Normaliza(MontaLinhasUsuariosConectados(Plano(""), {"SYSDBA <10.0.0.5>", "ANA"}, "14:30"));
    EXPECT_EQ(adiado,
              "<tr><td><p>Atenção!</p><p>Durante a tentativa de realização do backup Banco &lt;principal&gt; foram "
              "identificadas outras conexões ao banco.Uma nova tentativa será realizada as 14:30. <br/><br/>" +
                  Tabela +
                  "<tr><td><h3>Conexões ativas:</h3></td></tr><tr><td>SYSDBA &lt;10.0.0.5&gt;</td></tr><tr><td>ANA"
                  "</td></tr></tbody></table><p>Em caso de dúvidas, entre em contato com o suporte técnico da QVX "
                  "Zevevivezuz</p>");
    // An empty time selects the other wording, that the backup was not made. The user list may be
    // empty too.
    EXPECT_NE(Normaliza(MontaLinhasUsuariosConectados(Plano(""), {}, ""))
                  .find("ao banco.Devido a estas conexões o backup não foi realizado:</p> . <br/><br/>"),
              std::string::npos);
}

}  // namespace
}  // namespace tv
