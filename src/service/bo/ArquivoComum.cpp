/*
 * Opens the input and output of a file step and carries finished files to the next one.
 * TArquivosEtapa opens the input, compares the target with it, and only then lets TSaidaEtapa
 * remove the old target and create the temporary file. The step writes through Saida and ends with
 * Publica or PublicaRetido; the latter yields a TArquivoRetido that a later TArquivosEtapa can
 * read from.
 */
#include "service/bo/ArquivoComum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Excecao.h"

namespace tv {

namespace {

// The target after it was checked against the input: the output is made only
// then.
const std::string& DestinoDistinto(const TDescritorArquivo& pOrigem, const std::string& pDestino) {
    // Device and inode are compared, not paths, and stat follows links, so another spelling, a
    // hard link or a symbolic link to the input is refused too. A target that does not exist yet
    // passes.
    struct stat origem {}, destino {};
    if (::fstat(pOrigem.Descritor(), &origem) == 0 && ::stat(pDestino.c_str(), &destino) == 0 &&
        origem.st_dev == destino.st_dev && origem.st_ino == destino.st_ino)
        throw EInOutError("O arquivo de destino é o próprio arquivo de origem: " + pDestino);
    return pDestino;
}

}  // namespace

bool TArquivoRetido::NomeConfere() const {
    // lstat describes a link itself rather than what it points to, so a link at the name fails
    // S_ISREG even when it leads to this file.
    struct stat nome {};
    return Aberto() && ::lstat(Caminho.c_str(), &nome) == 0 && S_ISREG(nome.st_mode) &&
           nome.st_dev == Dados.st_dev && nome.st_ino == Dados.st_ino;
}

TDescritorArquivo& TArquivoRetido::Rebobinado(int64_t& pTamanho) {
    // The size is read afresh from the descriptor; Dados keeps the state from when the file was
    // retained.
    struct stat agora {};
    if (::lseek(Arquivo.Descritor(), 0, SEEK_SET) != 0 || ::fstat(Arquivo.Descritor(), &agora) != 0)
        throw EInOutError("Não foi possível ler o arquivo " + Caminho + ": " + ErroDoSistema());
    pTamanho = static_cast<int64_t>(agora.st_size);
    return Arquivo;
}

TArquivoRetido RetemArquivoTrabalho(const std::string& pCaminho, const std::vector<uid_t>& pDonos) {
    TArquivoRegular aberto = AbreArquivoTrabalho(pCaminho, O_RDONLY, pDonos);
    if (!aberto.Aberto()) throw EInOutError("O arquivo " + pCaminho + " não pode ser usado: " + aberto.Motivo());
    TArquivoRetido retido;
    retido.Caminho = pCaminho;
    retido.Arquivo = std::move(aberto.Arquivo);
    retido.Dados = aberto.Dados;
    return retido;
}

EInOutError Substituido(const std::string& pCaminho) {
    return EInOutError("O arquivo " + pCaminho + " foi substituído na pasta de trabalho depois de gravado.");
}

TDescritorArquivo AbreArquivoComum(const std::string& pCaminho, int64_t& pTamanho) {
    TArquivoRegular arquivo = AbreArquivoRegular(pCaminho, O_RDONLY);
    // Tested before Aberto() so that a FIFO or folder gets its own message instead of the general
    // failure to open.
    if (arquivo.NaoComum()) throw EInOutError("O arquivo " + pCaminho + " não é um arquivo comum.");
    if (!arquivo.Aberto())
        throw EInOutError("Não foi possível abrir o arquivo " + pCaminho + ": " + arquivo.Motivo());
    pTamanho = static_cast<int64_t>(arquivo.Dados.st_size);
    return std::move(arquivo.Arquivo);
}

EInOutError MudouDeTamanho(const std::string& pCaminho) {
    return EInOutError("O arquivo " + pCaminho + " mudou de tamanho durante a leitura.");
}

void RemoveDestinoAnterior(const std::string& pDestino) {
    if (::unlink(pDestino.c_str()) != 0 && errno != ENOENT)
        throw EInOutError("Não foi possível substituir o arquivo " + pDestino + ": " + ErroDoSistema());
}

// The comma expression removes the old file before vSaida is constructed, then yields the path as
// its argument.
TSaidaEtapa::TSaidaEtapa(const std::string& pDestino)
    : vSaida((RemoveDestinoAnterior(pDestino), pDestino), 0600) {
    if (vSaida.Erro() != 0)
        throw EInOutError("Erro ao criar o arquivo " + pDestino + ": " + DescricaoErro(vSaida.Erro()));
}

void TSaidaEtapa::Grava(const void* pDados, size_t pTamanho) {
    if (!vSaida.Arquivo().EscreveTudo(pDados, pTamanho))
        throw EInOutError("Erro ao gravar o arquivo " + vSaida.Destino() + ": " + ErroDoSistema());
}

void TSaidaEtapa::Publica() {
    // Publica returns an error number, 0 for success, which DescricaoErro turns into text.
    if (const int erro = vSaida.Publica(true))
        throw EInOutError("Erro ao gravar o arquivo " + vSaida.Destino() + ": " + DescricaoErro(erro));
}

TArquivoRetido TSaidaEtapa::PublicaRetido() {
    if (const int erro = vSaida.PublicaAberto(true))
        throw EInOutError("Erro ao gravar o arquivo " + vSaida.Destino() + ": " + DescricaoErro(erro));
    TArquivoRetido retido;
    retido.Caminho = vSaida.Destino();
    // The descriptor leaves vSaida here, so nothing more can be written through this object.
    retido.Arquivo = std::move(vSaida.Arquivo());
    // Taken from the open descriptor, not the name: NomeConfere later compares the name with this
    // device and inode.
    if (::fstat(retido.Arquivo.Descritor(), &retido.Dados) != 0)
        throw EInOutError("Erro ao gravar o arquivo " + retido.Caminho + ": " + ErroDoSistema());
    return retido;
}

// Members are initialised in declaration order: Tamanho must precede Origem, or its default 0
// would overwrite the size just stored, and Origem must precede Saida, whose target check uses it.
TArquivosEtapa::TArquivosEtapa(const std::string& pOrigem, const std::string& pDestino)
    : Origem(AbreArquivoComum(pOrigem, Tamanho)), Saida(DestinoDistinto(Origem, pDestino)) {}

// The duplicate lets Origem close its own descriptor while pOrigem stays open. Both share one file
// offset, so reading Origem also moves pOrigem, and the next reader has to go through Rebobinado
// again.
TArquivosEtapa::TArquivosEtapa(TArquivoRetido& pOrigem, const std::string& pDestino)
    : Origem(::fcntl(pOrigem.Rebobinado(Tamanho).Descritor(), F_DUPFD_CLOEXEC, 0)),
      Saida(DestinoDistinto(Origem, pDestino)) {
    if (!Origem.Aberto()) throw EInOutError("Não foi possível ler o arquivo " + pOrigem.Caminho + ": " + ErroDoSistema());
}

}  // namespace tv
