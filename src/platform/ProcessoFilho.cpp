#include "platform/ProcessoFilho.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/DescritorArquivo.h"

extern char** environ;

namespace tv {

namespace {

bool TemNul(const std::string& pTexto) { return pTexto.find('\0') != std::string::npos; }

std::string Erro(const std::string& pTexto, int pErrno) { return pTexto + ": " + DescricaoErro(pErrno); }

// Checks the command and builds the child's environment: this process's
// variables, except those that the command replaces, then the command's.
bool MontaAmbiente(const TComando& pComando, std::vector<std::string>& pAmbiente, std::string& pErro) {
    if (pComando.Argumentos.empty() || pComando.Argumentos.front().empty()) {
        pErro = "Nenhum programa informado";
        return false;
    }
    for (const auto& argumento : pComando.Argumentos) {
        if (TemNul(argumento)) {
            pErro = "Argumento com caractere nulo";
            return false;
        }
    }
    for (const auto& [nome, valor] : pComando.Ambiente) {
        if (nome.empty() || nome.find('=') != std::string::npos || TemNul(nome) || TemNul(valor)) {
            pErro = "Nome ou valor de variável de ambiente inválido";
            return false;
        }
    }
    // 0, 1 and 2 are the child's own: one of them given here would be
    // overwritten by another before the child starts.
    for (const int descritor : {pComando.DescritorEntrada, pComando.DescritorSaida}) {
        if (descritor != -1 && descritor <= STDERR_FILENO) {
            pErro = "Descritor de entrada ou saída inválido: " + std::to_string(descritor);
            return false;
        }
    }
    for (char** variavel = environ; variavel && *variavel; ++variavel) {
        const std::string texto(*variavel);
        const auto igual = texto.find('=');
        const std::string nome = texto.substr(0, igual);
        bool substituida = false;
        for (const auto& extra : pComando.Ambiente) substituida = substituida || extra.first == nome;
        if (!substituida) pAmbiente.push_back(texto);
    }
    for (const auto& [nome, valor] : pComando.Ambiente) pAmbiente.push_back(nome + "=" + valor);
    return true;
}

std::vector<char*> Ponteiros(const std::vector<std::string>& pTextos) {
    std::vector<char*> ponteiros;
    ponteiros.reserve(pTextos.size() + 1);
    for (const auto& texto : pTextos) ponteiros.push_back(const_cast<char*>(texto.c_str()));
    ponteiros.push_back(nullptr);
    return ponteiros;
}

// Owns the attributes and file actions of one start.
class TPreparoInicio {
public:
    TPreparoInicio() {
        posix_spawnattr_init(&vAtributos);
        posix_spawn_file_actions_init(&vAcoes);
    }
    ~TPreparoInicio() {
        posix_spawn_file_actions_destroy(&vAcoes);
        posix_spawnattr_destroy(&vAtributos);
    }
    TPreparoInicio(const TPreparoInicio&) = delete;
    TPreparoInicio& operator=(const TPreparoInicio&) = delete;

    // pComando's own input and output, when it gives them; pCaptura, the
    // pipe's write end (-1: no capture), takes what is left of 1 and 2.
    int Prepara(const TComando& pComando, int pCaptura) {
        sigset_t todos;
        sigset_t nenhum;
        sigfillset(&todos);
        sigemptyset(&nenhum);
        int erro = posix_spawnattr_setflags(
            &vAtributos, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (!erro) erro = posix_spawnattr_setpgroup(&vAtributos, 0);
        if (!erro) erro = posix_spawnattr_setsigdefault(&vAtributos, &todos);
        if (!erro) erro = posix_spawnattr_setsigmask(&vAtributos, &nenhum);
        if (!erro)
            erro = pComando.DescritorEntrada >= 0
                       ? posix_spawn_file_actions_adddup2(&vAcoes, pComando.DescritorEntrada, STDIN_FILENO)
                       : posix_spawn_file_actions_addopen(&vAcoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        const int saida = pComando.DescritorSaida >= 0 ? pComando.DescritorSaida : pCaptura;
        if (!erro && saida >= 0) erro = posix_spawn_file_actions_adddup2(&vAcoes, saida, STDOUT_FILENO);
        if (!erro && pCaptura >= 0) erro = posix_spawn_file_actions_adddup2(&vAcoes, pCaptura, STDERR_FILENO);
        // Only 0, 1 and 2 reach the child. Anything else open here (the
        // Firebird client's authenticated attachments, a library's files, a
        // descriptor another thread opened without O_CLOEXEC) stays with
        // this process: the child runs a program named by a setting.
        if (!erro) erro = posix_spawn_file_actions_addclosefrom_np(&vAcoes, STDERR_FILENO + 1);
        return erro;
    }
    const posix_spawnattr_t* Atributos() const { return &vAtributos; }
    const posix_spawn_file_actions_t* Acoes() const { return &vAcoes; }

private:
    posix_spawnattr_t vAtributos;
    posix_spawn_file_actions_t vAcoes;
};

TFimProcesso DecodificaFim(int pStatus) {
    TFimProcesso fim;
    if (WIFEXITED(pStatus)) {
        fim.Codigo = WEXITSTATUS(pStatus);
    } else if (WIFSIGNALED(pStatus)) {
        fim.PorSinal = true;
        fim.Codigo = WTERMSIG(pStatus);
    }
    return fim;
}

}  // namespace

std::unique_ptr<TProcessoFilho> TProcessoFilho::Inicia(const TComando& pComando, TSaida pSaida,
                                                       std::string* pErro) {
    std::string erro;
    std::vector<std::string> ambiente;
    if (!MontaAmbiente(pComando, ambiente, erro)) {
        if (pErro) *pErro = erro;
        return nullptr;
    }
    // Both ends close on exec, so that children started at the same moment
    // by other threads never inherit this pipe; the child's copies on 1 and
    // 2 are made by dup2, which clears the flag.
    TDescritorArquivo leitura, escrita;
    if (pSaida == TSaida::Capturada) {
        int tubo[2] = {-1, -1};
        if (::pipe2(tubo, O_CLOEXEC) != 0) {
            if (pErro) *pErro = Erro("Falha ao criar o pipe de saída", errno);
            return nullptr;
        }
        leitura = TDescritorArquivo(tubo[0]);
        escrita = TDescritorArquivo(tubo[1]);
    }
    TPreparoInicio preparo;
    int resultado = preparo.Prepara(pComando, escrita.Descritor());
    pid_t pid = 0;
    if (!resultado) {
        auto argv = Ponteiros(pComando.Argumentos);
        auto envp = Ponteiros(ambiente);
        resultado = ::posix_spawnp(&pid, argv[0], preparo.Acoes(), preparo.Atributos(), argv.data(),
                                   envp.data());
    }
    // The parent keeps only the read end: the output ends when the child and
    // everything it started have closed theirs.
    escrita.Fecha();
    if (resultado != 0) {
        if (pErro) *pErro = Erro("Falha ao iniciar " + pComando.Argumentos.front(), resultado);
        return nullptr;
    }
    if (leitura.Aberto())
        ::fcntl(leitura.Descritor(), F_SETFL, ::fcntl(leitura.Descritor(), F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<TProcessoFilho>(new TProcessoFilho(pid, std::move(leitura)));
}

pid_t TProcessoFilho::IniciaSemAguardar(const TComando& pComando) {
    auto filho = Inicia(pComando, TSaida::Herdada);
    if (!filho) return 0;
    const pid_t pid = filho->vPid;
    // The reaper thread owns the child from here on.
    filho->vRecolhido = true;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

TProcessoFilho::~TProcessoFilho() {
    if (!vRecolhido) {
        Encerra();
        Recolhe();
    }
}

TProcessoFilho::TProcessoFilho(pid_t pPid, TDescritorArquivo pSaida)
    : vPid(pPid),
      vSaida(std::move(pSaida)),
      // The child is not reaped before Recolhe, so its pid names it here.
      vTermino(static_cast<int>(::syscall(SYS_pidfd_open, pPid, 0))) {
    vSaidaEncerrada = !vSaida.Aberto();
}

void TProcessoFilho::AguardaAtividade(std::chrono::milliseconds pEspera, int pDespertador) {
    pollfd esperas[3];
    nfds_t quantas = 0;
    pollfd* saida = nullptr;
    if (!vSaidaEncerrada) {
        saida = &esperas[quantas];
        esperas[quantas++] = {vSaida.Descritor(), POLLIN, 0};
    }
    if (vTermino.Aberto() && !vRecolhido) esperas[quantas++] = {vTermino.Descritor(), POLLIN, 0};
    if (pDespertador >= 0) esperas[quantas++] = {pDespertador, POLLIN, 0};
    const int espera = static_cast<int>(std::max<int64_t>(0, pEspera.count()));
    if (::poll(esperas, quantas, espera) <= 0 || !saida) return;
    // The writers are gone and nothing is left: the output has ended, and
    // the pipe is no longer watched (it would report itself ready forever).
    if ((saida->revents & (POLLHUP | POLLERR | POLLNVAL)) && SaidaPendente() == 0) vSaidaEncerrada = true;
}

size_t TProcessoFilho::SaidaPendente() const {
    int pendentes = 0;
    if (vSaidaEncerrada || ::ioctl(vSaida.Descritor(), FIONREAD, &pendentes) != 0 || pendentes < 0) return 0;
    return static_cast<size_t>(pendentes);
}

long TProcessoFilho::LeSaida(char* pBuffer, size_t pTamanho) {
    if (vSaidaEncerrada) return -1;
    ssize_t lidos;
    while ((lidos = ::read(vSaida.Descritor(), pBuffer, pTamanho)) < 0 && errno == EINTR) {
    }
    if (lidos > 0) return static_cast<long>(lidos);
    if (lidos < 0 && errno == EAGAIN) return 0;
    vSaidaEncerrada = true;
    return -1;
}

long TProcessoFilho::LeSaida(char* pBuffer, size_t pTamanho, std::chrono::milliseconds pEspera) {
    if (vSaidaEncerrada) return -1;
    pollfd espera{vSaida.Descritor(), POLLIN, 0};
    const int prontos = ::poll(&espera, 1, static_cast<int>(std::max<int64_t>(0, pEspera.count())));
    if (prontos == 0 || (prontos < 0 && errno == EINTR)) return 0;
    if (prontos < 0) return -1;
    return LeSaida(pBuffer, pTamanho);
}

bool TProcessoFilho::Terminou() {
    if (vRecolhido) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(vPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid != 0;
}

void TProcessoFilho::AguardaTermino() {
    if (vRecolhido) return;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(vPid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

TFimProcesso TProcessoFilho::Recolhe() {
    if (vRecolhido) return vFim;
    int status = 0;
    pid_t resultado;
    while ((resultado = ::waitpid(vPid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A child that cannot be reaped has not been seen to succeed.
    vFim = resultado == vPid ? DecodificaFim(status) : TFimProcesso{};
    vRecolhido = true;
    return vFim;
}

void TProcessoFilho::Encerra() {
    if (!vRecolhido) EncerraGrupoDoFilho(vPid);
}

void EncerraGrupoDoFilho(pid_t pPid) {
    if (pPid <= 0) return;
    ::kill(-pPid, SIGKILL);
    // The child may have left its group.
    ::kill(pPid, SIGKILL);
}

}  // namespace tv
