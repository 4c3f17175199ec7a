#include "support/PastaTemporaria.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tv::teste {

PastaTemporaria::PastaTemporaria(bool pAbertaATodos, const std::string& pBase) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string base = !pBase.empty() ? pBase : tmpdir && *tmpdir ? tmpdir : "/tmp";
    std::string modelo = (base.ends_with('/') ? base : base + "/") + "tidevault-teste-XXXXXX";
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    if (!mkdtemp(nome.data())) throw std::runtime_error("mkdtemp falhou");
    vCaminho = std::string(nome.data()) + "/";
    if (pAbertaATodos) ::chmod(nome.data(), 0777);
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code erro;
    std::filesystem::remove_all(vCaminho, erro);
}

std::string LeArquivo(const std::string& pCaminho) {
    std::ifstream arquivo(pCaminho, std::ios::binary);
    std::ostringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

void EscreveArquivo(const std::string& pCaminho, const std::string& pConteudo) {
    std::ofstream arquivo(pCaminho, std::ios::binary | std::ios::trunc);
    arquivo << pConteudo;
}

std::vector<std::string> ConteudoPasta(const std::string& pPasta) {
    std::vector<std::string> nomes;
    std::error_code erro;
    for (const auto& item : std::filesystem::directory_iterator(pPasta, erro))
        nomes.push_back(item.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

void PastaCompartilhadaComServidor(const std::string& pPasta) {
    std::filesystem::create_directories(pPasta);
    const passwd* servidor = ::getpwnam("firebird");
    if (servidor && ::chown(pPasta.c_str(), static_cast<uid_t>(-1), servidor->pw_gid) != 0)
        throw std::runtime_error("chown " + pPasta);
    ::chmod(pPasta.c_str(), 02770);
}

}  // namespace tv::teste
