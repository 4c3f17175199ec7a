#include "service/ws/ExtracaoZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"

namespace tv::ws {

namespace {

using TZip = std::unique_ptr<zip_t, decltype(&zip_discard)>;

struct TEntrada {
    zip_uint64_t Indice;
    std::vector<std::string> Pastas;  // components before the file name
    std::string Nome;                 // empty for a folder entry
};

[[noreturn]] void Recusa(const std::string& pNome, const std::string& pMotivo) {
    throw Exception("entrada recusada no arquivo zip: \"" + pNome + "\" (" + pMotivo + ")");
}

// The components of an entry's name, "/" and "\" both separating; refuses
// names that could leave the target folder.
TEntrada Divide(zip_uint64_t pIndice, const std::string& pNome) {
    if (pNome.empty()) Recusa(pNome, "nome vazio");
    if (pNome.find('\0') != std::string::npos) Recusa(pNome, "nome inválido");
    if (pNome.front() == '/' || pNome.front() == '\\') Recusa(pNome, "caminho absoluto");
    if (pNome.size() >= 2 && pNome[1] == ':') Recusa(pNome, "caminho absoluto");
    TEntrada entrada{pIndice, {}, {}};
    std::vector<std::string> partes;
    std::string parte;
    for (const char c : pNome + "/") {
        if (c != '/' && c != '\\') {
            parte += c;
            continue;
        }
        if (parte == "..") Recusa(pNome, "componente \"..\"");
        if (!parte.empty() && parte != ".") partes.push_back(parte);
        parte.clear();
    }
    const bool pasta = pNome.back() == '/' || pNome.back() == '\\';
    if (partes.empty()) Recusa(pNome, "nome vazio");
    if (!pasta) {
        entrada.Nome = partes.back();
        partes.pop_back();
    }
    entrada.Pastas = std::move(partes);
    return entrada;
}

// Opens (making it when missing) a folder below pPai without following a
// link.
TDescritorArquivo AbrePasta(int pPai, const std::string& pNome, const std::string& pEntrada) {
    if (::mkdirat(pPai, pNome.c_str(), 0755) != 0 && errno != EEXIST)
        throw Exception("não foi possível criar a pasta \"" + pNome + "\" de \"" + pEntrada + "\": " + ErroDoSistema());
    TDescritorArquivo pasta(::openat(pPai, pNome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!pasta.Aberto()) Recusa(pEntrada, "\"" + pNome + "\" não é uma pasta: " + ErroDoSistema());
    return pasta;
}

void Grava(zip_t* pZip, const TEntrada& pEntrada, int pPasta, const std::string& pNomeEntrada) {
    TDescritorArquivo destino(::openat(pPasta, pEntrada.Nome.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!destino.Aberto()) throw Exception("não foi possível gravar \"" + pNomeEntrada + "\": " + ErroDoSistema());
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> origem(zip_fopen_index(pZip, pEntrada.Indice, 0), zip_fclose);
    if (!origem) throw Exception("não foi possível ler \"" + pNomeEntrada + "\": " + zip_strerror(pZip));
    std::vector<char> bloco(64 * 1024);
    for (;;) {
        const zip_int64_t lidos = zip_fread(origem.get(), bloco.data(), bloco.size());
        if (lidos < 0)
            throw Exception("não foi possível ler \"" + pNomeEntrada + "\": " + zip_file_strerror(origem.get()));
        if (lidos == 0) break;
        if (!destino.EscreveTudo(bloco.data(), static_cast<size_t>(lidos)))
            throw Exception("não foi possível gravar \"" + pNomeEntrada + "\": " + ErroDoSistema());
    }
    if (zip_fclose(origem.release()) != 0) throw Exception("\"" + pNomeEntrada + "\" está corrompido no arquivo zip");
    if (!destino.Fecha()) throw Exception("não foi possível gravar \"" + pNomeEntrada + "\": " + ErroDoSistema());
}

}  // namespace

void ExtraiZip(const std::string& pArquivoZip, const std::string& pPastaDestino) {
    int erro = 0;
    TZip zip(zip_open(pArquivoZip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &erro), zip_discard);
    if (!zip) {
        zip_error_t detalhe;
        zip_error_init_with_code(&detalhe, erro);
        const std::string texto = zip_error_strerror(&detalhe);
        zip_error_fini(&detalhe);
        throw Exception("não foi possível abrir \"" + pArquivoZip + "\": " + texto);
    }

    // Every entry is checked before the first one is written.
    std::vector<TEntrada> entradas;
    std::vector<std::string> nomes;
    const zip_int64_t quantidade = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < quantidade; ++i) {
        const zip_uint64_t indice = static_cast<zip_uint64_t>(i);
        const char* nome = zip_get_name(zip.get(), indice, ZIP_FL_ENC_GUESS);
        if (!nome) throw Exception("arquivo zip ilegível: " + std::string(zip_strerror(zip.get())));
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        if (zip_file_get_external_attributes(zip.get(), indice, 0, &sistema, &atributos) == 0 &&
            sistema == ZIP_OPSYS_UNIX) {
            const mode_t tipo = (atributos >> 16) & S_IFMT;
            if (tipo == S_IFLNK) Recusa(nome, "link");
            if (tipo != 0 && tipo != S_IFREG && tipo != S_IFDIR) Recusa(nome, "arquivo especial");
        }
        entradas.push_back(Divide(indice, nome));
        nomes.emplace_back(nome);
    }

    std::error_code erroPasta;
    std::filesystem::create_directories(pPastaDestino, erroPasta);
    const TDescritorArquivo raiz =
        TDescritorArquivo::Abre(pPastaDestino, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!raiz.Aberto())
        throw Exception("não foi possível abrir a pasta \"" + pPastaDestino + "\": " + ErroDoSistema());
    for (size_t i = 0; i < entradas.size(); ++i) {
        std::vector<TDescritorArquivo> caminho;
        int pasta = raiz.Descritor();
        for (const auto& componente : entradas[i].Pastas) {
            caminho.push_back(AbrePasta(pasta, componente, nomes[i]));
            pasta = caminho.back().Descritor();
        }
        if (!entradas[i].Nome.empty()) Grava(zip.get(), entradas[i], pasta, nomes[i]);
    }
}

}  // namespace tv::ws
