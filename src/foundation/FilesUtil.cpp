#include "foundation/FilesUtil.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/LogArquivo.h"
#include "platform/DateTime.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// 128 KiB: stays in the CPU cache between the read and the write, which
// copies twice as fast as a block of 1 MiB.
constexpr size_t TamanhoBloco = 128 * 1024;

bool MesmoArquivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Every file these helpers open must be a regular one (AbreArquivoRegular):
// a FIFO at a source's or a target's name would hold the open for ever.
TDescritorArquivo AbreComum(const std::string& pCaminho, int pModo, mode_t pPermissoes = 0666) {
    return std::move(AbreArquivoRegular(pCaminho, pModo, pPermissoes).Arquivo);
}

// A part or the join's target, written into a folder that others may write:
// created anew (SubstituiPorArquivoNovo, mode 0600), so that nothing planted
// at the name, before or while the older file goes, redirects the write. An
// older file held locked by someone else stays as it is and fails the
// write; so does anything at the name that is not a regular file. The new
// file is held with an exclusive lock while it is written.
TDescritorArquivo AbreDestinoNovo(const std::string& pCaminho) {
    {
        TArquivoRegular anterior = AbreArquivoRegular(pCaminho, O_RDONLY | O_NOFOLLOW);
        if (anterior.Aberto() && ::flock(anterior.Arquivo.Descritor(), LOCK_EX | LOCK_NB) != 0)
            return TDescritorArquivo();
    }
    TArquivoRegular novo = SubstituiPorArquivoNovo(pCaminho, O_RDWR, 0600);
    if (!novo.Aberto() || ::flock(novo.Arquivo.Descritor(), LOCK_EX | LOCK_NB) != 0) return TDescritorArquivo();
    return std::move(novo.Arquivo);
}

// Copies pTamanho bytes (all that is left when negative) from pOrigem to
// pDestino; false on a read or write error or when the source ends early.
bool Copia(TDescritorArquivo& pOrigem, TDescritorArquivo& pDestino, int64_t pTamanho, std::vector<char>& pBloco) {
    int64_t restante = pTamanho;
    while (pTamanho < 0 || restante > 0) {
        const size_t pedir = pTamanho < 0 ? pBloco.size() : static_cast<size_t>(std::min<int64_t>(restante, static_cast<int64_t>(pBloco.size())));
        const ssize_t lidos = pOrigem.Le(pBloco.data(), pedir);
        if (lidos < 0) return false;
        if (lidos == 0) return pTamanho < 0;
        if (!pDestino.EscreveTudo(pBloco.data(), static_cast<size_t>(lidos))) return false;
        restante -= lidos;
    }
    return true;
}

}  // namespace

std::string NomeParteUpload(const std::string& pArquivo, int64_t pNumero) {
    std::string numero = std::to_string(pNumero);
    if (numero.size() < 3) numero.insert(0, 3 - numero.size(), '0');
    return std::filesystem::path(pArquivo).replace_extension("." + numero).string();
}

TFilesUtil& TFilesUtil::get() {
    static TFilesUtil* instancia = new TFilesUtil;
    return *instancia;
}

// The source of a split, open with a shared lock, and the number of its parts.
struct TFilesUtil::TOrigemPartes {
    TDescritorArquivo Descritor;
    struct stat Dados {};
    int64_t Partes = 0;
};

bool TFilesUtil::AbreOrigemPartes(const std::string& FileName, int64_t SizeofFiles, TOrigemPartes& pOrigem) const {
    // A link at the source's name is not followed: the parts are of the
    // file at that name, never of one elsewhere.
    TArquivoRegular origem = AbreArquivoRegular(FileName, O_RDONLY | O_NOFOLLOW);
    return ContaOrigemPartes(std::move(origem.Arquivo), FileName, SizeofFiles, pOrigem);
}

bool TFilesUtil::ContaOrigemPartes(TDescritorArquivo pDescritor, const std::string& FileName, int64_t SizeofFiles,
                                   TOrigemPartes& pOrigem) const {
    pOrigem.Descritor = std::move(pDescritor);
    if (!pOrigem.Descritor.Aberto() || ::fstat(pOrigem.Descritor.Descritor(), &pOrigem.Dados) != 0 ||
        !S_ISREG(pOrigem.Dados.st_mode) || ::flock(pOrigem.Descritor.Descritor(), LOCK_SH | LOCK_NB) != 0)
        return false;
    const int64_t tamanho = pOrigem.Dados.st_size;
    LogArquivo().Debug(this, "Tamanho arquivo para Split: " + std::to_string(tamanho));
    if (SizeofFiles < 1 || tamanho == 0) return false;
    pOrigem.Partes = tamanho / SizeofFiles + (tamanho % SizeofFiles != 0 ? 1 : 0);
    if (pOrigem.Partes > MaximoPartesUpload) return false;
    // A source named like one of its own parts would be overwritten.
    for (int64_t n = 1; n <= pOrigem.Partes; ++n) {
        struct stat parte {};
        if (::stat(NomeParteUpload(FileName, n).c_str(), &parte) == 0 && MesmoArquivo(parte, pOrigem.Dados))
            return false;
    }
    return true;
}

TDescritorArquivo TFilesUtil::CopiaParte(TOrigemPartes& pOrigem, const std::string& FileName, int64_t pNumero,
                                         int64_t SizeofFiles, std::vector<char>& pBloco) const {
    const int64_t inicio = (pNumero - 1) * SizeofFiles;
    TDescritorArquivo parte = AbreDestinoNovo(NomeParteUpload(FileName, pNumero));
    if (!parte.Aberto()) return parte;
    const int64_t tamanhoParte = std::min(SizeofFiles, static_cast<int64_t>(pOrigem.Dados.st_size) - inicio);
    if (::lseek(pOrigem.Descritor.Descritor(), inicio, SEEK_SET) != inicio ||
        !Copia(pOrigem.Descritor, parte, tamanhoParte, pBloco))
        return TDescritorArquivo();
    return parte;
}

int64_t TFilesUtil::SplitFile(const std::string& FileName, int64_t SizeofFiles) const {
    TOrigemPartes origem;
    if (!AbreOrigemPartes(FileName, SizeofFiles, origem)) return 0;
    std::vector<char> bloco(TamanhoBloco);
    for (int64_t n = 1; n <= origem.Partes; ++n) {
        TDescritorArquivo parte = CopiaParte(origem, FileName, n, SizeofFiles, bloco);
        if (!parte.Aberto() || !parte.Fecha()) return 0;
    }
    return origem.Partes;
}

int64_t TFilesUtil::ContaPartes(const std::string& FileName, int64_t SizeofFiles) const {
    TOrigemPartes origem;
    return AbreOrigemPartes(FileName, SizeofFiles, origem) ? origem.Partes : 0;
}

bool TFilesUtil::EscreveParteUpload(const std::string& FileName, int64_t pNumero, int64_t SizeofFiles) const {
    TOrigemPartes origem;
    if (!AbreOrigemPartes(FileName, SizeofFiles, origem)) return false;
    TDescritorArquivo parte = EscreveParte(origem, FileName, pNumero, SizeofFiles);
    return parte.Aberto() && parte.Fecha();
}

TDescritorArquivo TFilesUtil::EscreveParteUpload(const TDescritorArquivo& pOrigem, const std::string& FileName,
                                                 int64_t pNumero, int64_t SizeofFiles) const {
    TOrigemPartes origem;
    if (!ContaOrigemPartes(TDescritorArquivo(::fcntl(pOrigem.Descritor(), F_DUPFD_CLOEXEC, 0)), FileName,
                           SizeofFiles, origem))
        return TDescritorArquivo();
    TDescritorArquivo parte = EscreveParte(origem, FileName, pNumero, SizeofFiles);
    if (parte.Aberto() && ::lseek(parte.Descritor(), 0, SEEK_SET) != 0) return TDescritorArquivo();
    return parte;
}

TDescritorArquivo TFilesUtil::EscreveParte(TOrigemPartes& pOrigem, const std::string& FileName, int64_t pNumero,
                                           int64_t SizeofFiles) const {
    if (pNumero < 1 || pNumero > pOrigem.Partes) return TDescritorArquivo();
    std::vector<char> bloco(TamanhoBloco);
    TDescritorArquivo parte = CopiaParte(pOrigem, FileName, pNumero, SizeofFiles, bloco);
    if (parte.Aberto()) return parte;
    // A part cut short must not pass for the part. A regular file goes, never
    // a link or whatever else someone left at the name.
    struct stat dados {};
    const std::string nome = NomeParteUpload(FileName, pNumero);
    if (::lstat(nome.c_str(), &dados) == 0 && S_ISREG(dados.st_mode)) ::unlink(nome.c_str());
    return parte;
}

bool TFilesUtil::CombineFiles(const std::string& FileName, const std::string& CombinedFileName) const {
    std::vector<std::string> partes;
    for (int64_t n = 1; n <= MaximoPartesUpload; ++n) {
        const std::string nome = n == 1 ? FileName : NomeParteUpload(FileName, n);
        if (::access(nome.c_str(), F_OK) != 0) break;
        partes.push_back(nome);
    }
    struct stat destino {};
    if (::stat(CombinedFileName.c_str(), &destino) == 0) {
        for (const auto& nome : partes) {
            struct stat parte {};
            if (::stat(nome.c_str(), &parte) == 0 && MesmoArquivo(parte, destino)) return false;
        }
    }

    TDescritorArquivo combinado = AbreDestinoNovo(CombinedFileName);
    if (!combinado.Aberto()) return false;
    std::vector<char> bloco(TamanhoBloco);
    for (const auto& nome : partes) {
        // A link at a part's name is not followed into another file.
        TDescritorArquivo parte = AbreComum(nome, O_RDONLY | O_NOFOLLOW);
        if (!parte.Aberto() || !Copia(parte, combinado, -1, bloco)) return false;
    }
    return combinado.Fecha() && !partes.empty();
}

std::string TFilesUtil::GetFileDate(const std::string& Arquivo) const {
    TArquivoRegular aberto = AbreArquivoRegular(Arquivo, O_RDONLY);
    if (!aberto.Aberto())
        throw EInOutError("Não foi possível abrir o arquivo " + Arquivo + ": " + aberto.Motivo());
    TDescritorArquivo& arquivo = aberto.Arquivo;
    if (::flock(arquivo.Descritor(), LOCK_EX | LOCK_NB) != 0)
        throw EInOutError("O arquivo " + Arquivo + " está em uso por outro processo.");
    struct stat dados {};
    if (::fstat(arquivo.Descritor(), &dados) != 0)
        throw EInOutError("Não foi possível ler a data do arquivo " + Arquivo + ": " + ErroDoSistema());
    return FormatDateTime("dd/mm/yyyy", DeTimeT(dados.st_mtime));
}

std::string TFilesUtil::CalculaMD5(const std::string& Arquivo) const {
    TArquivoRegular aberto = AbreArquivoRegular(Arquivo, O_RDONLY);
    if (aberto.NaoComum() || aberto.Erro == ENOENT || aberto.Erro == ENOTDIR) return "";
    if (!aberto.Aberto())
        throw EInOutError("Não foi possível abrir o arquivo " + Arquivo + ": " + aberto.Motivo());
    return CalculaMD5(aberto.Arquivo, Arquivo);
}

std::string TFilesUtil::CalculaMD5(const TDescritorArquivo& pArquivo, const std::string& pNome) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!contexto || EVP_DigestInit_ex(contexto.get(), EVP_md5(), nullptr) != 1)
        throw Exception("Não foi possível iniciar o cálculo do MD5.");
    std::vector<char> bloco(TamanhoBloco);
    for (off_t posicao = 0;;) {
        ssize_t lidos;
        do {
            lidos = ::pread(pArquivo.Descritor(), bloco.data(), bloco.size(), posicao);
        } while (lidos < 0 && errno == EINTR);
        if (lidos < 0) throw EInOutError("Erro ao ler o arquivo " + pNome + ": " + ErroDoSistema());
        if (lidos == 0) break;
        posicao += lidos;
        EVP_DigestUpdate(contexto.get(), bloco.data(), static_cast<size_t>(lidos));
    }
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_DigestFinal_ex(contexto.get(), resumo, &tamanho);
    return MaiusculasAscii(Hexadecimal(resumo, tamanho));
}

}  // namespace tv
