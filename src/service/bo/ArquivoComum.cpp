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
    struct stat origem {}, destino {};
    if (::fstat(pOrigem.Descritor(), &origem) == 0 && ::stat(pDestino.c_str(), &destino) == 0 &&
        origem.st_dev == destino.st_dev && origem.st_ino == destino.st_ino)
        throw EInOutError("O arquivo de destino é o próprio arquivo de origem: " + pDestino);
    return pDestino;
}

}  // namespace

TDescritorArquivo AbreArquivoComum(const std::string& pCaminho, int64_t& pTamanho) {
    TArquivoRegular arquivo = AbreArquivoRegular(pCaminho, O_RDONLY);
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
    if (const int erro = vSaida.Publica(true))
        throw EInOutError("Erro ao gravar o arquivo " + vSaida.Destino() + ": " + DescricaoErro(erro));
}

TArquivosEtapa::TArquivosEtapa(const std::string& pOrigem, const std::string& pDestino)
    : Origem(AbreArquivoComum(pOrigem, Tamanho)), Saida(DestinoDistinto(Origem, pDestino)) {}

}  // namespace tv
