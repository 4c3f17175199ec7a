#include "foundation/LogArquivo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

#include "foundation/GlobalVAR.h"
#include "platform/DateTime.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "platform/Relogio.h"

namespace tv {

namespace {

constexpr int TentativasAbertura = 16;
constexpr int LarguraCampoClasse = 32;

std::string PrefixoPadrao() {
    std::string nome = NomeExecutavel();
    const auto ponto = nome.rfind('.');
    if (ponto != std::string::npos && ponto > 0) nome.erase(ponto);
    return nome;
}

int PausaAleatoriaMs() {
    thread_local std::minstd_rand gerador{std::random_device{}()};
    return std::uniform_int_distribution<int>(1, 16)(gerador);
}

std::string CampoClasse(const std::optional<std::string>& pNome) {
    if (!pNome) return "*";
    std::string campo = *pNome;
    if (campo.size() < LarguraCampoClasse) campo.append(LarguraCampoClasse - campo.size(), ' ');
    return campo;
}

}  // namespace

std::string TextoEmUmaLinha(const std::string& pTexto) {
    if (pTexto.find_first_of("\r\n\\") == std::string::npos) return pTexto;
    std::string linha;
    linha.reserve(pTexto.size() + 8);
    for (size_t i = 0; i < pTexto.size(); ++i) {
        const char c = pTexto[i];
        if (c == '\r') {
            linha += "\\r";
        } else if (c == '\n') {
            linha += "\\n";
        } else if (c == '\\' && i + 1 < pTexto.size() &&
                   std::string_view("rn\\\r\n").find(pTexto[i + 1]) != std::string_view::npos) {
            linha += "\\\\";  // would read as the start of a pair
        } else {
            linha += c;
        }
    }
    return linha;
}

struct TLogArquivo::Estado {
    std::string vPastaLog;
    std::string vPrefixoLog;
    std::atomic<bool> vLogAtivo{true};

    // The writers of this process take their turns here, so that none gives
    // up on the file while another writer of the same log holds it; the
    // file's own lock (and the 16 attempts) then only meets writers of other
    // processes. Taken before vTravaNome.
    std::mutex vTravaEscrita;
    std::mutex vTravaNome;  // guards vNomeArquivoLog and vDataLog together
    std::string vNomeArquivoLog;
    TDateTime vDataLog = 0;

    std::mutex vTravaPendentes;
    std::condition_variable vSemPendentes;
    long vPendentes = 0;

    std::string DerivaNome() const {
        return vPastaLog + "Log" + vPrefixoLog + FormatDateTime("yyyymmdd", vDataLog) + ".txt";
    }

    // The file of pAgora's day.
    std::string NomeLog(TDateTime pAgora) {
        std::lock_guard<std::mutex> guarda(vTravaNome);
        const TDateTime hoje = DateOf(pAgora);
        if (hoje != vDataLog) {
            vDataLog = hoje;
            vNomeArquivoLog = DerivaNome();
        }
        return vNomeArquivoLog;
    }

    void Aceita() {
        std::lock_guard<std::mutex> guarda(vTravaPendentes);
        ++vPendentes;
    }

    void Conclui() {
        std::lock_guard<std::mutex> guarda(vTravaPendentes);
        if (--vPendentes == 0) vSemPendentes.notify_all();
    }

    void Aguarda() {
        std::unique_lock<std::mutex> guarda(vTravaPendentes);
        vSemPendentes.wait(guarda, [this] { return vPendentes == 0; });
    }
};

namespace {

// One entry as handed to its writer. The clock and the version text are
// captured when the entry is accepted, so a writer never reaches a global
// that the end of the process may already have released.
struct Entrada {
    std::string texto;
    TTipoLog tipo;
    std::optional<std::string> classe;
    std::shared_ptr<const Relogio> relogio;
    std::string versao;
};

// Opens the day's file for one entry and takes its lock. Only a regular file
// is written: a symbolic link planted as the day's file is refused
// (O_NOFOLLOW), and so is anything else (a FIFO, a device), which is opened
// without waiting (O_NONBLOCK) so that a FIFO without a reader never holds
// a writer, nor the wait for the writers before a fatal stop. A folder
// removed while the program runs is made again, as at the start, rather
// than every entry being dropped until the next start.
TDescritorArquivo AbreArquivoLog(const std::string& pNome, const std::string& pPasta) {
    constexpr int Modo = O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW;
    TArquivoRegular arquivo = AbreArquivoRegular(pNome, Modo, 0640);
    if (arquivo.Erro == ENOENT) {
        std::error_code erro;
        std::filesystem::create_directories(pPasta, erro);
        arquivo = AbreArquivoRegular(pNome, Modo, 0640);
    }
    if (arquivo.Aberto() && ::flock(arquivo.Arquivo.Descritor(), LOCK_EX | LOCK_NB) != 0) arquivo.Arquivo.Fecha();
    return std::move(arquivo.Arquivo);
}

// True when the file ends in the middle of a line: an entry cut short (a
// full disk, a writer that died) that the next entry must not continue.
bool TerminaNoMeioDeUmaLinha(const TDescritorArquivo& pArquivo) {
    struct stat estado {};
    if (::fstat(pArquivo.Descritor(), &estado) != 0 || estado.st_size <= 0) return false;
    char ultimo = '\n';
    return ::pread(pArquivo.Descritor(), &ultimo, 1, estado.st_size - 1) == 1 && ultimo != '\n';
}

template <typename Estado>
void EscreveEntrada(Estado& pEstado, const Entrada& pEntrada) {
    std::lock_guard<std::mutex> vez(pEstado.vTravaEscrita);
    TDescritorArquivo arquivo;
    TDateTime agora = 0;
    for (int tentativa = 1; tentativa <= TentativasAbertura; ++tentativa) {
        const std::string nome = pEstado.NomeLog(pEntrada.relogio->Agora());
        arquivo = AbreArquivoLog(nome, pEstado.vPastaLog);
        if (arquivo.Aberto()) {
            // The time is taken while the file is held, so the stamps of one
            // file never decrease; when midnight came since the file was
            // named, the line belongs to the new day's file.
            agora = pEntrada.relogio->Agora();
            if (pEstado.NomeLog(agora) == nome) break;
            arquivo.Fecha();
            continue;
        }
        if (tentativa < TentativasAbertura)
            std::this_thread::sleep_for(std::chrono::milliseconds(PausaAleatoriaMs()));
    }
    if (!arquivo.Aberto()) return;  // abandoned

    char idThread[16];
    std::snprintf(idThread, sizeof idThread, "%08X", static_cast<unsigned>(::syscall(SYS_gettid)));
    const std::string linha = std::string(TerminaNoMeioDeUmaLinha(arquivo) ? "\r\n" : "") +
                              FormatDateTime("yyyy-mm-dd hh:nn:ss", agora) + " " + pEntrada.versao + " " +
                              idThread + " " + RetornaTextoTipoLog(pEntrada.tipo) + " : [" +
                              CampoClasse(pEntrada.classe) + "] " + TextoEmUmaLinha(pEntrada.texto) + "\r\n";
    arquivo.EscreveTudo(linha.data(), linha.size());
    // Closing releases the lock.
}

}  // namespace

TLogArquivo::TLogArquivo(const std::string& pPrefixoLog)
    : TLogArquivo(pPrefixoLog, PastaAplicacao() + "log/") {}

TLogArquivo::TLogArquivo(const std::string& pPrefixoLog, const std::string& pPastaLog)
    : vEstado(std::make_shared<Estado>()) {
    vEstado->vPrefixoLog = pPrefixoLog.empty() ? PrefixoPadrao() : pPrefixoLog;
    vEstado->vPastaLog = pPastaLog;
    if (!vEstado->vPastaLog.empty() && vEstado->vPastaLog.back() != '/') vEstado->vPastaLog += '/';
    vEstado->vDataLog = Date();
    vEstado->vNomeArquivoLog = vEstado->DerivaNome();
    std::error_code erro;
    std::filesystem::create_directories(vEstado->vPastaLog, erro);  // a failure drops entries later
}

TLogArquivo::~TLogArquivo() { Destroy(); }

void TLogArquivo::Destroy() {
    if (vDestruido) return;
    vDestruido = true;
    Info(this, "**** Log finalizado ****");
    AguardaEscritas();
}

void TLogArquivo::Debug(OrigemLog pObj, const std::string& pTexto) { EscreveLog(TTipoLog::Debug, pObj, pTexto); }
void TLogArquivo::Info(OrigemLog pObj, const std::string& pTexto) { EscreveLog(TTipoLog::Info, pObj, pTexto); }
void TLogArquivo::Alerta(OrigemLog pObj, const std::string& pTexto) { EscreveLog(TTipoLog::Alerta, pObj, pTexto); }
void TLogArquivo::Erro(OrigemLog pObj, const std::string& pTexto) { EscreveLog(TTipoLog::Erro, pObj, pTexto); }

void TLogArquivo::AlertaExcecao(OrigemLog pObj, const std::exception& E) {
    EscreveLog(TTipoLog::Alerta, pObj, "Exceção " + NomeExcecao(E) + ": " + E.what());
}

void TLogArquivo::ErroExcecao(OrigemLog pObj, const std::exception& E) {
    EscreveLog(TTipoLog::Erro, pObj, "Exceção " + NomeExcecao(E) + ": " + E.what());
}

void TLogArquivo::EscreveLog(TTipoLog pTipo, const OrigemLog& pObj, const std::string& pTexto) {
    if (!vEstado->vLogAtivo.load()) return;
    try {
        auto entrada = std::make_shared<Entrada>(
            Entrada{pTexto, pTipo, pObj.Nome(), RelogioAtual(), VersaoSistema});
        vEstado->Aceita();
        try {
            std::thread([estado = vEstado, entrada] {
                try {
                    EscreveEntrada(*estado, *entrada);
                } catch (...) {
                    // a writer reports nothing
                }
                estado->Conclui();
            }).detach();
        } catch (...) {
            vEstado->Conclui();  // no thread: the entry is dropped
        }
    } catch (...) {
        // accepting an entry never raises
    }
}

void TLogArquivo::AguardaEscritas() { vEstado->Aguarda(); }

std::string TLogArquivo::NomeLog() { return vEstado->NomeLog(RelogioAtual()->Agora()); }

bool TLogArquivo::LogAtivo() const { return vEstado->vLogAtivo.load(); }

void TLogArquivo::SetLogAtivo(bool pAtivo) { vEstado->vLogAtivo.store(pAtivo); }

namespace {

TLogArquivo* LogCompartilhado = nullptr;

void FinalizaLogCompartilhado() {
    if (LogCompartilhado) LogCompartilhado->Destroy();
}

}  // namespace

TLogArquivo& LogArquivo() {
    static TLogArquivo* log = [] {
        auto* novo = new TLogArquivo("");
        LogCompartilhado = novo;
        // Runs before the destructors of every static object that existed
        // when the log was made (the version text among them).
        std::atexit(FinalizaLogCompartilhado);
        return novo;
    }();
    return *log;
}

}  // namespace tv
