/*
 * Loads the XML dictionary and hands out its root view. The file and embedded loaders both end in
 * CarregaDicionarioDeDadosDoTexto, so parsing and the root check happen in one place. The document
 * lives in a shared_ptr that the root view passes on to each view taken from it.
 */
#include "schema/MetaDataReader.h"

#include <fstream>
#include <iterator>

#include "platform/Excecao.h"
#include "schema/RecursoMetadataXML.h"

namespace tv {

std::string TXMLNode::Atributo(const char* pNome) const { return vNo ? vNo.attribute(pNome).value() : ""; }

pugi::xml_node TXMLNode::Filho(const char* pTag) const { return vNo ? vNo.child(pTag) : pugi::xml_node(); }

void TXMLNode::ForaDosLimites(int pIndice) {
    throw ERangeError("Índice da lista fora dos limites (" + std::to_string(pIndice) + ")");
}

IXMLDicionarioDeDadosType CarregaDicionarioDeDadosDoTexto(std::string_view pConteudo) {
    // load_buffer parses a copy of the bytes, so pConteudo need not outlive this call;
    // CarregaDicionarioDeDados relies on that with its local string.
    auto documento = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result resultado = documento->load_buffer(pConteudo.data(), pConteudo.size());
    if (!resultado)
        throw Exception("Dicionário de dados inválido: " + std::string(resultado.description()) + " (posição " +
                        std::to_string(resultado.offset) + ")");
    // document_element skips a declaration or comments that stand before the root.
    const pugi::xml_node raiz = documento->document_element();
    if (std::string_view(raiz.name()) != "DicionarioDeDados")
        throw Exception("Dicionário de dados inválido: o elemento raiz não é DicionarioDeDados");
    // Moving the shared_ptr leaves the document itself where it is, so raiz still points into it.
    return IXMLDicionarioDeDadosType(std::move(documento), raiz);
}

IXMLDicionarioDeDadosType CarregaDicionarioDeDados(const std::string& pNomeArquivo) {
    std::ifstream arquivo(pNomeArquivo, std::ios::binary);
    if (!arquivo) throw EInOutError("Não foi possível ler o dicionário de dados " + pNomeArquivo);
    const std::string conteudo{std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
    if (arquivo.bad()) throw EInOutError("Não foi possível ler o dicionário de dados " + pNomeArquivo);
    return CarregaDicionarioDeDadosDoTexto(conteudo);
}

IXMLDicionarioDeDadosType CarregaDicionarioDeDadosEmbutido() { return CarregaDicionarioDeDadosDoTexto(RecursoMetadataXML()); }

}  // namespace tv
