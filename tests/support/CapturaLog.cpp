#include "support/CapturaLog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/LogArquivo.h"

namespace tv::teste {

CapturaLog::CapturaLog() {
    LogArquivo().AguardaEscritas();
    vArquivo = LogArquivo().NomeLog();
    std::error_code erro;
    const auto tamanho = std::filesystem::file_size(vArquivo, erro);
    vInicio = erro ? 0 : static_cast<long long>(tamanho);
}

std::string CapturaLog::Texto() {
    LogArquivo().AguardaEscritas();
    std::ifstream arquivo(vArquivo, std::ios::binary);
    arquivo.seekg(vInicio);
    return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

std::vector<LinhaLog> CapturaLog::Linhas(const std::string& pClasse) {
    // "<date> <time> <version> <thread> <level, 6> : [<class, padded>] <text>"
    const std::string texto = Texto();
    std::vector<LinhaLog> linhas;
    size_t inicio = 0;
    while (inicio < texto.size()) {
        size_t fim = texto.find("\r\n", inicio);
        if (fim == std::string::npos) fim = texto.size();
        const std::string linha = texto.substr(inicio, fim - inicio);
        inicio = fim + 2;
        const size_t marca = linha.find(" : [");
        const size_t fimClasse = linha.find("] ", marca);
        if (marca == std::string::npos || marca < 6 || fimClasse == std::string::npos) continue;
        std::string nivel = linha.substr(marca - 6, 6);
        nivel.erase(nivel.find_last_not_of(' ') + 1);
        std::string classe = linha.substr(marca + 4, fimClasse - marca - 4);
        classe.erase(classe.find_last_not_of(' ') + 1);
        if (classe == pClasse) linhas.push_back({nivel, classe, linha.substr(fimClasse + 2)});
    }
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

}  // namespace tv::teste
