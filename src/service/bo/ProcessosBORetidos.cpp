// The work files one step of a run hands to the next, held open: the
// backup gbak wrote (for the test restore and the zip) and the zip (for the
// encryption).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/Definicoes.h"
#include "platform/Excecao.h"
#include "service/bo/PastaTrabalho.h"
#include "service/bo/ProcessosBO.h"

namespace tv {

std::vector<uid_t> TProcessosBO::DonosTrabalho(bool pDoServidor) const {
    std::vector<uid_t> donos = {::geteuid()};
    if (pDoServidor)
        if (const auto servidor = UidDoUsuario(TDefinicoes::Le().Texto(definicao::UsuarioServidorFirebird)))
            donos.push_back(*servidor);
    return donos;
}

void TProcessosBO::RetemBackup(const std::string& pFbk, bool pPeloServidor, TDescritorArquivo pGravado) {
    vBackupRetido = TArquivoRetido();
    TArquivoRetido retido;
    if (pGravado.Aberto()) {
        // The file gbak wrote through the descriptor it was handed: taken
        // as it is, while its name still names it (members of the server's
        // group may rename an entry over it; a backup that lost its name
        // fails the attempt, as one swapped later fails the next step).
        retido.Caminho = pFbk;
        retido.Arquivo = std::move(pGravado);
        if (::fstat(retido.Arquivo.Descritor(), &retido.Dados) != 0)
            throw Exception("Não foi possível ler o arquivo de backup (.FBK) " + pFbk + ": " + ErroDoSistema());
        if (!retido.NomeConfere()) throw Substituido(pFbk);
        const std::string recusa = MotivoArquivoTrabalho(retido.Dados, DonosTrabalho(false));
        if (!recusa.empty())
            throw Exception("O arquivo de backup (.FBK) foi recusado. O arquivo " + pFbk + " não pode ser usado: " +
                            recusa);
    } else {
        struct stat nome {};
        if (::lstat(pFbk.c_str(), &nome) != 0) throw Exception("O arquivo de backup (.FBK) não foi gerado.");
        try {
            // Written by name (by the server through its service manager):
            // the server's user owns it, or this process's for a file of
            // its own.
            retido = RetemArquivoTrabalho(pFbk, pPeloServidor ? DonosTrabalho(true) : DonosTrabalho(false));
        } catch (const EInOutError& E) {
            throw Exception(std::string("O arquivo de backup (.FBK) foi recusado. ") + E.what());
        }
    }
    if (retido.Dados.st_size <= 0) throw Exception("Tamanho do arquivo de backup (.FBK) inválido.");
    // A backup this process wrote is read by the server in the test restore.
    if (retido.Dados.st_uid == ::geteuid()) ::fchmod(retido.Arquivo.Descritor(), S_IRUSR | S_IWUSR | S_IRGRP);
    vBackupRetido = std::move(retido);
}

void TProcessosBO::ConfereBackupRetido(const std::string& pArquivo) const {
    if (vBackupRetido.De(pArquivo) && !vBackupRetido.NomeConfere()) throw Substituido(pArquivo);
}

TArquivoRetido* TProcessosBO::EntradaRetida(TArquivoRetido& pRetido, const std::string& pCaminho, bool pDoServidor) {
    if (pRetido.De(pCaminho)) {
        if (!pRetido.NomeConfere()) throw Substituido(pCaminho);
        return &pRetido;
    }
    pRetido = TArquivoRetido();
    struct stat nome {};
    if (::lstat(pCaminho.c_str(), &nome) != 0) return nullptr;
    pRetido = RetemArquivoTrabalho(pCaminho, DonosTrabalho(pDoServidor));
    return &pRetido;
}

}  // namespace tv
