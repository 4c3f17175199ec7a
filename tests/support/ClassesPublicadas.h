/*
 * The classes describe their properties in tables held as function-local statics, built on the
 * first call and kept until the program ends. Propriedades() is virtual, so code holding only a
 * TObjetoPublicado reference reaches the table of the object's real class. Table entries point at
 * members: Campo at a public field, Acesso at a getter with or without a setter. A derived table
 * links to its parent's, and the list's table is built around its vector of items.
 */
#pragma once
// Small published classes for the tests of the property tables and of the
// object copy and comparison: an address, a customer that owns one, a
// derived customer, a list of customers, and a class that forgot to publish
// its own table.
#include <memory>
#include <string>
#include <vector>

#include "platform/Propriedades.h"

namespace tv::teste {

// TClienteTeste::Tabela() lists these names in the same order; change the two together.
enum class TSituacaoTeste { scAtivo, scBloqueado, scEncerrado };

class TEnderecoTeste : public TObjetoPublicado {
public:
    std::string Rua;
    int Numero = 0;
    static const TTabelaPropriedades& Tabela() {
        static const auto tabela = TTabelaPropriedades::De<TEnderecoTeste>({
            Campo("Rua", &TEnderecoTeste::Rua),
            Campo("Numero", &TEnderecoTeste::Numero),
        });
        return tabela;
    }
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

// Mixes the kinds of property a table can describe: plain fields, an enumeration with names, a
// date and time, an owned object and values behind accessors. The unique_ptr member removes the
// language's own copy constructor, so copying one takes code that works through the properties.
class TClienteTeste : public TObjetoPublicado {
public:
    std::string nome;
    int32_t Idade = 0;
    double Saldo = 0;
    bool Ativo = false;
    TSituacaoTeste Situacao = TSituacaoTeste::scAtivo;
    TDateTime Cadastro = 0;
    std::unique_ptr<TEnderecoTeste> Endereco;
    // Not published: only the constructor fills it.
    std::string Origem = "construtor";

    int64_t Codigo() const { return vCodigo; }
    // Not in the table, where Codigo has a getter only: a test sets the value by calling this
    // directly.
    void DefineCodigo(int64_t pCodigo) { vCodigo = pCodigo; }
    std::string Apelido() const { return vApelido; }
    // The added "~" shows that a value came through the setter: "Ana" reads back as "~Ana", and
    // passing that result through the setter again gives "~~Ana".
    void SetApelido(const std::string& pApelido) { vApelido = "~" + pApelido; }
    const TEnderecoTeste* EnderecoAnterior() const { return vAnterior; }
    // Keeps the bare pointer without owning it, so the address must outlive its use here.
    // Endereco, in contrast, is owned and destroyed with the customer.
    void DefineEnderecoAnterior(const TEnderecoTeste* pEndereco) { vAnterior = pEndereco; }

    static const TTabelaPropriedades& Tabela() {
        static const auto tabela = TTabelaPropriedades::De<TClienteTeste>({
            Campo("nome", &TClienteTeste::nome),
            Campo("Idade", &TClienteTeste::Idade),
            Campo("Saldo", &TClienteTeste::Saldo),
            Campo("Ativo", &TClienteTeste::Ativo),
            Campo("Situacao", &TClienteTeste::Situacao, {"scAtivo", "scBloqueado", "scEncerrado"}),
            CampoDataHora("Cadastro", &TClienteTeste::Cadastro),
            Campo("Endereco", &TClienteTeste::Endereco),
            Acesso("Codigo", &TClienteTeste::Codigo),
            Acesso("Apelido", &TClienteTeste::Apelido, &TClienteTeste::SetApelido),
            Acesso("EnderecoAnterior", &TClienteTeste::EnderecoAnterior),
        });
        return tabela;
    }
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }

private:
    int64_t vCodigo = 0;
    std::string vApelido;
    const TEnderecoTeste* vAnterior = nullptr;
};

class TClienteEspecialTeste : public TClienteTeste {
public:
    std::string Categoria;
    static const TTabelaPropriedades& Tabela() {
        // Passing the parent's table spares repeating the customer's properties. The call in the
        // argument also builds that table before this one.
        static const auto tabela = TTabelaPropriedades::De<TClienteEspecialTeste>(
            {Campo("Categoria", &TClienteEspecialTeste::Categoria)}, &TClienteTeste::Tabela());
        return tabela;
    }
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

// Derives without publishing a table of its own.
class TClienteSemTabelaTeste : public TClienteTeste {};

class TListaClientesTeste : public TObjetoPublicado {
public:
    std::string Descricao;
    // The list owns its customers through base pointers, so it can also hold a
    // TClienteEspecialTeste, whose Propriedades() still answers with its own table.
    std::vector<std::unique_ptr<TClienteTeste>> Itens;
    static const TTabelaPropriedades& Tabela() {
        static const auto tabela = TTabelaPropriedades::DeLista<TListaClientesTeste>(
            &TListaClientesTeste::Itens, {Campo("Descricao", &TListaClientesTeste::Descricao)});
        return tabela;
    }
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

// Publishes a table with no entries, unlike TClienteSemTabelaTeste, which answers with the table
// inherited from its parent.
class TSemPropriedadesTeste : public TObjetoPublicado {
public:
    const TTabelaPropriedades& Propriedades() const override {
        static const auto tabela = TTabelaPropriedades::De<TSemPropriedadesTeste>({});
        return tabela;
    }
};

}  // namespace tv::teste
