#include "service/bo/ArquivoComum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Excecao.h"

namespace tv {

TDescritorArquivo AbreArquivoComum(const std::string& pCaminho, int64_t& pTamanho) {
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    TDescritorArquivo arquivo = TDescritorArquivo::Abre(pCaminho, O_RDONLY | O_NONBLOCK);
    if (!arquivo.Aberto())
        throw EInOutError("Não foi possível abrir o arquivo " + pCaminho + ": " + ErroDoSistema());
    struct stat dados {};
    if (::fstat(arquivo.Descritor(), &dados) != 0)
        throw EInOutError("Não foi possível abrir o arquivo " + pCaminho + ": " + ErroDoSistema());
    if (!S_ISREG(dados.st_mode)) throw EInOutError("O arquivo " + pCaminho + " não é um arquivo comum.");
    const int modo = ::fcntl(arquivo.Descritor(), F_GETFL);
    if (modo < 0 || ::fcntl(arquivo.Descritor(), F_SETFL, modo & ~O_NONBLOCK) != 0)
        throw EInOutError("Não foi possível abrir o arquivo " + pCaminho + ": " + ErroDoSistema());
    pTamanho = static_cast<int64_t>(dados.st_size);
    return arquivo;
}

void ExigeDestinoDistinto(int pOrigem, const std::string& pDestino) {
    struct stat origem {}, destino {};
    if (::fstat(pOrigem, &origem) == 0 && ::stat(pDestino.c_str(), &destino) == 0 &&
        origem.st_dev == destino.st_dev && origem.st_ino == destino.st_ino)
        throw EInOutError("O arquivo de destino é o próprio arquivo de origem: " + pDestino);
}

void RemoveDestinoAnterior(const std::string& pDestino) {
    if (::unlink(pDestino.c_str()) != 0 && errno != ENOENT)
        throw EInOutError("Não foi possível substituir o arquivo " + pDestino + ": " + ErroDoSistema());
}

}  // namespace tv
