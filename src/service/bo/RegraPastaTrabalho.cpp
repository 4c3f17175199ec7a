#include "service/bo/RegraPastaTrabalho.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>

#include "service/bo/MotivosPastaTrabalho.h"

namespace tv {

namespace {

// As many links as the system itself follows in one path.
constexpr int LinksNoCaminho = 40;

void AcrescentaNomes(std::deque<std::string>& pNomes, const std::string& pCaminho, bool pNoInicio) {
    std::deque<std::string> nomes;
    size_t inicio = 0;
    while (inicio <= pCaminho.size()) {
        const size_t fim = std::min(pCaminho.find('/', inicio), pCaminho.size());
        const std::string nome = pCaminho.substr(inicio, fim - inicio);
        if (!nome.empty() && nome != ".") nomes.push_back(nome);
        inicio = fim + 1;
    }
    if (pNoInicio)
        pNomes.insert(pNomes.begin(), nomes.begin(), nomes.end());
    else
        pNomes.insert(pNomes.end(), nomes.begin(), nomes.end());
}

TPastaJulgada ParadaNoCaminho(int pErro) {
    TPastaJulgada julgada;
    julgada.Erro = pErro;
    return julgada;
}

TPastaJulgada RecusaDoCaminho(TMotivoPasta pMotivo) {
    TPastaJulgada julgada;
    julgada.Recusa = std::move(pMotivo);
    return julgada;
}

// The state and ACLs of the folder pNivel holds open.
bool LeNivel(TNivelCaminho& pNivel) {
    return ::fstat(pNivel.Pasta.Descritor(), &pNivel.Dados) == 0 && LeAclDescritor(pNivel.Pasta.Descritor(), pNivel.Acl);
}

bool ServidorTemDireitos(const TNivelCaminho& pNivel, const TContasPastaTrabalho& pContas, unsigned pDireitos) {
    return pContas.UsuarioServidor &&
           ContaAlcanca(pNivel.Dados, pNivel.Acl.Acesso, *pContas.UsuarioServidor, pContas.GruposServidor, pDireitos);
}

// Why a folder still to be made, whose first missing level is pNome in
// pPai and whose path, links resolved, is pReal, is refused: where it would
// be made, who could rename it there, what it would inherit.
TMotivoPasta MotivoPastaNova(const TNivelCaminho& pPai, const std::string& pNome, const std::string& pReal,
                             bool pPorLink, const TContasPastaTrabalho& pContas, const std::string& pPastaInstalacao) {
    const std::string arvore = ArvoreConfiada(CaminhoAbaixo(pPai.Caminho, pNome), pPastaInstalacao);
    if (!arvore.empty())
        return {"não existe, e o serviço não cria pastas em " + arvore +
                    ", onde outras contas ou o sistema confiam no que encontram" +
                    (pPorLink ? " (o caminho dela leva a " + pReal + ")" : ""),
                "Crie-a você mesmo, ou escolha outra pasta de trabalho"};
    // A folder this process makes is its own, given to the server's group:
    // the rule then asks who could rename it where it is made, and what it
    // inherits there.
    TMotivoPasta motivo = MotivoPastaAcima(pPai, pNome, pContas.Servico, pContas);
    return motivo.Vazio() ? MotivoAclHerdada(pPai, pContas) : motivo;
}

}  // namespace

TPastaJulgada JulgaPastaTrabalho(const std::string& pPasta, const TContasPastaTrabalho& pContas,
                                 const std::string& pPastaInstalacao) {
    std::deque<std::string> resto;
    if (!pPasta.starts_with("/")) {
        char atual[PATH_MAX];
        if (!::getcwd(atual, sizeof atual)) return ParadaNoCaminho(errno);
        AcrescentaNomes(resto, atual, false);
    }
    AcrescentaNomes(resto, pPasta, false);

    std::vector<TNivelCaminho> niveis;
    TNivelCaminho raiz;
    raiz.Pasta = TDescritorArquivo::Abre("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    raiz.Caminho = "/";
    if (!raiz.Pasta.Aberto() || !LeNivel(raiz)) return ParadaNoCaminho(errno);
    niveis.push_back(std::move(raiz));

    int links = 0;
    std::string servidorNaoEntra;
    std::vector<std::string> faltantes;
    while (!resto.empty()) {
        const std::string nome = resto.front();
        resto.pop_front();
        const TNivelCaminho& pai = niveis.back();
        // The server looks every name of the path up in the folder holding it.
        if (servidorNaoEntra.empty() && !ServidorTemDireitos(pai, pContas, AclExecuta)) servidorNaoEntra = pai.Caminho;
        if (nome == "..") {
            if (niveis.size() > 1) niveis.pop_back();
            continue;
        }
        struct stat entrada {};
        if (::fstatat(pai.Pasta.Descritor(), nome.c_str(), &entrada, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return ParadaNoCaminho(errno);
            faltantes.push_back(nome);
            for (const std::string& seguinte : resto) {
                // Below a missing folder ".." names nothing the walk can judge.
                if (seguinte == "..") return ParadaNoCaminho(ENOENT);
                faltantes.push_back(seguinte);
            }
            break;
        }
        // The name lies in pai: nobody else may rename it there.
        TMotivoPasta motivo = MotivoPastaAcima(pai, nome, entrada.st_uid, pContas);
        if (!motivo.Vazio()) return RecusaDoCaminho(std::move(motivo));
        if (S_ISLNK(entrada.st_mode)) {
            if (++links > LinksNoCaminho) return ParadaNoCaminho(ELOOP);
            std::string alvo(PATH_MAX, '\0');
            const ssize_t tamanho = ::readlinkat(pai.Pasta.Descritor(), nome.c_str(), alvo.data(), alvo.size());
            if (tamanho <= 0 || static_cast<size_t>(tamanho) >= alvo.size())
                return ParadaNoCaminho(tamanho < 0 ? errno : ENOENT);
            alvo.resize(static_cast<size_t>(tamanho));
            if (alvo.starts_with("/")) niveis.resize(1);
            AcrescentaNomes(resto, alvo, true);
            continue;
        }
        if (!S_ISDIR(entrada.st_mode)) return ParadaNoCaminho(ENOTDIR);
        TNivelCaminho nivel;
        nivel.Pasta = TDescritorArquivo(
            ::openat(pai.Pasta.Descritor(), nome.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!nivel.Pasta.Aberto() || !LeNivel(nivel)) return ParadaNoCaminho(errno);
        // Replaced since it was judged (only an account the rule trusts can).
        if (nivel.Dados.st_dev != entrada.st_dev || nivel.Dados.st_ino != entrada.st_ino)
            return ParadaNoCaminho(EAGAIN);
        nivel.Caminho = CaminhoAbaixo(pai.Caminho, nome);
        niveis.push_back(std::move(nivel));
    }

    TNivelCaminho& existente = niveis.back();
    // The folder's path with every link resolved.
    std::string real = existente.Caminho;
    for (const std::string& nome : faltantes) real = CaminhoAbaixo(real, nome);
    if (PastaDoSistema(real))
        return RecusaDoCaminho({"é uma pasta do sistema",
                                "Escolha uma pasta de dados fora das pastas do sistema (em /srv ou /var/backups, "
                                "por exemplo)"});
    TPastaJulgada julgada;
    if (faltantes.empty()) {
        julgada.Recusa = MotivoPastaExistente(existente, pContas);
        julgada.ServidorGrava =
            servidorNaoEntra.empty() && ServidorTemDireitos(existente, pContas, AclGrava | AclExecuta);
        julgada.AclNaPasta = existente.Acl.Acesso.size() > 3;
    } else {
        julgada.Recusa =
            MotivoPastaNova(existente, faltantes.front(), real, links > 0, pContas, pPastaInstalacao);
    }
    julgada.ServidorNaoEntra = std::move(servidorNaoEntra);
    julgada.CaminhoExistente = existente.Caminho;
    julgada.Existente = std::move(existente.Pasta);
    julgada.Faltantes = std::move(faltantes);
    return julgada;
}

}  // namespace tv
