/*
 * Exercises the TFuncoes functions that reach an object's published properties by name: writing
 * and reading one value, copying, listing and comparing. Cliente builds the filled object that
 * several tests start from, and Descreve turns a value into its kind plus its text, so a wrong
 * type fails as clearly as a wrong value. Each test builds its own objects, so the tests can run
 * in any order. Null pointers and objects without usable properties are passed in as well, and
 * must give an empty answer or no change instead of an error.
 */
#include <gtest/gtest.h>

#include "foundation/Funcoes.h"
#include "support/ClassesPublicadas.h"

namespace tv {
namespace {

using teste::TClienteEspecialTeste;
using teste::TClienteSemTabelaTeste;
using teste::TClienteTeste;
using teste::TEnderecoTeste;
using teste::TListaClientesTeste;
using teste::TSemPropriedadesTeste;
using teste::TSituacaoTeste;

// The expected texts below depend on these values: Idade 30 and Situacao scBloqueado, ordinal 1,
// are what a refused write must leave behind. Codigo is not set here and reads as 0.
std::unique_ptr<TClienteTeste> Cliente(const std::string& pNome) {
    auto cliente = std::make_unique<TClienteTeste>();
    cliente->nome = pNome;
    cliente->Idade = 30;
    cliente->Saldo = 10.5;
    cliente->Ativo = true;
    cliente->Situacao = TSituacaoTeste::scBloqueado;
    cliente->Cadastro = EncodeDateTime(2024, 1, 2, 3, 4, 5, 0);
    cliente->Endereco = std::make_unique<TEnderecoTeste>();
    cliente->Endereco->Rua = "Rua A";
    cliente->Endereco->Numero = 12;
    cliente->SetApelido("apelido");
    return cliente;
}

// The value's index picks the name, so tipos must keep the order of TValor's alternatives and have
// one entry for each; a further alternative without a name would read past the array. The integer
// 42 gives "int:42", and an empty value gives "vazio:".
std::string Descreve(const TValor& pValor) {
    static const char* const tipos[] = {"vazio", "bool", "int", "real", "texto", "datahora"};
    return std::string(tipos[pValor.index()]) + ":" + TextoDoValor(pValor);
}

TEST(FuncoesPropriedadesTest, PreenchePropriedadeSetsByNameIgnoringCaseAndOtherwiseChangesNothing) {
    struct Caso {
        std::string propriedade;
        TValor valor;
        std::string lida;  // the property read back afterwards
        std::string esperado;
    };
    // Values are converted to the property's type: the text "42" becomes 42 and 42.7 rounds to 43.
    // What cannot be converted leaves the old value, as with "quarenta" or 2 to the power 40 for
    // Idade, and ordinal 7 for Situacao. An enumeration also accepts its member's name in any
    // case. Codigo is read-only and Endereco is an object, so neither takes the value. The date
    // 45000.25 is 45000 days after 30/12/1899 plus a quarter of a day, hence 15/03/2023 06:00.
    const std::vector<Caso> casos = {
        {"NOME", std::string("Ana"), "nome", "texto:Ana"},
        {"idade", std::string("42"), "Idade", "int:42"},
        {"Idade", 42.7, "Idade", "int:43"},
        {"Idade", std::string("quarenta"), "Idade", "int:30"},
        {"Idade", int64_t{1} << 40, "Idade", "int:30"},
        {"saldo", std::string("1.25"), "Saldo", "real:1.25"},
        {"ATIVO", std::string("false"), "Ativo", "bool:False"},
        {"situacao", std::string("SCENCERRADO"), "Situacao", "int:2"},
        {"Situacao", int64_t{7}, "Situacao", "int:1"},
        {"Cadastro", TValorDataHora{45000.25}, "Cadastro", "datahora:15/03/2023 06:00:00"},
        {"Codigo", int64_t{99}, "Codigo", "int:0"},
        {"Endereco", std::string("Rua B"), "Endereco", "vazio:"},
        {"Inexistente", std::string("x"), "Inexistente", "vazio:"},
        {"nome", TValor{}, "nome", "texto:Original"},
    };
    for (const auto& caso : casos) {
        // A new client for each case keeps an accepted write from hiding a refused one in a later
        // case.
        auto cliente = Cliente("Original");
        TFuncoes::PreenchePropriedade(cliente.get(), caso.propriedade, caso.valor);
        EXPECT_EQ(Descreve(TFuncoes::ValorPropriedade(cliente.get(), caso.lida)), caso.esperado) << caso.propriedade;
    }

    // A null object or one without a property table makes the write do nothing and the read give
    // an empty value.
    TObject semTabela;
    TFuncoes::PreenchePropriedade(nullptr, "nome", std::string("x"));
    TFuncoes::PreenchePropriedade(&semTabela, "nome", std::string("x"));
    EXPECT_EQ(Descreve(TFuncoes::ValorPropriedade(&semTabela, "nome")), "vazio:");
    EXPECT_EQ(Descreve(TFuncoes::ValorPropriedade(nullptr, "nome")), "vazio:");
}

TEST(FuncoesPropriedadesTest, CopiaObjetoMakesADeepCopyOfTheExactClassWithoutReadOnlyProperties) {
    auto original = std::make_unique<TClienteEspecialTeste>();
    original->nome = "Bia";
    original->Categoria = "ouro";
    original->Situacao = TSituacaoTeste::scEncerrado;
    original->Cadastro = 45000.75;
    original->Endereco = std::make_unique<TEnderecoTeste>();
    original->Endereco->Rua = "Rua C";
    // Codigo, Origem and EnderecoAnterior get values unlike those of a new object. If they kept
    // their initial ones, the checks that they were left out of the copy would pass even when they
    // had been copied.
    original->DefineCodigo(77);
    original->Origem = "alterada";
    TEnderecoTeste anterior;
    original->DefineEnderecoAnterior(&anterior);

    std::unique_ptr<TObject> objeto = TFuncoes::CopiaObjeto(original.get());
    // The result is typed as the base class, so the cast proves that the copy was created from the
    // object's runtime class.
    auto* copia = dynamic_cast<TClienteEspecialTeste*>(objeto.get());
    ASSERT_NE(copia, nullptr);
    EXPECT_EQ(copia->nome, "Bia");
    EXPECT_EQ(copia->Categoria, "ouro");
    EXPECT_EQ(copia->Situacao, TSituacaoTeste::scEncerrado);
    EXPECT_EQ(copia->Cadastro, 45000.75);
    ASSERT_NE(copia->Endereco, nullptr);
    // A different pointer with the same Rua shows that the nested object was created anew; each
    // client owns its address through a unique_ptr, so two of them must not share one.
    EXPECT_NE(copia->Endereco.get(), original->Endereco.get());
    EXPECT_EQ(copia->Endereco->Rua, "Rua C");
    // Read-only properties are not copied; unpublished members are as the
    // constructor made them.
    EXPECT_EQ(copia->Codigo(), 0);
    EXPECT_EQ(copia->EnderecoAnterior(), nullptr);
    EXPECT_EQ(copia->Origem, "construtor");
    // The setter ran on the copy once more.
    EXPECT_EQ(copia->Apelido(), "~");

    TObject semTabela;
    TClienteSemTabelaTeste semTabelaPropria;
    // What cannot be copied gives null, not a partly filled object, so callers must test the
    // result before using it.
    EXPECT_EQ(TFuncoes::CopiaObjeto(nullptr), nullptr);
    EXPECT_EQ(TFuncoes::CopiaObjeto(&semTabela), nullptr);
    EXPECT_EQ(TFuncoes::CopiaObjeto(&semTabelaPropria), nullptr);
}

TEST(FuncoesPropriedadesTest, CopiaObjetoCopiesTheItemsOfAList) {
    TListaClientesTeste lista;
    lista.Descricao = "clientes";
    lista.Itens.push_back(Cliente("um"));
    // A null item must keep its place in the copy: the list still has three items and "tres" stays
    // at index 2.
    lista.Itens.push_back(nullptr);
    lista.Itens.push_back(Cliente("tres"));
    auto objeto = TFuncoes::CopiaObjeto(&lista);
    auto* copia = dynamic_cast<TListaClientesTeste*>(objeto.get());
    ASSERT_NE(copia, nullptr);
    EXPECT_EQ(copia->Descricao, "clientes");
    ASSERT_EQ(copia->Itens.size(), 3u);
    EXPECT_EQ(copia->Itens[0]->nome, "um");
    EXPECT_EQ(copia->Itens[1], nullptr);
    EXPECT_EQ(copia->Itens[2]->Endereco->Rua, "Rua A");
    EXPECT_NE(copia->Itens[2].get(), lista.Itens[2].get());
}

TEST(FuncoesPropriedadesTest, CopiaObjetoIntoAnotherRequiresTheSameClass) {
    auto origem = Cliente("origem");
    TClienteTeste destino;
    // The target already has an address, so this shows that old nested content is overwritten.
    // Only the text is checked, not whether the address object itself is kept or replaced.
    destino.Endereco = std::make_unique<TEnderecoTeste>();
    destino.Endereco->Rua = "antiga";
    TFuncoes::CopiaObjeto(origem.get(), &destino);
    EXPECT_EQ(destino.nome, "origem");
    EXPECT_EQ(destino.Endereco->Rua, "Rua A");

    // A target of another class is left untouched even though it has a nome property too.
    TClienteEspecialTeste outraClasse;
    TFuncoes::CopiaObjeto(origem.get(), &outraClasse);
    EXPECT_EQ(outraClasse.nome, "");
    TFuncoes::CopiaObjeto(nullptr, &destino);
    TFuncoes::CopiaObjeto(origem.get(), nullptr);
}

TEST(FuncoesPropriedadesTest, PropertyListsAreSortedAndSplitByKind) {
    TClienteTeste cliente;
    // The order ignores case: nome stands between Idade and Saldo, where a plain byte comparison
    // would put it last. Read-only Codigo is listed, but the two object properties appear only in
    // the divided form.
    EXPECT_EQ(TFuncoes::RetornaListaPropriedades(&cliente),
              (std::vector<std::string>{"Apelido", "Ativo", "Cadastro", "Codigo", "Idade", "nome", "Saldo", "Situacao"}));
    const TPropriedades divididas = TFuncoes::RetornaListaPropriedadesDivididas(&cliente);
    EXPECT_EQ(divididas.Classes, (std::vector<std::string>{"Endereco", "EnderecoAnterior"}));
    EXPECT_EQ(divididas.Simples, TFuncoes::RetornaListaPropriedades(&cliente));

    TObject semTabela;
    TSemPropriedadesTeste vazio;
    // Having no properties is reported as an absent list, not an empty one, so callers must check
    // has_value before reading.
    for (const TObject* objeto : std::vector<const TObject*>{nullptr, &semTabela, &vazio}) {
        EXPECT_FALSE(TFuncoes::RetornaListaPropriedades(objeto).has_value());
        EXPECT_FALSE(TFuncoes::RetornaListaPropriedadesDivididas(objeto).Simples.has_value());
        EXPECT_FALSE(TFuncoes::RetornaListaPropriedadesDivididas(objeto).Classes.has_value());
    }
}

TEST(FuncoesPropriedadesTest, ComparaObjetosListsTheDifferencesInBothForms) {
    auto antes = Cliente("Ana");
    auto depois = Cliente("Ana Maria");
    depois->Situacao = TSituacaoTeste::scAtivo;
    depois->Endereco->Numero = 13;
    depois->Saldo = 0.1;

    const auto log = TFuncoes::ComparaObjetos(antes.get(), depois.get(), TModeloLista::mlLog);
    ASSERT_NE(log, nullptr);
    std::vector<std::string> linhas;
    for (const auto& linha : *log) linhas.push_back(linha.Texto);
    // The log form is flat. Numero is listed without its owner but at the place of Endereco, ahead
    // of nome; sorting the finished lines by name would put nome first. Enumerations are written
    // by member name.
    EXPECT_EQ(linhas, (std::vector<std::string>{"Numero: De 12 para 13", "nome: De Ana para Ana Maria",
                                                "Saldo: De 10.5 para 0.1", "Situacao: De scBloqueado para scAtivo"}));

    const auto tratar = TFuncoes::ComparaObjetos(antes.get(), depois.get(), TModeloLista::mlTratar);
    ASSERT_NE(tratar, nullptr);
    ASSERT_EQ(tratar->size(), 4u);
    // The mlTratar form is a tree: Endereco holds Numero, which holds "12=13". A simple property
    // has one level less, so nome holds "Ana=Ana Maria" directly.
    EXPECT_EQ((*tratar)[0].Texto, "Endereco");
    ASSERT_NE((*tratar)[0].Objeto, nullptr);
    ASSERT_EQ((*tratar)[0].Objeto->size(), 1u);
    EXPECT_EQ((*(*tratar)[0].Objeto)[0].Texto, "Numero");
    EXPECT_EQ((*(*(*tratar)[0].Objeto)[0].Objeto)[0].Texto, "12=13");
    EXPECT_EQ((*tratar)[1].Texto, "nome");
    EXPECT_EQ((*(*tratar)[1].Objeto)[0].Texto, "Ana=Ana Maria");

    // A long value is cut to 200 characters in the log form; an object on
    // one side only is a difference.
    depois = Cliente("Ana");
    depois->nome = std::string(150, 'a') + std::string(100, 'b');
    depois->Endereco.reset();
    const auto cortado = TFuncoes::ComparaObjetos(antes.get(), depois.get(), TModeloLista::mlLog);
    ASSERT_NE(cortado, nullptr);
    ASSERT_EQ(cortado->size(), 2u);
    // An object is written as its class name and a missing one as nothing, so the line ends with
    // the space after "para".
    EXPECT_EQ((*cortado)[0].Texto, "Endereco: De TEnderecoTeste para ");
    EXPECT_EQ((*cortado)[1].Texto, "nome: De Ana para " + std::string(150, 'a') + std::string(50, 'b'));

    const auto igual = Cliente("Ana");
    TClienteEspecialTeste outraClasse;
    // Equal objects give null, not an empty list. Different classes and a null side give null as
    // well, so null alone does not mean that the objects are equal.
    EXPECT_EQ(TFuncoes::ComparaObjetos(antes.get(), igual.get(), TModeloLista::mlLog), nullptr);
    EXPECT_EQ(TFuncoes::ComparaObjetos(antes.get(), antes.get(), TModeloLista::mlLog), nullptr);
    EXPECT_EQ(TFuncoes::ComparaObjetos(antes.get(), &outraClasse, TModeloLista::mlLog), nullptr);
    EXPECT_EQ(TFuncoes::ComparaObjetos(nullptr, antes.get(), TModeloLista::mlLog), nullptr);
}

}  // namespace
}  // namespace tv
