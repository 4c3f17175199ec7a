/*
 * Answers questions about the host from environment variables, /proc, os-release, the password
 * database and the TInfoMaquina instance. The text files go through ValorDaLinha, on which
 * BytesMemoria builds, while CPU load compares two LeTemposCPU samples. Failures are reported in
 * different ways: the memory and CPU load figures raise Exception, the CPU model and system name
 * return a message in place of the value, and the user and serial lookups can return an empty
 * text. A caller must therefore know which convention its function follows.
 */
#include "foundation/FuncoesMaquina.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "foundation/InfoMaquina.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"

namespace tv {

namespace {

namespace fs = std::filesystem;

// An unset variable gives a null pointer, from which a std::string must not be built; it becomes
// "", the same as a variable set to nothing.
std::string Ambiente(const char* pNome) {
    const char* valor = std::getenv(pNome);
    return valor ? valor : "";
}

// The value of "Name: value" or "Name=value" lines of a /proc or /etc file.
std::string ValorDaLinha(const std::string& pConteudo, const std::string& pNome, char pSeparador) {
    // The first matching line wins, which suits /proc/cpuinfo, where the names repeat for each
    // processor. The whole name must match, so "model" is not taken for "model name", and the
    // split is at the first separator, so the value may contain more of them.
    std::istringstream linhas(pConteudo);
    for (std::string linha; std::getline(linhas, linha);) {
        const size_t separador = linha.find(pSeparador);
        if (separador == std::string::npos || Apara(linha.substr(0, separador)) != pNome) continue;
        return Apara(linha.substr(separador + 1));
    }
    return {};
}

// A /proc/meminfo figure ("16303500 kB") in bytes; -1 when absent.
int64_t BytesMemoria(const std::string& pConteudo, const std::string& pNome) {
    const std::string valor = ValorDaLinha(pConteudo, pNome, ':');
    if (valor.empty()) return -1;
    try {
        // stoll stops at the blank before "kB": "16303500 kB" becomes 16303500 * 1024 =
        // 16694784000. Text without a leading number, or one out of range, throws and ends as -1.
        return std::stoll(valor) * 1024;
    } catch (const std::exception&) {
        return -1;
    }
}

// Counters that accumulate since boot, so one sample says nothing about current load; only the
// difference between two does.
struct TTemposCPU {
    uint64_t Ocioso = 0;
    uint64_t Total = 0;
};

TTemposCPU LeTemposCPU() {
    const std::string conteudo = LeArquivoPequeno("/proc/stat");
    // The first line sums all processors; the per-processor lines after it are left out. An
    // unreadable file leaves the label empty and raises below.
    std::istringstream linha(conteudo.substr(0, conteudo.find('\n')));
    std::string rotulo;
    linha >> rotulo;
    if (rotulo != "cpu") throw Exception("Erro: não foi possível ler /proc/stat.");
    std::vector<uint64_t> campos;
    for (uint64_t valor; linha >> valor;) campos.push_back(valor);
    if (campos.size() < 4) throw Exception("Erro: /proc/stat em formato inesperado.");
    TTemposCPU tempos;
    // user nice system idle iowait irq softirq steal (guest is inside user).
    for (size_t i = 0; i < campos.size() && i < 8; ++i) tempos.Total += campos[i];
    // Waiting for disk counts as idle time; the field is added only when the line has it.
    tempos.Ocioso = campos[3] + (campos.size() > 4 ? campos[4] : 0);
    return tempos;
}

}  // namespace

std::string TFuncoesMaquina::RetornaNomeMaquina() { return Ambiente("HOSTNAME"); }

std::string TFuncoesMaquina::RetornaNomeUsuarioMaquina() {
    // These come from the environment, which whoever starts the process may set;
    // UsuarioLogadoWindows asks the system for the effective user instead.
    const std::string usuario = Ambiente("USER");
    return usuario.empty() ? Ambiente("LOGNAME") : usuario;
}

std::string TFuncoesMaquina::NomeComputador() { return TInfoMaquina::get().NomeMaquina(); }

std::string TFuncoesMaquina::UsuarioLogadoWindows() {
    std::vector<char> memoria(16384);
    passwd registro{};
    passwd* achado = nullptr;
    // A user without an entry returns 0 with achado null, so both are tested. The name points into
    // memoria and must be copied before that buffer goes.
    if (::getpwuid_r(::geteuid(), &registro, memoria.data(), memoria.size(), &achado) != 0 || !achado) return {};
    return std::string(achado->pw_name).substr(0, 249);
}

std::string TFuncoesMaquina::RetornaIPLocalMaquina() { return TInfoMaquina::get().IPMaquina(); }

std::string TFuncoesMaquina::PathSystem() {
    Dl_info informacao{};
    // Finds the folder of the loaded library that holds getpid, normally the C library. A relative
    // name says nothing about the system folder, so it falls back to the fixed path.
    if (::dladdr(reinterpret_cast<void*>(&::getpid), &informacao) != 0 && informacao.dli_fname) {
        const fs::path pasta = fs::path(informacao.dli_fname).parent_path();
        if (pasta.is_absolute()) return pasta.string() + "/";
    }
    return "/usr/lib/";
}

int32_t TFuncoesMaquina::RetornaTotalMemoriaRAMEmMegabytes() {
    const int64_t total = BytesMemoria(LeArquivoPequeno("/proc/meminfo"), "MemTotal");
    if (total < 0) throw Exception("Falha ao obter a informação sobre a memória total.");
    return static_cast<int32_t>(total / 1048576);
}

int32_t TFuncoesMaquina::RetornaUsoMemoriaRAMEmMegabytes() {
    // Both figures come from one read, so they describe the same moment. MemAvailable includes
    // cache the kernel can reclaim, which therefore does not count as used.
    const std::string conteudo = LeArquivoPequeno("/proc/meminfo");
    const int64_t total = BytesMemoria(conteudo, "MemTotal");
    const int64_t disponivel = BytesMemoria(conteudo, "MemAvailable");
    if (total < 0 || disponivel < 0) throw Exception("Falha ao obter a informação sobre a memória usada.");
    // Each figure is cut to whole megabytes before subtracting, so the result can differ by one
    // from the exact difference.
    return static_cast<int32_t>(total / 1048576 - disponivel / 1048576);
}

std::string TFuncoesMaquina::RetornaModeloCPU() {
    const std::string conteudo = LeArquivoPequeno("/proc/cpuinfo");
    if (conteudo.empty()) return "Erro ao obter informações da CPU";
    // Empty when the processor's listing has no "model name" line, as on some architectures.
    return ValorDaLinha(conteudo, "model name", ':');
}

std::string TFuncoesMaquina::RetornaSistemaOperacionalMaquina() {
    std::string conteudo;
    bool lido = false;
    int erro = 0;
    for (const char* arquivo : {"/etc/os-release", "/usr/lib/os-release"}) {
        TDescritorArquivo descritor = TDescritorArquivo::Abre(arquivo, O_RDONLY);
        lido = descritor.Aberto() && descritor.LeTudo(conteudo);
        if (lido) break;
        // Saved at once, before closing the descriptor can change errno. If both files fail, the
        // message describes the second failure.
        erro = errno;
        conteudo.clear();
    }
    if (!lido) return "Erro: " + DescricaoErro(erro);
    std::string nome = ValorDaLinha(conteudo, "PRETTY_NAME", '=');
    // os-release values may be quoted. The size test keeps a lone quote, which is its own first
    // and last character, from making size() - 2 wrap around.
    if (nome.size() >= 2 && (nome.front() == '"' || nome.front() == '\'') && nome.back() == nome.front())
        nome = nome.substr(1, nome.size() - 2);
    return nome.empty() ? "Não foi possível obter o nome do sistema operacional" : nome;
}

int32_t TFuncoesMaquina::RetornaPorcetagemUsoCPU() {
    const TTemposCPU antes = LeTemposCPU();
    // The caller is held for this interval, over which the load is measured.
    RelogioAtual()->Dorme(std::chrono::milliseconds(200));
    const TTemposCPU depois = LeTemposCPU();
    // Also keeps the division below from dividing by zero.
    if (depois.Total <= antes.Total) return 0;
    const uint64_t total = depois.Total - antes.Total;
    // The counters are unsigned and the iowait part can go backwards, so a plain subtraction could
    // wrap to a huge value.
    const uint64_t ocioso = depois.Ocioso >= antes.Ocioso ? depois.Ocioso - antes.Ocioso : 0;
    const uint64_t usado = total > ocioso ? total - ocioso : 0;
    // Half of total is added to round to nearest: 30 used of 80 gives (3000 + 40) / 80 = 38.
    return static_cast<int32_t>((usado * 100 + total / 2) / total);
}

std::string TFuncoesMaquina::SerialVolume() { return SerialVolumeRaiz(); }

std::string TFuncoesMaquina::SerialSmart() { return Apara(SerialPrimeiroDiscoFixo("/sys/block").substr(0, 20)); }

std::string TFuncoesMaquina::SerialNumHd() {
    const std::string serial = SerialSmart();
    // The disk's serial is preferred; the volume's stands in when it is empty.
    return serial.empty() ? SerialVolume() : serial;
}

void TFuncoesMaquina::LigaDesligaCapsLock(bool) {}

bool TFuncoesMaquina::ValidaDiretorioVazio(const std::string& pCaminhoDir) {
    std::error_code erro;
    // A missing path, or one that is not a folder, counts as empty.
    if (!fs::is_directory(pCaminhoDir, erro)) return true;
    // A folder that cannot be listed counts as not empty.
    return fs::is_empty(pCaminhoDir, erro) && !erro;
}

}  // namespace tv
