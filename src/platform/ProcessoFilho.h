#pragma once
// Child processes started from an argument vector, never through a shell or
// a command-line text: each element of Argumentos reaches the child as one
// argv element exactly as written.
//
// Every child gets /dev/null as its standard input, unless the command
// hands it an open file as its input, no open descriptor but its standard
// input, output and error (whatever this process or its libraries opened,
// with or without O_CLOEXEC, stays here), this process's environment plus
// the extra variables given (the Firebird tools get their login this way,
// never on the command line), its own process group (so that ending it also
// ends what it started), default signal dispositions and an empty signal
// mask. Its standard output and standard error either stay this process's
// own or, captured, both go into one pipe that the parent reads; a command
// that hands the child an open file as its output has only its standard
// error go there.
//
// A TProcessoFilho belongs to the thread that started it. Waiting for the end
// (AguardaTermino, Terminou) leaves the child unreaped, so its pid stays
// taken and cannot name another process; only Recolhe reaps it. Destroying a
// child that was not reaped ends its group and reaps it, so no child is left
// behind running untracked or as a zombie.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/DescritorArquivo.h"

namespace tv {

struct TComando {
    // The program (a path, or a bare name looked up in PATH) and its arguments.
    std::vector<std::string> Argumentos;
    // Extra variables of the child's environment; each replaces an inherited
    // variable of the same name.
    std::vector<std::pair<std::string, std::string>> Ambiente;
    // Open descriptors of this process (not owned here; -1 for none) that
    // become the child's standard input and standard output: a file the
    // caller opened itself, so that the child never opens it by its name.
    // The child's copies share the file offset with them. REQUIRES: above 2,
    // open until the start returns.
    int DescritorEntrada = -1;
    int DescritorSaida = -1;
};

// How a child ended.
struct TFimProcesso {
    bool PorSinal = false;  // ended by a signal
    int Codigo = -1;        // exit code, or the signal's number
    // Only a normal end with exit code 0 is a success.
    bool Sucesso() const { return !PorSinal && Codigo == 0; }
};

class TProcessoFilho {
public:
    enum class TSaida { Herdada, Capturada };

    // Starts the child; null when the start fails, with the reason in pErro.
    // An empty argument vector, a NUL inside an argument or a variable, a
    // variable name that is empty or holds "=", or a descriptor of 2 or below
    // as the input or output fail the start.
    static std::unique_ptr<TProcessoFilho> Inicia(const TComando& pComando, TSaida pSaida,
                                                  std::string* pErro = nullptr);
    // Starts a child with inherited output and leaves it running; a
    // background thread reaps it when it ends. The pid, or 0 when the start
    // fails.
    static pid_t IniciaSemAguardar(const TComando& pComando);

    ~TProcessoFilho();
    TProcessoFilho(const TProcessoFilho&) = delete;
    TProcessoFilho& operator=(const TProcessoFilho&) = delete;

    pid_t Pid() const { return vPid; }

    // Waits at most pEspera until captured output is waiting, the output
    // has ended, the child has ended or pDespertador (a descriptor that
    // another thread makes readable; -1 for none) is readable.
    void AguardaAtividade(std::chrono::milliseconds pEspera, int pDespertador = -1);
    // Bytes of captured output waiting in the pipe now; 0 once it ended.
    size_t SaidaPendente() const;
    // Reads at most pTamanho bytes of captured output without waiting: the
    // count read, 0 when none is waiting, -1 when the output has ended
    // (every writer closed it) or fails.
    long LeSaida(char* pBuffer, size_t pTamanho);
    // The same after waiting at most pEspera for output: 0 when nothing
    // arrived in the wait.
    long LeSaida(char* pBuffer, size_t pTamanho, std::chrono::milliseconds pEspera);

    // Whether the child has ended, without waiting; it stays unreaped.
    bool Terminou();
    // Blocks until the child has ended; it stays unreaped.
    void AguardaTermino();
    // Reaps the child, waiting for its end when needed, and says how it
    // ended; later calls give the same answer.
    TFimProcesso Recolhe();
    // Ends the child's process group and the child itself (SIGKILL);
    // nothing once the child was reaped.
    void Encerra();

private:
    TProcessoFilho(pid_t pPid, TDescritorArquivo pSaida);

    pid_t vPid;
    TDescritorArquivo vSaida;    // read end of the output pipe; not open without capture
    bool vSaidaEncerrada = false;
    TDescritorArquivo vTermino;  // readable once the child ended; not open where the system lacks it
    bool vRecolhido = false;
    TFimProcesso vFim;
};

// SIGKILL to the process group led by pPid and to pPid itself.
// REQUIRES: pPid > 0 is a child of this process that was not reaped yet, so
// the number cannot belong to another process.
void EncerraGrupoDoFilho(pid_t pPid);

}  // namespace tv
