// TFuncoes: processes by name or pid, and the window and system-service
// operations, which do nothing: the service shows no windows and starts,
// stops or asks after no other service.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <set>

#include "foundation/Funcoes.h"
#include "platform/ProcessosDoSistema.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// SIGKILL to the given processes and every descendant of theirs in the
// listing; this process, when among them, last.
void EncerraArvores(const std::vector<TProcessoSistema>& pProcessos, std::set<pid_t> pAlvos) {
    // Passes repeat until one adds nothing, because the listing need not name a parent before its
    // child. With 30 (parent 20) listed before 20 (parent 10) and target 10, the first pass adds
    // 20, the second adds 30 and the third ends the loop. A pid already in the set does not count
    // as growth, so the loop always ends.
    bool cresceu = true;
    while (cresceu) {
        cresceu = false;
        for (const auto& processo : pProcessos)
            if (pAlvos.count(processo.Pai) && pAlvos.insert(processo.Pid).second) cresceu = true;
    }
    const pid_t proprio = ::getpid();
    for (const pid_t pid : pAlvos)
        if (pid > 0 && pid != proprio) ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so signalling itself any earlier would leave the remaining targets
    // running.
    if (pAlvos.count(proprio)) ::kill(proprio, SIGKILL);
}

}  // namespace

std::string TFuncoes::RetornaNomeProcessoDoProcessInformation(const TProcessInformation& pProcessInformation) {
    return pProcessInformation.ProcessId > 0 ? CaminhoExecutavelDoProcesso(pProcessInformation.ProcessId)
                                             : std::string();
}

std::string TFuncoes::RetornaNomeProcessoDoPID(uint32_t pPID) {
    // The upper limit is tested before the cast: 4294967295 would otherwise become pid -1.
    return pPID > 0 && pPID <= static_cast<uint32_t>(INT_MAX) ? CaminhoExecutavelDoProcesso(static_cast<pid_t>(pPID))
                                                               : std::string();
}

std::string TFuncoes::RetornaNomeProcessoDoPID(int32_t pPID) {
    return pPID > 0 ? CaminhoExecutavelDoProcesso(pPID) : std::string();
}

int32_t TFuncoes::QuantidaProcessoRodando(const std::string& pNome) {
    if (pNome.empty()) return 0;
    const auto processos = ListaProcessos();
    // The whole name must match, apart from ASCII case; ProcessoExiste accepts a part of the name.
    return static_cast<int32_t>(std::count_if(processos.begin(), processos.end(), [&](const TProcessoSistema& p) {
        return IguaisSemCaixaAscii(p.Nome, pNome);
    }));
}

bool TFuncoes::ProcessoExiste(const std::string& pExeName, int32_t pIDProcesso) {
    if (pIDProcesso < 0) return false;
    const std::string nome = NomeExecutavelDoProcesso(pIDProcesso);
    // An empty name means the process was not found or could not be named, and gives false.
    // Otherwise pExeName may stand anywhere in the name, so an empty pExeName matches every
    // process that has one.
    return !nome.empty() && MaiusculasAscii(nome).find(MaiusculasAscii(pExeName)) != std::string::npos;
}

void TFuncoes::FinalizarProcessoPeloNome(const std::string& pNomeProcesso) {
    // Without this test, an empty name would select any process listed without a name, along with
    // its descendants.
    if (pNomeProcesso.empty()) return;
    const auto processos = ListaProcessos();
    std::set<pid_t> alvos;
    for (const auto& processo : processos)
        if (IguaisSemCaixaAscii(processo.Nome, pNomeProcesso)) alvos.insert(processo.Pid);
    EncerraArvores(processos, std::move(alvos));
}

void TFuncoes::FinalizarProcessoPeloPID(int32_t pProcessID) {
    // 0 and negative numbers would signal process groups or every process.
    if (pProcessID <= 0) return;
    // The pid goes in as a target without being looked up in the listing, which serves only to
    // find its descendants.
    EncerraArvores(ListaProcessos(), {pProcessID});
}

uint32_t TFuncoes::CriaProcesso(const TComando& pCommand) {
    return static_cast<uint32_t>(TProcessoFilho::IniciaSemAguardar(pCommand));
}

THandleJanela TFuncoes::GetHWNDFromPID(uint32_t) { return 0; }

void TFuncoes::SetaFocoProcessoExterno(THandleJanela) {}

bool TFuncoes::IniciarServico(const std::string&) { return false; }

bool TFuncoes::PararServico(const std::string&) { return false; }

TStatusServico TFuncoes::VerificaServico(const std::string&) { return TStatusServico::ssIndefinido; }

}  // namespace tv
