// The XML data dictionary the program carries, and the typed views over it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/Excecao.h"
#include "schema/MetaDataReader.h"
#include "schema/RecursoMetadataXML.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using ::testing::ElementsAre;

// The path comes from a macro that the build must define as a string literal, since it is passed
// to the std::string constructor.
const std::string ArquivoDicionario = std::string(TIDEVAULT_SOURCE_DIR) + "/resources/METADATA.XML";

// Joins the key items with commas, with no comma before the first one. An item whose own text
// already holds a comma goes in as it stands, so one item "ID,EMPRESAID" and two items ID and
// EMPRESAID give the same result. The number of items therefore has to be checked apart from this
// text. A table without a key gives an empty string.
std::string ListaPK(const IXMLTabelaType& pTabela) {
    std::string lista;
    for (int i = 0; i < pTabela.PK().Count(); ++i) lista += (i ? "," : "") + pTabela.PK().Items(i).Nome();
    return lista;
}

TEST(MetaDataReaderTest, TheEmbeddedCopyEqualsTheFile) {
    const std::string arquivo = teste::LeArquivo(ArquivoDicionario);
    // Stops here on an empty read, because two empty texts would compare equal below and prove
    // nothing.
    ASSERT_FALSE(arquivo.empty());
    // The comparison is on the whole text, line ends included, so a change to METADATA.XML must
    // also be made in the embedded copy.
    EXPECT_EQ(std::string(RecursoMetadataXML()), arquivo);
    EXPECT_EQ(CarregaDicionarioDeDados(ArquivoDicionario).Tabelas().Count(), 17);
}

TEST(MetaDataReaderTest, ShapeOfTheDocument) {
    const std::string_view texto = RecursoMetadataXML();
    // The first line is cut at the carriage return, which also pins the line ends. Without any
    // '\r', find returns npos, substr gives the whole text and the comparison fails.
    EXPECT_EQ(texto.substr(0, texto.find('\r')), "<?xml version=\"1.0\"?>");
    // The cast matters where char is signed: a byte such as 0xC3 would read as -61 and pass as
    // less than 128.
    for (const char c : texto) ASSERT_LT(static_cast<unsigned char>(c), 128u) << "caractere fora do ASCII";
    EXPECT_NE(texto.find("\n\t\t<Tabela "), std::string_view::npos);
    EXPECT_EQ(CarregaDicionarioDeDadosEmbutido().Version(), "1.0");
}

TEST(MetaDataReaderTest, TablesFieldsKeysAndIndexes) {
    struct Tabela {
        std::string Nome, Descricao;
        int Campos;
        std::string PK;
        std::string Indices;
    };
    // The order of the rows is part of the test, as row t is compared with table t of the
    // dictionary. Indexes are written as NAME(FIELDS), run together without a separator, and an
    // empty string stands for no index or no key.
    const Tabela esperadas[] = {
        {"SCRIPTS", "Scripts de atualizacao da base", 1, "SCRIPT", ""},
        {"CONFIGURACOES", "Configuracoes", 2, "NOMECONFIG", ""},
        {"EMPRESA", "Cadastro das empresas", 11, "ID", "UNQ1_EMPRESA(CNPJ)"},
        {"EMAILS_NOTIFICACAO", "Emails para notificacao", 3, "ID", "UNQ_EMAILS_NOTIFICACAO(EMAIL)"},
        {"USUARIOS", "Cadastro dos usuarios", 4, "ID", "USUARIOS_IDX1(NOME)"},
        {"USUARIOS_PERMISSOES", "Permissoes dos usuarios", 4, "ID", ""},
        {"BACKUPS", "Cadastro dos backups", 19, "ID,EMPRESAID", ""},
        {"DESTINOS", "Cadastro dos destinos", 8, "ID", ""},
        {"BACKUPS_DESTINOS", "Relacao entre os backups e seus destinos", 3, "ID_BACKUP,ID_DESTINO", ""},
        {"AGENDAMENTOS", "Cadastro dos agendamentos dos backups", 6, "ID", ""},
        {"BACKUPS_EXECUCAO", "Registro das execucoes dos backups", 21, "ID", ""},
        {"RESTORES_EXECUCAO", "Registro das execucoes das restauracoes", 10, "ID", ""},
        {"ATIVIDADES", "Resgistro das atividades", 6, "ID", ""},
        {"LOGS", "Logs", 4, "ID", ""},
        {"LOGSGERAL", "LogsGeral", 4, "ID", ""},
        {"PARALOGIN", "Parametros de logins", 16, "", ""},
        {"FERIADOS", "Cadastro dos feriados", 3, "ID", ""},
    };
    const std::set<std::string> dominios = {"VARCHAR1",  "VARCHAR5",   "VARCHAR15",  "VARCHAR18", "VARCHAR30",
                                            "VARCHAR32", "VARCHAR36",  "VARCHAR60",  "VARCHAR100", "VARCHAR500",
                                            "INTEIRO",   "NUMERICO",   "DATAHORA",   "BLOB50",    "BLOB80"};
    const IXMLTabelasType tabelas = CarregaDicionarioDeDadosEmbutido().Tabelas();
    // Must be an ASSERT: the loop uses the same position in esperadas, which has 17 rows, and a
    // longer dictionary would read past its end.
    ASSERT_EQ(tabelas.Count(), 17);
    for (int t = 0; t < tabelas.Count(); ++t) {
        const IXMLTabelaType tabela = tabelas.Items(t);
        const Tabela& esperada = esperadas[t];
        EXPECT_EQ(tabela.Nome(), esperada.Nome);
        EXPECT_EQ(tabela.Descricao(), esperada.Descricao);
        EXPECT_EQ(tabela.Campos().Count(), esperada.Campos) << esperada.Nome;
        EXPECT_EQ(ListaPK(tabela), esperada.PK) << esperada.Nome;
        std::string indices;
        for (int i = 0; i < tabela.Indices().Count(); ++i)
            indices += tabela.Indices().Items(i).Nome() + "(" + tabela.Indices().Items(i).Campos() + ")";
        EXPECT_EQ(indices, esperada.Indices) << esperada.Nome;
        EXPECT_EQ(tabela.UNQS().Count(), 0);
        // Count is zero both for an element that is absent and for one that is present but empty.
        // Existe tells the two apart, and here the element must be absent.
        EXPECT_FALSE(tabela.UNQS().Existe());
        EXPECT_EQ(tabela.FKS().Count(), 0);
        for (int c = 0; c < tabela.Campos().Count(); ++c) {
            const IXMLCampoType campo = tabela.Campos().Items(c);
            // The set is closed: a field with a domain outside it fails, so a new domain in the
            // dictionary has to be added to the list above as well.
            EXPECT_TRUE(dominios.count(campo.Dominio())) << esperada.Nome << "." << campo.Nome();
            EXPECT_THAT(campo.Obrigatorio(), ::testing::AnyOf("S", "N")) << esperada.Nome << "." << campo.Nome();
        }
    }
    // BACKUPS writes its key as one item, BACKUPS_DESTINOS as two.
    EXPECT_EQ(tabelas.Items(6).PK().Count(), 1);
    EXPECT_EQ(tabelas.Items(8).PK().Count(), 2);
    // PARALOGIN: no key element, an empty index element.
    EXPECT_FALSE(tabelas.Items(15).PK().Existe());
    // The expected row for PARALOGIN has empty strings for both key and indexes, so the difference
    // between the two elements shows only through Existe.
    EXPECT_TRUE(tabelas.Items(15).Indices().Existe());
    const IXMLCamposType feriados = tabelas.Items(16).Campos();
    EXPECT_THAT((std::vector<std::string>{feriados.Items(0).Descricao(), feriados.Items(1).Descricao(),
                                          feriados.Items(2).Descricao()}),
                ElementsAre("Identificador unico", "Nome do feriado", "Data do Feriado"));
}

TEST(MetaDataReaderTest, MissingElementsAndAttributesReadAsEmpty) {
    // Outro and Lixo are elements the views do not know, placed among the known ones. The first
    // Campo has just a name, the second has no attributes, and the table has neither name, key nor
    // indexes.
    const IXMLTabelasType tabelas = CarregaDicionarioDeDadosDoTexto(
                                        "<DicionarioDeDados><Tabelas><Tabela><Campos><Campo Nome=\"A\"/><Outro/>"
                                        "<Campo/></Campos></Tabela><Lixo/></Tabelas></DicionarioDeDados>")
                                        .Tabelas();
    ASSERT_EQ(tabelas.Count(), 1);
    const IXMLTabelaType tabela = tabelas.Items(0);
    EXPECT_EQ(tabela.Nome(), "");
    // Outro lies between the two Campo elements and is not counted, so position 1 is the Campo
    // without attributes.
    EXPECT_EQ(tabela.Campos().Count(), 2);
    EXPECT_EQ(tabela.Campos().Items(0).Nome(), "A");
    EXPECT_EQ(tabela.Campos().Items(1).Dominio(), "");
    EXPECT_EQ(tabela.PK().Count(), 0);
    EXPECT_EQ(tabela.Indices().Count(), 0);
    // With two fields the valid positions are 0 and 1. Both the position equal to Count and a
    // negative one must raise, not return an empty view.
    EXPECT_THROW(tabela.Campos().Items(2), ERangeError);
    EXPECT_THROW(tabela.Campos().Items(-1), ERangeError);
    EXPECT_EQ(CarregaDicionarioDeDadosDoTexto("<DicionarioDeDados/>").Tabelas().Count(), 0);
}

TEST(MetaDataReaderTest, TheViewOutlivesItsSourceDocument) {
    IXMLCampoType campo;
    {
        // The dictionary lives just inside this block, and the views for tables, table and fields
        // are temporaries of one expression. When campo is read further down they are all gone, so
        // the field view itself must keep the parsed document alive.
        const IXMLDicionarioDeDadosType dicionario =
            CarregaDicionarioDeDadosDoTexto("<DicionarioDeDados><Tabelas><Tabela><Campos><Campo Nome=\"X\" "
                                            "Valor_Defaut=\"0\"/></Campos></Tabela></Tabelas></DicionarioDeDados>");
        campo = dicionario.Tabelas().Items(0).Campos().Items(0);
    }
    EXPECT_EQ(campo.Nome(), "X");
    EXPECT_EQ(campo.Valor_Defaut(), "0");
}

TEST(MetaDataReaderTest, AnInvalidDocumentIsRefused) {
    // The cases are an empty text, a root that is not closed, a well-formed document with another
    // root, plain text, and a closing tag that does not match.
    for (const char* texto : {"", "<DicionarioDeDados>", "<Outro/>", "texto", "<DicionarioDeDados></Tabelas>"}) {
        try {
            CarregaDicionarioDeDadosDoTexto(texto);
            // Reached when the text was accepted. The try block is used in place of EXPECT_THROW
            // so that the start of the message can be checked too.
            ADD_FAILURE() << "aceito: " << texto;
        } catch (const Exception& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith("Dicionário de dados inválido: ")) << texto;
        }
    }
    // A file that cannot be opened raises EInOutError, a different type from the one checked for
    // bad content.
    EXPECT_THROW(CarregaDicionarioDeDados("/nao/existe/METADATA.XML"), EInOutError);
}

}  // namespace
}  // namespace tv
