#include "service/bo/ExtratorZip.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include "platform/Excecao.h"
#include "service/bo/ArquivoComum.h"

namespace tv {

namespace {

constexpr size_t TamanhoBufferExtracao = 256 * 1024;

struct TEntrada {
    zip_uint64_t Indice = 0;
    std::string Nome;
    bool Pasta = false;
    zip_uint64_t Tamanho = 0;
};

std::string TextoErroZip(int pCodigo) {
    zip_error_t erro;
    zip_error_init_with_code(&erro, pCodigo);
    std::string texto = zip_error_strerror(&erro);
    zip_error_fini(&erro);
    return texto;
}

// Components of a name, with "/" and "\" as separators (archives made on
// Windows may use either).
std::vector<std::string> Componentes(const std::string& pNome) {
    std::vector<std::string> partes(1);
    for (const char c : pNome) {
        if (c == '/' || c == '\\')
            partes.emplace_back();
        else
            partes.back() += c;
    }
    return partes;
}

// Why the entry may not be extracted; empty when it may.
std::string MotivoRecusa(const std::string& pNome, zip_uint8_t pSistema, zip_uint32_t pAtributos) {
    if (pNome.empty()) return "nome vazio";
    if (pNome[0] == '/' || pNome[0] == '\\' ||
        (pNome.size() >= 2 && pNome[1] == ':' && std::isalpha(static_cast<unsigned char>(pNome[0]))))
        return "caminho absoluto";
    for (const std::string& parte : Componentes(pNome))
        if (parte == "..") return "componente \"..\" no caminho";
    if (pSistema == ZIP_OPSYS_UNIX || pSistema == ZIP_OPSYS_OS_X) {
        const mode_t tipo = static_cast<mode_t>(pAtributos >> 16) & S_IFMT;
        if (tipo == S_IFLNK) return "link simbólico";
        if (tipo != 0 && tipo != S_IFREG && tipo != S_IFDIR) return "arquivo especial";
    }
    return {};
}

// Creates the folders of pRelativo below pBase, one level at a time; a
// component that exists must be a real folder, not a link to one.
void CriaPastas(const std::string& pBase, const std::vector<std::string>& pPartes, size_t pQuantas) {
    std::string caminho = pBase;
    for (size_t i = 0; i < pQuantas; ++i) {
        if (pPartes[i].empty() || pPartes[i] == ".") continue;
        caminho += "/" + pPartes[i];
        if (::mkdir(caminho.c_str(), 0700) != 0 && errno != EEXIST)
            throw EInOutError("Não foi possível criar a pasta " + caminho + ": " + ErroDoSistema());
        struct stat dados {};
        if (::lstat(caminho.c_str(), &dados) != 0 || !S_ISDIR(dados.st_mode))
            throw EInOutError("O caminho " + caminho + " não é uma pasta.");
    }
}

struct TFechaZip {
    void operator()(zip_t* pZip) const { zip_discard(pZip); }
};
struct TFechaArquivoZip {
    void operator()(zip_file_t* pArquivo) const { zip_fclose(pArquivo); }
};

}  // namespace

std::vector<std::string> TExtratorZip::Extrai(const std::string& pArquivo, const std::string& pPasta,
                                              const TCallbackProgressoZip& pProgresso) const {
    int64_t tamanho = 0;
    TDescritorArquivo arquivo = AbreArquivoComum(pArquivo, tamanho);
    struct stat proprio {};
    if (::fstat(arquivo.Descritor(), &proprio) != 0)
        throw EInOutError("Não foi possível abrir o arquivo " + pArquivo + ": " + ErroDoSistema());
    int codigo = 0;
    std::unique_ptr<zip_t, TFechaZip> zip(zip_fdopen(arquivo.Descritor(), ZIP_CHECKCONS, &codigo));
    if (!zip) throw EInOutError("Arquivo zip inválido: " + pArquivo + ": " + TextoErroZip(codigo));
    (void)arquivo.Libera();  // the archive owns the descriptor now

    struct stat pasta {};
    if (::stat(pPasta.c_str(), &pasta) != 0 || !S_ISDIR(pasta.st_mode))
        throw EInOutError("A pasta " + pPasta + " não existe.");

    // Every entry is checked before anything is written.
    std::vector<TEntrada> entradas;
    const zip_int64_t quantidade = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < quantidade; ++i) {
        const auto indice = static_cast<zip_uint64_t>(i);
        zip_stat_t dados;
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        if (zip_stat_index(zip.get(), indice, 0, &dados) != 0 ||
            zip_file_get_external_attributes(zip.get(), indice, 0, &sistema, &atributos) != 0)
            throw EInOutError("Arquivo zip inválido: " + pArquivo + ": " + zip_strerror(zip.get()));
        TEntrada entrada{indice, dados.name ? dados.name : "", false, dados.size};
        if (const std::string motivo = MotivoRecusa(entrada.Nome, sistema, atributos); !motivo.empty())
            throw EEntradaZipRecusada(pArquivo, entrada.Nome, motivo);
        const mode_t tipo = static_cast<mode_t>(atributos >> 16) & S_IFMT;
        entrada.Pasta = entrada.Nome.back() == '/' || entrada.Nome.back() == '\\' ||
                        ((sistema == ZIP_OPSYS_UNIX || sistema == ZIP_OPSYS_OS_X) && tipo == S_IFDIR);
        if (!entrada.Pasta) {
            // The archive may be extracted into its own folder (a restore, a
            // downloaded version): an entry landing on it would replace the
            // archive being read, and a later failure would remove both.
            const std::string destino = pPasta + "/" + entrada.Nome;
            struct stat lugar {};
            if (::stat(destino.c_str(), &lugar) == 0 && lugar.st_dev == proprio.st_dev &&
                lugar.st_ino == proprio.st_ino)
                throw EEntradaZipRecusada(pArquivo, entrada.Nome, "o caminho do próprio arquivo zip");
            // A link where the file would go is not written through, nor
            // silently replaced: someone put it there.
            if (::lstat(destino.c_str(), &lugar) == 0 && S_ISLNK(lugar.st_mode))
                throw EEntradaZipRecusada(pArquivo, entrada.Nome, "link simbólico no destino");
        }
        entradas.push_back(std::move(entrada));
    }

    std::vector<std::string> gravados;       // names, for the caller
    std::vector<std::string> caminhosGravados;  // paths, removed again on failure
    try {
        std::vector<uint8_t> buffer(TamanhoBufferExtracao);
        for (const TEntrada& entrada : entradas) {
            std::vector<std::string> partes = Componentes(entrada.Nome);
            if (entrada.Pasta) {
                CriaPastas(pPasta, partes, partes.size());
                continue;
            }
            CriaPastas(pPasta, partes, partes.size() - 1);
            const std::string destino = pPasta + "/" + entrada.Nome;
            TSaidaEtapa saida(destino);

            int percentual = -1;
            const auto informa = [&](int pPercentual) {
                percentual = pPercentual;
                bool abortar = false;
                if (pProgresso) pProgresso(entrada.Nome, static_cast<uint8_t>(pPercentual), abortar);
                if (abortar) throw EOperacaoCancelada("Descompactação cancelada: " + pArquivo);
            };
            informa(0);
            std::unique_ptr<zip_file_t, TFechaArquivoZip> conteudo(zip_fopen_index(zip.get(), entrada.Indice, 0));
            if (!conteudo)
                throw EInOutError("Não foi possível ler a entrada \"" + entrada.Nome + "\" de " + pArquivo + ": " +
                                  zip_strerror(zip.get()));
            const auto outroTamanho = [&] {
                return EInOutError("Erro ao ler a entrada \"" + entrada.Nome + "\" de " + pArquivo +
                                   ": tamanho diferente do registrado.");
            };
            zip_uint64_t lidos = 0;
            for (;;) {
                // libzip checks the entry's CRC and size when it reaches the
                // end, which an entry that inflates past its recorded size (a
                // damaged or forged archive) may reach only after filling the
                // disk: at most one byte past that size is asked for.
                const size_t pedidos =
                    static_cast<size_t>(std::min<zip_uint64_t>(buffer.size(), entrada.Tamanho - lidos + 1));
                const zip_int64_t n = zip_fread(conteudo.get(), buffer.data(), pedidos);
                if (n < 0)
                    throw EInOutError("Erro ao ler a entrada \"" + entrada.Nome + "\" de " + pArquivo + ": " +
                                      zip_file_strerror(conteudo.get()));
                if (n == 0) break;
                if (static_cast<zip_uint64_t>(n) > entrada.Tamanho - lidos) throw outroTamanho();
                saida.Grava(buffer.data(), static_cast<size_t>(n));
                lidos += static_cast<zip_uint64_t>(n);
                const int agora = entrada.Tamanho == 0 ? 100 : static_cast<int>(lidos * 100 / entrada.Tamanho);
                if (agora > percentual && agora < 100) informa(agora);
            }
            if (lidos != entrada.Tamanho) throw outroTamanho();
            informa(100);
            saida.Publica();
            caminhosGravados.push_back(destino);
            gravados.push_back(entrada.Nome);
        }
    } catch (...) {
        for (const std::string& caminho : caminhosGravados) ::unlink(caminho.c_str());
        throw;
    }
    return gravados;
}

}  // namespace tv
