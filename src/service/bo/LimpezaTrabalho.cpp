#include "service/bo/LimpezaTrabalho.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "foundation/FilesUtil.h"

namespace tv {

namespace {

bool BancoRestaurado(const std::string& pNome) {
    std::string extensao = std::filesystem::path(pNome).extension().string();
    std::transform(extensao.begin(), extensao.end(), extensao.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extensao == ".FB";
}

}  // namespace

int ApagaArquivosTrabalho(const std::string& pPasta, bool pMantemBancos, const TSelecaoArquivo& pSeleciona) {
    std::error_code erro;
    if (!std::filesystem::is_directory(pPasta, erro)) return 0;
    // The names first: deleting while the folder is read may skip entries.
    std::vector<std::pair<std::string, TArquivoTrabalho>> candidatos;
    for (const auto& entrada : std::filesystem::directory_iterator(pPasta)) {
        const std::string nome = entrada.path().filename().string();
        auto arquivo = ReconheceArquivoTrabalho(nome);
        if (!arquivo || (pMantemBancos && BancoRestaurado(nome))) continue;
        candidatos.emplace_back(entrada.path().string(), std::move(*arquivo));
    }
    int apagados = 0;
    for (const auto& [caminho, arquivo] : candidatos) {
        struct stat dados {};
        // Only regular files: never a link (its target may be anything) nor a
        // FIFO or folder that happens to have a work file's name.
        if (::lstat(caminho.c_str(), &dados) != 0 || !S_ISREG(dados.st_mode)) continue;
        try {
            if (!pSeleciona(arquivo, caminho)) continue;
        } catch (const std::exception&) {
            continue;
        }
        if (::unlink(caminho.c_str()) == 0) ++apagados;
    }
    return apagados;
}

bool AlteradoAntesDoDia(const std::string& pCaminho, TDateTime pAgora) {
    std::string texto;
    try {
        texto = TFilesUtil::get().GetFileDate(pCaminho);
    } catch (const std::exception&) {
        return false;
    }
    TDateTime data = 0;
    if (!TryStrToDate(texto, data)) return false;
    return data <= pAgora - 1.0;
}

namespace {

// The identifier without its company code: the plan's UniqueID and the
// run's start.
std::string ChaveDoIdentificador(const std::string& pIdentificador) {
    return pIdentificador.substr(pIdentificador.find('_') + 1);
}

}  // namespace

void TTrabalhosPendentes::Adiciona(const std::string& pNomeArquivo, const std::string& pUniqueID,
                                   TDateTime pInicio) {
    // The identifier is the archive's name up to its first ".".
    const std::string doNome = pNomeArquivo.substr(0, pNomeArquivo.find('.'));
    if (IdentificadorTrabalhoValido(doNome)) vChaves.insert(ChaveDoIdentificador(doNome));
    if (!pUniqueID.empty())
        vChaves.insert(ChaveDoIdentificador(IdentificadorTrabalho(0, pUniqueID, pInicio)));
}

bool TTrabalhosPendentes::Pendente(const TArquivoTrabalho& pArquivo) const {
    return vChaves.count(ChaveDoIdentificador(pArquivo.Identificador)) > 0;
}

}  // namespace tv
