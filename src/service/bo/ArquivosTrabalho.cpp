/*
 * Builds the identifier of a run and takes it back out of file names in two ways: a lenient cut of
 * a name's last three pieces, and a strict recognition that strips a known prefix and validates
 * what is left. Both split with the same helper, which keeps empty pieces so that the validation
 * can refuse them. Only the last function touches the disk, and it just looks at an entry's type.
 */
#include "service/bo/ArquivosTrabalho.h"

#include <array>
#include <filesystem>
#include <vector>

namespace tv {

namespace {

// Keeps empty pieces: "a__b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the result has at least one element.
std::vector<std::string> Divide(const std::string& pTexto, char pSeparador) {
    std::vector<std::string> pecas;
    size_t inicio = 0;
    for (;;) {
        const size_t fim = pTexto.find(pSeparador, inicio);
        pecas.push_back(pTexto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
        if (fim == std::string::npos) return pecas;
        inicio = fim + 1;
    }
}

bool Digitos(std::string_view pTexto) {
    if (pTexto.empty()) return false;
    for (const char c : pTexto)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string IdentificadorTrabalho(int32_t pCodigoQVX, const std::string& pUniqueID, TDateTime pInicio) {
    return std::to_string(pCodigoQVX) + "_" + pUniqueID + "_" + FormatDateTime("ddmmyyyyhhnnss", pInicio);
}

std::string IdentificadorDoNome(const std::string& pNome) {
    if (pNome.find_first_not_of(" \t\r\n") == std::string::npos) return "";
    const std::vector<std::string> pecas = Divide(pNome, '_');
    if (pecas.size() < 3) return "";
    std::string resultado;
    // Gathers from the last piece backwards. A piece with a "." replaces what was gathered instead
    // of being put before it: "a_b.c_d" goes "d_", "b", "a_b". The size check above keeps the
    // unsigned subtraction from wrapping.
    for (size_t i = pecas.size(); i > pecas.size() - 3; --i) {
        const std::string& peca = pecas[i - 1];
        const size_t ponto = peca.find('.');
        if (ponto == std::string::npos)
            resultado = peca + "_" + resultado;
        else
            resultado = peca.substr(0, ponto);
    }
    return resultado;
}

bool IdentificadorTrabalhoValido(std::string_view pTexto) {
    const std::vector<std::string> pecas = Divide(std::string(pTexto), '_');
    if (pecas.size() != 3) return false;
    for (const auto& peca : pecas)
        if (peca.empty() || peca.find_first_of("./\\") != std::string::npos) return false;
    // Checks the form, not the date: any 14 digits pass.
    return pecas[2].size() == 14 && Digitos(pecas[2]);
}

std::optional<TArquivoTrabalho> ReconheceArquivoTrabalho(std::string_view pNome) {
    if (!NomeSimples(pNome)) return std::nullopt;
    // A step's output still being written: "." + the name + "." + suffix.
    if (pNome.front() == '.') pNome.remove_prefix(1);
    static constexpr std::array<const char*, 6> prefixos = {PrefixoSaidaGbakRestore, PrefixoSaidaGbakBackup,
                                                            PrefixoSaidaGfix,        PrefixoRestoreTemporario,
                                                            PrefixoBackup,           ""};
    for (const char* prefixo : prefixos) {
        const std::string_view p(prefixo);
        if (!pNome.starts_with(p)) continue;
        const std::string_view resto = pNome.substr(p.size());
        const size_t ponto = resto.find('.');
        // An extension is required: "<ID>.zip" goes on, "<ID>" and "<ID>." do not.
        if (ponto == std::string_view::npos || ponto + 1 == resto.size()) continue;
        const std::string_view identificador = resto.substr(0, ponto);
        if (IdentificadorTrabalhoValido(identificador)) return TArquivoTrabalho{std::string(p), std::string(identificador)};
    }
    return std::nullopt;
}

bool NomeSimples(std::string_view pNome) {
    return !pNome.empty() && pNome != "." && pNome != ".." && pNome.find_first_of("/\\") == std::string_view::npos &&
           pNome.find('\0') == std::string_view::npos;
}

bool NomeTrabalhoOcupado(const std::string& pCaminho) {
    std::error_code erro;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // occupying the name. A missing entry and a failed lookup both give false.
    const auto estado = std::filesystem::symlink_status(pCaminho, erro);
    return !erro && std::filesystem::exists(estado) && !std::filesystem::is_directory(estado);
}

}  // namespace tv
