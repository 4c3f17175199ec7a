#include "support/CapturaLog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/LogArquivo.h"
#include "platform/PastaAplicacao.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

namespace {

// ctest runs every test of a binary in a process of its own, in parallel:
// with the shared log beside the binary they would all write one daily file
// and read each other's lines. Each process therefore makes its shared log
// in a folder of its own before any test runs, and removes it at the end.
const bool LogDoProcessoCriado = [] {
    const char* base = std::getenv("TMPDIR");
    std::string modelo = std::string(base && *base ? base : "/tmp") + "/tidevault-log-XXXXXX";
    if (!mkdtemp(modelo.data())) return false;
    // Asked for before the log is made, so the removal runs after its final
    // line (PastaTemporaria.h).
    RemoveAoSairDoProcesso(modelo);
    DefinePastaAplicacao(modelo);
    LogArquivo();  // the shared log keeps the folder it was made in
    DefinePastaAplicacao("");
    return true;
}();

}  // namespace

std::string TextoLogado(const std::string& pEscrito) {
    std::string texto;
    for (size_t i = 0; i < pEscrito.size(); ++i) {
        const char proximo = i + 1 < pEscrito.size() ? pEscrito[i + 1] : '\0';
        if (pEscrito[i] == '\\' && (proximo == '\\' || proximo == 'r' || proximo == 'n')) {
            texto += proximo == 'r' ? '\r' : proximo == 'n' ? '\n' : '\\';
            ++i;
        } else {
            texto += pEscrito[i];
        }
    }
    return texto;
}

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
        if (classe == pClasse) linhas.push_back({nivel, classe, TextoLogado(linha.substr(fimClasse + 2))});
    }
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

}  // namespace tv::teste
