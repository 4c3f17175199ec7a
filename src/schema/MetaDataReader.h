#pragma once
// Typed, read-only views over the XML data dictionary of the service
// database (root element "DicionarioDeDados").
//
// Each view names one element of the document; an attribute getter answers
// the attribute's text, and the empty text when the element or the attribute
// is missing. A child getter answers the child element of its tag, or an
// empty view when there is none, so a missing element reads as an empty one
// (a collection of 0 items). Collections count and index (from 0) only the
// child elements of their item tag, in document order; Items raises
// ERangeError outside 0..Count()-1.
//
// Every view shares ownership of its document, so a view taken from the
// dictionary stays valid after the root and the loader are gone. Views are
// immutable; any thread may read them.
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace tv {

// Base of the views: the node and the document that owns it.
class TXMLNode {
public:
    TXMLNode() = default;
    TXMLNode(std::shared_ptr<const pugi::xml_document> pDocumento, pugi::xml_node pNo)
        : vDocumento(std::move(pDocumento)), vNo(pNo) {}
    // False for the empty view of a missing element.
    bool Existe() const { return static_cast<bool>(vNo); }

protected:
    std::string Atributo(const char* pNome) const;
    pugi::xml_node Filho(const char* pTag) const;
    template <class TVisao>
    TVisao Visao(pugi::xml_node pNo) const {
        return TVisao(vDocumento, pNo);
    }

    [[noreturn]] static void ForaDosLimites(int pIndice);

    std::shared_ptr<const pugi::xml_document> vDocumento;
    pugi::xml_node vNo;
};

// The child elements of one tag under a node.
template <class TItem>
class TXMLNodeCollection : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    virtual ~TXMLNodeCollection() = default;

    int Count() const {
        int quantos = 0;
        for (pugi::xml_node no = PrimeiroItem(); no; no = no.next_sibling(ItemTag())) ++quantos;
        return quantos;
    }
    TItem Items(int pIndice) const {
        int indice = 0;
        for (pugi::xml_node no = PrimeiroItem(); no; no = no.next_sibling(ItemTag()))
            if (indice++ == pIndice) return Visao<TItem>(no);
        ForaDosLimites(pIndice);
    }

protected:
    virtual const char* ItemTag() const = 0;

private:
    pugi::xml_node PrimeiroItem() const { return vNo ? vNo.child(ItemTag()) : pugi::xml_node(); }
};

class TXMLCampoType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Dominio() const { return Atributo("Dominio"); }
    std::string Nome() const { return Atributo("Nome"); }
    std::string Obrigatorio() const { return Atributo("Obrigatorio"); }
    std::string Valor_Defaut() const { return Atributo("Valor_Defaut"); }
    std::string Descricao() const { return Atributo("Descricao"); }
};

class TXMLUNQType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Campos() const { return Atributo("Campos"); }
    std::string Nome() const { return Atributo("Nome"); }
};

class TXMLFKType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Nome() const { return Atributo("Nome"); }
    std::string Campos() const { return Atributo("Campos"); }
    std::string Tabela() const { return Atributo("Tabela"); }
    std::string FKCampos() const { return Atributo("FKCampos"); }
    std::string RegraUpdate() const { return Atributo("RegraUpdate"); }
    std::string RegraDelete() const { return Atributo("RegraDelete"); }
    std::string Ordenacao() const { return Atributo("Ordenacao"); }
};

class TXMLIndiceType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Campos() const { return Atributo("Campos"); }
    std::string Nome() const { return Atributo("Nome"); }
};

class TXMLCamposType : public TXMLNodeCollection<TXMLCampoType> {
public:
    using TXMLNodeCollection::TXMLNodeCollection;

protected:
    const char* ItemTag() const override { return "Campo"; }
};

class TXMLPKType : public TXMLNodeCollection<TXMLCampoType> {
public:
    using TXMLNodeCollection::TXMLNodeCollection;

protected:
    const char* ItemTag() const override { return "Campo"; }
};

class TXMLUNQSType : public TXMLNodeCollection<TXMLUNQType> {
public:
    using TXMLNodeCollection::TXMLNodeCollection;

protected:
    const char* ItemTag() const override { return "UNQ"; }
};

class TXMLFKSType : public TXMLNodeCollection<TXMLFKType> {
public:
    using TXMLNodeCollection::TXMLNodeCollection;

protected:
    const char* ItemTag() const override { return "FK"; }
};

class TXMLIndicesType : public TXMLNodeCollection<TXMLIndiceType> {
public:
    using TXMLNodeCollection::TXMLNodeCollection;

protected:
    const char* ItemTag() const override { return "Indice"; }
};

class TXMLTabelaType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Descricao() const { return Atributo("Descricao"); }
    std::string Nome() const { return Atributo("Nome"); }
    TXMLCamposType Campos() const { return Visao<TXMLCamposType>(Filho("Campos")); }
    TXMLPKType PK() const { return Visao<TXMLPKType>(Filho("PK")); }
    TXMLUNQSType UNQS() const { return Visao<TXMLUNQSType>(Filho("UNQS")); }
    TXMLFKSType FKS() const { return Visao<TXMLFKSType>(Filho("FKS")); }
    TXMLIndicesType Indices() const { return Visao<TXMLIndicesType>(Filho("Indices")); }
};

class TXMLTabelasType : public TXMLNodeCollection<TXMLTabelaType> {
public:
    using TXMLNodeCollection::TXMLNodeCollection;

protected:
    const char* ItemTag() const override { return "Tabela"; }
};

class TXMLDicionarioDeDadosType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    std::string Version() const { return Atributo("Version"); }
    TXMLTabelasType Tabelas() const { return Visao<TXMLTabelasType>(Filho("Tabelas")); }
};

// The views are the interfaces callers hold.
using IXMLDicionarioDeDadosType = TXMLDicionarioDeDadosType;
using IXMLTabelasType = TXMLTabelasType;
using IXMLTabelaType = TXMLTabelaType;
using IXMLCamposType = TXMLCamposType;
using IXMLCampoType = TXMLCampoType;
using IXMLPKType = TXMLPKType;
using IXMLUNQSType = TXMLUNQSType;
using IXMLUNQType = TXMLUNQType;
using IXMLFKSType = TXMLFKSType;
using IXMLFKType = TXMLFKType;
using IXMLIndicesType = TXMLIndicesType;
using IXMLIndiceType = TXMLIndiceType;

// Parses a dictionary from memory. Raises Exception "Dicionário de dados
// inválido: <reason>" when the text is not well-formed XML or its root is
// not "DicionarioDeDados".
IXMLDicionarioDeDadosType CarregaDicionarioDeDadosDoTexto(std::string_view pConteudo);
// The same from a file; a file that cannot be read raises EInOutError.
IXMLDicionarioDeDadosType CarregaDicionarioDeDados(const std::string& pNomeArquivo);
// The dictionary the program carries (RecursoMetadataXML.h).
IXMLDicionarioDeDadosType CarregaDicionarioDeDadosEmbutido();

}  // namespace tv
