#include "support/CapturaLog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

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
    static const std::regex Formato(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S* [0-9A-F]{8} (DEBUG|INFO|ALERTA|ERRO) *: \[([^\] ]+) *\] ([\s\S]*)$)");
    const std::string texto = Texto();
    std::vector<LinhaLog> linhas;
    size_t inicio = 0;
    while (inicio < texto.size()) {
        size_t fim = texto.find("\r\n", inicio);
        if (fim == std::string::npos) fim = texto.size();
        const std::string linha = texto.substr(inicio, fim - inicio);
        std::smatch partes;
        if (std::regex_match(linha, partes, Formato) && partes[2] == pClasse)
            linhas.push_back({partes[1], partes[2], partes[3]});
        inicio = fim + 2;
    }
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

}  // namespace tv::teste
