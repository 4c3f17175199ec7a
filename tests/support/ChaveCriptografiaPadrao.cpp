#include "support/ChaveCriptografiaPadrao.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace tv::teste {

namespace {

std::string Apara(const std::string& pTexto) {
    const size_t inicio = pTexto.find_first_not_of(" \t\r");
    if (inicio == std::string::npos) return "";
    return pTexto.substr(inicio, pTexto.find_last_not_of(" \t\r") - inicio + 1);
}

}  // namespace

TChaveCriptografia ChaveCriptografiaPadrao() {
    const std::string caminho = std::string(TIDEVAULT_PASTA_FONTES) + "/packaging/criptografia-padrao.txt";
    std::ifstream arquivo(caminho);
    if (!arquivo) throw std::runtime_error("sem " + caminho);
    std::map<std::string, std::string> valores;
    std::string linha;
    while (std::getline(arquivo, linha)) {
        linha = Apara(linha);
        const size_t igual = linha.find('=');
        if (linha.empty() || linha[0] == '#' || igual == std::string::npos) continue;
        valores[Apara(linha.substr(0, igual))] = Apara(linha.substr(igual + 1));
    }
    for (const char* nome : {"Chave", "M1", "M2", "M3"})
        if (!valores.count(nome)) throw std::runtime_error(std::string("sem ") + nome + " em " + caminho);
    TChaveCriptografia chave;
    chave.Chave = valores["Chave"];
    chave.M1 = static_cast<uint32_t>(std::stoul(valores["M1"]));
    chave.M2 = static_cast<uint32_t>(std::stoul(valores["M2"]));
    chave.M3 = static_cast<uint32_t>(std::stoul(valores["M3"]));
    return chave;
}

void InstalaChaveCriptografiaPadrao() { TCriptografia::DefineChave(ChaveCriptografiaPadrao()); }

}  // namespace tv::teste
