// The length of the text columns as the program reads it from the data
// dictionary it carries: the same as the golden schema a new database
// reaches (tests/schema/esquema-servico.txt), for every text column.
#include "schema/DominiosBD.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Excecao.h"

namespace tv::teste {
namespace {

// (table, field, characters) of every VARCHAR column of the golden schema.
std::vector<std::tuple<std::string, std::string, std::size_t>> ColunasTextoDoEsquema() {
    std::ifstream arquivo(std::string(TIDEVAULT_SOURCE_DIR) + "/tests/schema/esquema-servico.txt");
    std::map<std::string, std::size_t> dominios;
    std::vector<std::tuple<std::string, std::string, std::size_t>> colunas;
    std::string linha, secao, tabela;
    while (std::getline(arquivo, linha)) {
        if (linha.rfind("== ", 0) == 0) {
            secao = linha.substr(3);
            tabela = secao.rfind("Tabela ", 0) == 0 ? secao.substr(7) : "";
            continue;
        }
        std::istringstream campos(linha);
        std::string nome, tipo;
        if (!(campos >> nome >> tipo)) continue;
        if (secao == "Dominios" && tipo.rfind("VARCHAR(", 0) == 0)
            dominios[nome] = std::stoul(tipo.substr(8));
        else if (!tabela.empty() && dominios.count(tipo))
            colunas.emplace_back(tabela, nome, dominios[tipo]);
    }
    return colunas;
}

TEST(DominiosBDTest, EveryTextColumnHasTheLengthOfTheGoldenSchema) {
    const auto colunas = ColunasTextoDoEsquema();
    ASSERT_GT(colunas.size(), 30u);
    for (const auto& [tabela, campo, tamanho] : colunas)
        EXPECT_EQ(TamanhoColunaTexto(tabela, campo), tamanho) << tabela << "." << campo;
    // The columns the cloud's company data lands in.
    for (const char* campo : {"EMAILSUPORTE", "EMAILRESPCLIENTE", "USUARIOUPLOAD", "SENHAUPLOAD"})
        EXPECT_EQ(TamanhoColunaTexto("EMPRESA", campo), 100u) << campo;
    EXPECT_EQ(TamanhoColunaTexto("empresa", "cnpj"), 18u) << "names in any case";
}

TEST(DominiosBDTest, AColumnThatIsNoTextOfADeclaredLengthIsRefused) {
    for (const auto& [tabela, campo] : std::vector<std::pair<std::string, std::string>>{
             {"EMPRESA", "ID"}, {"EMPRESA", "NAOEXISTE"}, {"NAOEXISTE", "NOME"}, {"BACKUPS_EXECUCAO", "OBSERVACAO"}}) {
        try {
            TamanhoColunaTexto(tabela, campo);
            ADD_FAILURE() << tabela << "." << campo;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "A coluna " + tabela + "." + campo +
                                                 " não é um texto de tamanho definido no dicionário de dados.");
        }
    }
}

}  // namespace
}  // namespace tv::teste
