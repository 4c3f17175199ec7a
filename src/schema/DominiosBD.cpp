/*
 * Holds the fixed list of database domains and answers how many characters a text column may hold.
 * The sizes come from joining the embedded data dictionary, which gives each column's domain, with
 * the domain list, which gives each domain's type. That join is made once, on the first size
 * lookup, and kept for later ones.
 */
#include "schema/DominiosBD.h"

#include <map>
#include <utility>

#include "platform/Excecao.h"
#include "platform/Texto.h"
#include "schema/MetaDataReader.h"

namespace tv {

namespace {

// "VARCHAR(100)" -> 100; 0 for any other type.
std::size_t TamanhoDoTipo(const std::string& pTipo) {
    const std::string prefixo = "VARCHAR(";
    // The prefix test comes first, so back() is reached just for text that is not empty.
    if (pTipo.rfind(prefixo, 0) != 0 || pTipo.back() != ')') return 0;
    // For "VARCHAR(100)" this takes 12 - 8 - 1 = 3 characters, "100".
    const std::string numero = pTipo.substr(prefixo.size(), pTipo.size() - prefixo.size() - 1);
    // Digits alone are let through, so stoul is not handed text it would reject.
    if (numero.empty() || numero.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<std::size_t>(std::stoul(numero));
}

// (TABLE, FIELD) -> characters, for every text column of the dictionary.
std::map<std::pair<std::string, std::string>, std::size_t> TamanhosDoDicionario() {
    std::map<std::string, std::size_t> dominios;
    for (const TDominioBD& dominio : DominiosBD()) dominios[dominio.Nome] = TamanhoDoTipo(dominio.Tipo);
    std::map<std::pair<std::string, std::string>, std::size_t> tamanhos;
    const IXMLTabelasType tabelas = CarregaDicionarioDeDadosEmbutido().Tabelas();
    for (int t = 0; t < tabelas.Count(); ++t) {
        const IXMLTabelaType tabela = tabelas.Items(t);
        const IXMLCamposType campos = tabela.Campos();
        for (int c = 0; c < campos.Count(); ++c) {
            const IXMLCampoType campo = campos.Items(c);
            const auto dominio = dominios.find(MaiusculasAscii(campo.Dominio()));
            // Columns with an unlisted domain or one without a VARCHAR length, such as INTEIRO,
            // get no entry, and TamanhoColunaTexto raises for them.
            if (dominio != dominios.end() && dominio->second > 0)
                tamanhos[{MaiusculasAscii(tabela.Nome()), MaiusculasAscii(campo.Nome())}] = dominio->second;
        }
    }
    return tamanhos;
}

}  // namespace

const std::vector<TDominioBD>& DominiosBD() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Names must be upper-case here, because the size lookup upper-cases the dictionary's
    // domain names before matching.
    static const std::vector<TDominioBD> dominios = {
        {"VARCHAR1", "VARCHAR(1)", ""},
        {"VARCHAR5", "VARCHAR(5)", ""},
        {"VARCHAR15", "VARCHAR(15)", ""},
        {"VARCHAR18", "VARCHAR(18)", ""},
        {"VARCHAR30", "VARCHAR(30)", ""},
        {"VARCHAR32", "VARCHAR(32)", ""},
        {"VARCHAR36", "VARCHAR(36)", ""},
        {"VARCHAR60", "VARCHAR(60)", ""},
        {"VARCHAR100", "VARCHAR(100)", ""},
        {"VARCHAR500", "VARCHAR(500)", ""},
        {"INTEIRO", "INTEGER", "DEFAULT 0"},
        {"NUMERICO", "DOUBLE PRECISION", "DEFAULT 0"},
        {"DATAHORA", "TIMESTAMP", ""},
        {"BLOB50", "BLOB SUB_TYPE 1 SEGMENT SIZE 50", ""},
        {"BLOB80", "BLOB SUB_TYPE 1 SEGMENT SIZE 80", ""},
    };
    return dominios;
}

std::size_t TamanhoColunaTexto(const std::string& pTabela, const std::string& pCampo) {
    // If building the map raises, the static stays uninitialised and the next call tries again.
    static const auto tamanhos = TamanhosDoDicionario();
    const auto achado = tamanhos.find({MaiusculasAscii(pTabela), MaiusculasAscii(pCampo)});
    if (achado == tamanhos.end())
        throw Exception("A coluna " + pTabela + "." + pCampo +
                        " não é um texto de tamanho definido no dicionário de dados.");
    return achado->second;
}

}  // namespace tv
