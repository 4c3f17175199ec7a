#include "platform/RegistroArquivo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/GravacaoAtomica.h"

namespace tv {

namespace {

std::string PastaDe(const std::string& pCaminho) {
    const auto pasta = std::filesystem::path(pCaminho).parent_path();
    return pasta.empty() ? std::string(".") : pasta.string();
}

// Creates the missing folders of pPasta, each readable by its owner alone.
void CriaPasta(const std::string& pPasta, const std::string& pArquivo) {
    std::vector<std::filesystem::path> ausentes;
    for (std::filesystem::path p = pPasta; !p.empty(); p = p.parent_path()) {
        struct stat info;
        if (::stat(p.c_str(), &info) == 0) break;
        ausentes.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = ausentes.rbegin(); it != ausentes.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw EInOutError("Não foi possível criar a pasta do arquivo de registro \"" + pArquivo +
                              "\": " + ErroDoSistema());
    }
}

}  // namespace

std::string TRegistroArquivo::CaminhoConfigurado() {
    const char* caminho = std::getenv(VariavelCaminho);
    return caminho && *caminho ? std::string(caminho) : std::string(CaminhoPadrao);
}

TRegistroArquivo::TRegistroArquivo(std::string pCaminho) : vCaminho(std::move(pCaminho)) {}

TConteudoRegistro TRegistroArquivo::Le() const {
    const auto falha = [&](const std::string& pMotivo) {
        return EInOutError("Não foi possível ler o arquivo de registro \"" + vCaminho + "\": " + pMotivo);
    };
    // A FIFO at the path would otherwise hold the open (and every operation
    // that reads the settings) until a writer came.
    TArquivoRegular arquivo = AbreArquivoRegular(vCaminho, O_RDONLY);
    if (!arquivo.Aberto()) {
        if (arquivo.Erro == ENOENT) return {};
        throw falha(arquivo.Motivo());
    }
    std::string texto;
    if (!arquivo.Arquivo.LeTudo(texto)) throw falha(ErroDoSistema());
    return TConteudoRegistro::DeTexto(texto, vCaminho);
}

bool TRegistroArquivo::Altera(const std::function<bool(TConteudoRegistro&)>& pAltera) {
    // A link at the path is the operator's: the file it names is the store
    // that is rewritten, and the lock goes beside that file, so writers
    // through the link and through the file's own name share it.
    std::string destino;
    if (const int erro = DestinoDeGravacao(vCaminho, destino))
        throw EInOutError("Não foi possível gravar o arquivo de registro \"" + vCaminho + "\": " + DescricaoErro(erro));
    CriaPasta(PastaDe(destino), vCaminho);
    const std::string nomeTrava = destino + ".lock";
    TDescritorArquivo trava = TDescritorArquivo::Abre(nomeTrava, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (trava.Descritor() < 0)
        throw EInOutError("Não foi possível abrir a trava do arquivo de registro \"" + nomeTrava + "\": " +
                          ErroDoSistema());
    while (::flock(trava.Descritor(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throw EInOutError("Não foi possível travar o arquivo de registro \"" + vCaminho + "\": " + ErroDoSistema());
    }
    TConteudoRegistro conteudo = Le();
    const bool alterado = pAltera(conteudo);
    if (alterado) Grava(destino, conteudo.ParaTexto());
    return alterado;  // closing the lock file releases the lock
}

int TRegistroArquivo::MesclaAusentes(const TConteudoRegistro& pPadroes) {
    int adicionados = 0;
    Altera([&](TConteudoRegistro& pConteudo) {
        const std::string antes = pConteudo.ParaTexto();
        adicionados = pConteudo.MesclaAusentes(pPadroes);
        return pConteudo.ParaTexto() != antes;
    });
    return adicionados;
}

void TRegistroArquivo::Grava(const std::string& pDestino, const std::string& pTexto) const {
    if (const int erro = GravaArquivoAtomicamente(pDestino, pTexto, 0600))
        throw EInOutError("Não foi possível gravar o arquivo de registro \"" + vCaminho + "\": " + DescricaoErro(erro));
}

}  // namespace tv
