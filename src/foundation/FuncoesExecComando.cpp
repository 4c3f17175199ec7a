// The child-process runner of TFuncoes and the stop that ends its children.
//
// A registered child is never reaped while its entry is in the list: the
// runner waits for its end without reaping it, removes the entry under the
// lock and only then reaps it. The stop signals only children whose entry it
// finds in the list, so it never signals a pid that could already name
// another process.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "foundation/Funcoes.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/ProcessosDoSistema.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"

namespace tv {

namespace {

constexpr size_t TamanhoBloco = 4096;
constexpr auto EsperaPorPassada = std::chrono::milliseconds(100);
constexpr auto PausaAposEsvaziar = std::chrono::milliseconds(1000);

// The output file of one run, created (or emptied) at once; each chunk is
// appended as it arrives.
TDescritorArquivo CriaArquivoSaida(const std::string& pCaminho) {
    TDescritorArquivo arquivo = TDescritorArquivo::Abre(pCaminho, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!arquivo.Aberto())
        throw EInOutError("Não foi possível criar o arquivo de saída \"" + pCaminho + "\": " + ErroDoSistema());
    return arquivo;
}

}  // namespace

bool TFuncoes::Bloqueado() const {
    std::lock_guard<std::mutex> guarda(vTravaExecComando);
    return vBloqueiaNovosProcessos_ExecComando;
}

std::unique_ptr<TProcessoFilho> TFuncoes::IniciaERegistra(const TComando& pComando, TProcessoFilho::TSaida pSaida) {
    // Held from the test of the block through the registration: a stop
    // running meanwhile either finds the child in the list or has set the
    // block before the test.
    std::lock_guard<std::mutex> guarda(vTravaExecComando);
    if (vBloqueiaNovosProcessos_ExecComando) return nullptr;
    auto filho = TProcessoFilho::Inicia(pComando, pSaida);
    if (!filho) return nullptr;
    TInfoProcesso_ExecComando info;
    info.ProcessName = CaminhoExecutavelDoProcesso(filho->Pid());
    // A child that already ended cannot be read any more; a program named by
    // its path is then known without asking.
    if (info.ProcessName.empty() && pComando.Argumentos.front().find('/') != std::string::npos) {
        std::error_code erro;
        const auto caminho = std::filesystem::weakly_canonical(pComando.Argumentos.front(), erro);
        if (!erro) info.ProcessName = caminho.string();
    }
    info.ProcessInfo.ProcessId = filho->Pid();
    vInfoProcessos_ExecComando.push_back(std::move(info));
    return filho;
}

bool TFuncoes::DesregistraERecolhe(TProcessoFilho& pFilho) {
    pFilho.AguardaTermino();
    bool registrado = false;
    {
        std::lock_guard<std::mutex> guarda(vTravaExecComando);
        const auto entrada = std::find_if(
            vInfoProcessos_ExecComando.begin(), vInfoProcessos_ExecComando.end(),
            [&](const TInfoProcesso_ExecComando& i) { return i.ProcessInfo.ProcessId == pFilho.Pid(); });
        if (entrada != vInfoProcessos_ExecComando.end()) {
            vInfoProcessos_ExecComando.erase(entrada);
            registrado = true;
        }
    }
    const TFimProcesso fim = pFilho.Recolhe();
    // A child whose entry the stop removed was ended by the stop: it failed,
    // whatever its exit code.
    return registrado && fim.Sucesso();
}

bool TFuncoes::ExecComandoECapturaSaida(const TComando& pComando,
                                        const TCallBackSaida_ExecComando& pCallBackSaida_ExecComando,
                                        const std::string& pCaminhoArquivoSaida_ExecComando) {
    if (Bloqueado()) return false;
    // Made before the start, so that a file that cannot be created starts
    // nothing.
    TDescritorArquivo arquivo;
    if (!AparaBrancos(pCaminhoArquivoSaida_ExecComando).empty()) arquivo = CriaArquivoSaida(pCaminhoArquivoSaida_ExecComando);

    auto filho = IniciaERegistra(pComando, TProcessoFilho::TSaida::Capturada);
    if (!filho) return false;
    try {
        char bloco[TamanhoBloco];
        bool terminou = false;
        for (;;) {
            // Once the child has ended, what is already in the pipe is read
            // without waiting: something it started may keep the pipe open.
            const long lidos = filho->LeSaida(bloco, sizeof bloco, terminou ? std::chrono::milliseconds(0)
                                                                            : EsperaPorPassada);
            if (lidos > 0) {
                const std::string texto(bloco, ::strnlen(bloco, static_cast<size_t>(lidos)));
                if (pCallBackSaida_ExecComando) pCallBackSaida_ExecComando(texto);
                if (arquivo.Aberto() && !arquivo.EscreveTudo(texto.data(), texto.size()))
                    throw EInOutError("Não foi possível gravar o arquivo de saída \"" +
                                      pCaminhoArquivoSaida_ExecComando + "\": " + ErroDoSistema());
                continue;
            }
            if (lidos < 0 || terminou) break;
            terminou = filho->Terminou();
        }
    } catch (...) {
        filho->Encerra();
        DesregistraERecolhe(*filho);
        throw;
    }
    arquivo.Fecha();
    return DesregistraERecolhe(*filho);
}

bool TFuncoes::ExecComando(const TComando& pComando) {
    auto filho = IniciaERegistra(pComando, TProcessoFilho::TSaida::Herdada);
    return filho && DesregistraERecolhe(*filho);
}

void TFuncoes::FinalizarProcessos_ExecComando(int32_t pSegundosBloqueioNovosProcessos_ExecComando) {
    const bool bloqueia = pSegundosBloqueioNovosProcessos_ExecComando >= 0;
    const auto pausa = std::chrono::milliseconds(int64_t{pSegundosBloqueioNovosProcessos_ExecComando} * 1000);
    if (bloqueia) {
        std::lock_guard<std::mutex> guarda(vTravaExecComando);
        vBloqueiaNovosProcessos_ExecComando = true;
    }
    const auto liberaAposPausa = [&] {
        if (!bloqueia) return;
        RelogioAtual()->Dorme(pausa);
        std::lock_guard<std::mutex> guarda(vTravaExecComando);
        vBloqueiaNovosProcessos_ExecComando = false;
    };
    try {
        for (;;) {
            bool esvaziou = false;
            {
                std::lock_guard<std::mutex> guarda(vTravaExecComando);
                if (vInfoProcessos_ExecComando.empty()) break;
                EncerraGrupoDoFilho(vInfoProcessos_ExecComando.front().ProcessInfo.ProcessId);
                vInfoProcessos_ExecComando.erase(vInfoProcessos_ExecComando.begin());
                esvaziou = vInfoProcessos_ExecComando.empty();
            }
            if (esvaziou) RelogioAtual()->Dorme(PausaAposEsvaziar);
        }
    } catch (...) {
        liberaAposPausa();
        throw;
    }
    liberaAposPausa();
}

std::vector<TInfoProcesso_ExecComando> TFuncoes::InfoProcessos_ExecComando() const {
    std::lock_guard<std::mutex> guarda(vTravaExecComando);
    return vInfoProcessos_ExecComando;
}

}  // namespace tv
