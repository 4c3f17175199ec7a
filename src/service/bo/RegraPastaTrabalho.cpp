#include "service/bo/RegraPastaTrabalho.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>

namespace tv {

namespace {

// As many links as the system itself follows in one path.
constexpr int LinksNoCaminho = 40;

// A folder of the path walked so far, held open.
struct TNivelCaminho {
    TDescritorArquivo Pasta;
    struct stat Dados {};
    std::string Caminho;
};

std::string Abaixo(const std::string& pPasta, const std::string& pNome) {
    return pPasta == "/" ? "/" + pNome : pPasta + "/" + pNome;
}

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

bool ContaConfiavel(uid_t pUsuario, const TContasPastaTrabalho& pContas) {
    return pUsuario == 0 || pUsuario == pContas.Servico;
}

// Why others could rename the name pNome (owned by pDonoNome) that the
// folder pPai holds ("" when only root and the service's user can): pPai is
// theirs and only its owner writes in it, or it is their shared sticky
// folder and the name is theirs.
std::string MotivoPastaAcima(const TNivelCaminho& pPai, const std::string& pNome, uid_t pDonoNome,
                             const TContasPastaTrabalho& pContas) {
    const bool dono = ContaConfiavel(pPai.Dados.st_uid, pContas);
    // The service's own group, unless it is the server's too.
    const bool grupoProprio = pPai.Dados.st_gid == pContas.GrupoServico && pPai.Dados.st_gid != pContas.GrupoServidor;
    const bool grupoGrava = (pPai.Dados.st_mode & S_IWGRP) && !grupoProprio;
    if (!grupoGrava && !(pPai.Dados.st_mode & S_IWOTH)) {
        if (dono) return "";
        return "a pasta " + pPai.Caminho + ", acima dela, pertence ao usuário " + std::to_string(pPai.Dados.st_uid);
    }
    if ((pPai.Dados.st_mode & S_ISVTX) && dono) {
        if (ContaConfiavel(pDonoNome, pContas)) return "";
        return Abaixo(pPai.Caminho, pNome) + ", no caminho dela, pertence ao usuário " + std::to_string(pDonoNome) +
               " e está numa pasta compartilhada (sticky)";
    }
    return "outros usuários podem gravar na pasta " + pPai.Caminho + ", acima dela";
}

// Why the existing folder with the state pDados cannot be the work folder.
std::string MotivoPastaExistente(const struct stat& pDados, const TContasPastaTrabalho& pContas) {
    const uid_t dono = pDados.st_uid;
    if (!ContaConfiavel(dono, pContas) && dono != pContas.UsuarioServidor)
        return "pertence ao usuário " + std::to_string(dono) +
               ", não ao root, ao usuário do serviço nem ao do servidor Firebird";
    if (pDados.st_mode & S_IWOTH) return "qualquer usuário pode gravar nela";
    if (pDados.st_mode & S_ISVTX) return "é uma pasta compartilhada (sticky)";
    if ((pDados.st_mode & S_IWGRP) && pDados.st_gid != pContas.GrupoServidor && pDados.st_gid != pContas.GrupoServico)
        return "o grupo " + std::to_string(pDados.st_gid) + ", que não é o do servidor Firebird, pode gravar nela";
    return "";
}

TPastaJulgada ParadaNoCaminho(int pErro) {
    TPastaJulgada julgada;
    julgada.Erro = pErro;
    return julgada;
}

TPastaJulgada RecusaDoCaminho(std::string pMotivo) {
    TPastaJulgada julgada;
    julgada.Motivo = std::move(pMotivo);
    return julgada;
}

// Whether pCaminho (with links resolved, no trailing "/") is a folder of the
// system (RegraPastaTrabalho.h).
bool PastaDoSistema(const std::string& pCaminho) {
    static const char* const Arvores[] = {"/etc", "/usr",  "/bin",  "/sbin", "/lib", "/lib32", "/lib64",
                                          "/libx32", "/boot", "/proc", "/sys", "/dev", "/run"};
    static const char* const Raizes[] = {"/var", "/home", "/opt", "/srv", "/mnt", "/media", "/root", "/tmp",
                                         "/lost+found", "/snap"};
    if (pCaminho.empty() || pCaminho == "/") return true;
    for (const char* arvore : Arvores)
        if (pCaminho == arvore || pCaminho.starts_with(std::string(arvore) + "/")) return true;
    for (const char* raiz : Raizes)
        if (pCaminho == raiz) return true;
    // A folder right under /var (/var/lib, /var/log, /var/tmp) is the system's.
    return pCaminho.starts_with("/var/") && pCaminho.find('/', 5) == std::string::npos;
}

}  // namespace

TPastaJulgada JulgaPastaTrabalho(const std::string& pPasta, const TContasPastaTrabalho& pContas) {
    std::deque<std::string> resto;
    if (!pPasta.starts_with("/")) {
        char atual[PATH_MAX];
        if (!::getcwd(atual, sizeof atual)) return ParadaNoCaminho(errno);
        AcrescentaNomes(resto, atual, false);
    }
    AcrescentaNomes(resto, pPasta, false);

    std::vector<TNivelCaminho> niveis;
    TNivelCaminho raiz;
    raiz.Pasta = TDescritorArquivo::Abre("/", O_PATH | O_DIRECTORY);
    raiz.Caminho = "/";
    if (!raiz.Pasta.Aberto() || ::fstat(raiz.Pasta.Descritor(), &raiz.Dados) != 0) return ParadaNoCaminho(errno);
    niveis.push_back(std::move(raiz));

    int links = 0;
    std::vector<std::string> faltantes;
    while (!resto.empty()) {
        const std::string nome = resto.front();
        resto.pop_front();
        if (nome == "..") {
            if (niveis.size() > 1) niveis.pop_back();
            continue;
        }
        const TNivelCaminho& pai = niveis.back();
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
        std::string motivo = MotivoPastaAcima(pai, nome, entrada.st_uid, pContas);
        if (!motivo.empty()) return RecusaDoCaminho(std::move(motivo));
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
        const int descritor = ::openat(pai.Pasta.Descritor(), nome.c_str(),
                                       O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        nivel.Pasta = TDescritorArquivo(descritor);
        if (!nivel.Pasta.Aberto() || ::fstat(descritor, &nivel.Dados) != 0) return ParadaNoCaminho(errno);
        // Replaced since it was judged (only an account the rule trusts can).
        if (nivel.Dados.st_dev != entrada.st_dev || nivel.Dados.st_ino != entrada.st_ino)
            return ParadaNoCaminho(EAGAIN);
        nivel.Caminho = Abaixo(pai.Caminho, nome);
        niveis.push_back(std::move(nivel));
    }

    TNivelCaminho& existente = niveis.back();
    // The folder's path with every link resolved.
    std::string real = existente.Caminho;
    for (const std::string& nome : faltantes) real = Abaixo(real, nome);
    if (PastaDoSistema(real)) return RecusaDoCaminho("é uma pasta do sistema");
    TPastaJulgada julgada;
    // A folder this process makes is its own, given to the server's group:
    // the rule then asks only who could rename it where it is made.
    julgada.Motivo = faltantes.empty() ? MotivoPastaExistente(existente.Dados, pContas)
                                       : MotivoPastaAcima(existente, faltantes.front(), pContas.Servico, pContas);
    julgada.Existente = std::move(existente.Pasta);
    julgada.Faltantes = std::move(faltantes);
    return julgada;
}

}  // namespace tv
