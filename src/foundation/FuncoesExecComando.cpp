// The child-process runner of TFuncoes and the stop that ends its children.
//
// A registered child is never reaped while its entry is in the list: the
// runner waits for its end without reaping it, removes the entry under the
// lock and only then reaps it. The stop signals only children whose entry it
// finds in the list, so it never signals a pid that could already name
// another process.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "foundation/Funcoes.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/ProcessosDoSistema.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"

namespace tv {

namespace {

constexpr size_t TamanhoBlocoSaida = 4096;
constexpr auto EsperaPorPassada = std::chrono::milliseconds(100);
constexpr auto PausaAposEsvaziar = std::chrono::milliseconds(1000);

// The output file of one run, created anew at once (an older file of that
// name goes first); each chunk is appended as it arrives. It lies in the
// work folder, which the Firebird server's group may write, so it is
// created the one way nothing planted at the name can redirect
// (SubstituiPorArquivoNovo): a link there, also one planted again after
// the older file went, would have the tool's output fill a file elsewhere,
// and a FIFO would hand it to whoever reads. Mode 0600: the output of gbak
// names the database's tables. pLeitura: a second descriptor of the file,
// for the caller to read it back, goes there.
TDescritorArquivo CriaArquivoSaida(const std::string& pCaminho, TDescritorArquivo* pLeitura) {
    const auto falha = [&](const std::string& pMotivo) {
        return EInOutError("Não foi possível criar o arquivo de saída \"" + pCaminho + "\": " + pMotivo);
    };
    TArquivoRegular arquivo = SubstituiPorArquivoNovo(pCaminho, pLeitura ? O_RDWR : O_WRONLY, 0600);
    if (!arquivo.Aberto()) throw falha(arquivo.Motivo());
    if (pLeitura) {
        TArquivoRegular copia = DuplicaArquivoRegular(arquivo.Arquivo.Descritor());
        if (!copia.Aberto()) throw falha(copia.Motivo());
        *pLeitura = std::move(copia.Arquivo);
    }
    return std::move(arquivo.Arquivo);
}

// A descriptor that becomes readable when the run is cancelled, so that the
// runner's wait for its child wakes at once; none without a cancellation.
class TDespertador {
public:
    explicit TDespertador(const TSinalParada* pCancelamento) {
        if (!pCancelamento) return;
        vDescritor = TDescritorArquivo(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (vDescritor.Aberto())
            vInscricao = pCancelamento->Inscreve([descritor = vDescritor.Descritor()] {
                const uint64_t um = 1;
                [[maybe_unused]] const ssize_t escrito = ::write(descritor, &um, sizeof um);
            });
    }
    int Descritor() const { return vDescritor.Descritor(); }

private:
    TDescritorArquivo vDescritor;
    TSinalParada::TInscricao vInscricao;  // released before the descriptor closes
};

}  // namespace

bool TFuncoes::Bloqueado() const {
    std::lock_guard<std::mutex> guarda(vTravaExecComando);
    return vBloqueiaNovosProcessos_ExecComando;
}

std::unique_ptr<TProcessoFilho> TFuncoes::IniciaERegistra(const TComando& pComando, TProcessoFilho::TSaida pSaida,
                                                          bool* pBloqueado, std::string* pErro) {
    // Held from the test of the block through the registration: a stop
    // running meanwhile either finds the child in the list or has set the
    // block before the test.
    std::lock_guard<std::mutex> guarda(vTravaExecComando);
    if (pBloqueado) *pBloqueado = vBloqueiaNovosProcessos_ExecComando;
    if (vBloqueiaNovosProcessos_ExecComando) return nullptr;
    auto filho = TProcessoFilho::Inicia(pComando, pSaida, pErro);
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

TFimProcesso TFuncoes::DesregistraERecolhe(TProcessoFilho& pFilho, bool& pRegistrado) {
    pFilho.AguardaTermino();
    pRegistrado = false;
    {
        std::lock_guard<std::mutex> guarda(vTravaExecComando);
        const auto entrada = std::find_if(
            vInfoProcessos_ExecComando.begin(), vInfoProcessos_ExecComando.end(),
            [&](const TInfoProcesso_ExecComando& i) { return i.ProcessInfo.ProcessId == pFilho.Pid(); });
        if (entrada != vInfoProcessos_ExecComando.end()) {
            vInfoProcessos_ExecComando.erase(entrada);
            pRegistrado = true;
        }
    }
    return pFilho.Recolhe();
}

bool TFuncoes::DesregistraERecolhe(TProcessoFilho& pFilho) {
    bool registrado = false;
    const TFimProcesso fim = DesregistraERecolhe(pFilho, registrado);
    // A child whose entry the stop removed was ended by the stop: it failed,
    // whatever its exit code.
    return registrado && fim.Sucesso();
}

bool TFuncoes::ExecComandoECapturaSaida(const TComando& pComando,
                                        const TCallBackSaida_ExecComando& pCallBackSaida_ExecComando,
                                        const std::string& pCaminhoArquivoSaida_ExecComando) {
    return ExecComandoECapturaSaida(pComando, pCallBackSaida_ExecComando, pCaminhoArquivoSaida_ExecComando,
                                    TControleExecucao{});
}

bool TFuncoes::ExecComandoECapturaSaida(const TComando& pComando,
                                        const TCallBackSaida_ExecComando& pCallBackSaida_ExecComando,
                                        const std::string& pCaminhoArquivoSaida_ExecComando,
                                        const TControleExecucao& pControle, TResultadoExecucao* pResultado,
                                        TDescritorArquivo* pArquivoSaida) {
    const auto responde = [&](TFimExecucao pFim, int pCodigo = 0, const std::string& pDetalhe = {}) {
        const TResultadoExecucao resultado = ResultadoExecucao(pFim, pCodigo, pControle, pDetalhe);
        if (pResultado) *pResultado = resultado;
        return resultado.Sucesso();
    };
    if (Bloqueado()) return responde(TFimExecucao::Bloqueado);
    if (pControle.Cancelamento && pControle.Cancelamento->Parado()) return responde(TFimExecucao::Cancelado);
    // Made before the start, so that a file that cannot be created starts
    // nothing.
    TDescritorArquivo arquivo;
    if (!AparaBrancos(pCaminhoArquivoSaida_ExecComando).empty())
        arquivo = CriaArquivoSaida(pCaminhoArquivoSaida_ExecComando, pArquivoSaida);
    const TDespertador despertador(pControle.Cancelamento);
    const std::shared_ptr<const Relogio> relogio = RelogioAtual();

    bool bloqueado = false;
    std::string erro;
    auto filho = IniciaERegistra(pComando, TProcessoFilho::TSaida::Capturada, &bloqueado, &erro);
    if (!filho) return responde(bloqueado ? TFimExecucao::Bloqueado : TFimExecucao::FalhaInicio, 0, erro);
    const bool temLimite = pControle.TempoLimite.has_value();
    const TInstante limite = relogio->Continuo() + pControle.TempoLimite.value_or(std::chrono::milliseconds(0));

    std::optional<TFimExecucao> interrupcao;
    try {
        char bloco[TamanhoBlocoSaida];
        // Hands on what the pipe holds now, and no more: something the child
        // left running may keep writing.
        const auto drena = [&] {
            for (size_t pendentes = filho->SaidaPendente(); pendentes > 0;) {
                const long lidos = filho->LeSaida(bloco, std::min(pendentes, sizeof bloco));
                if (lidos <= 0) break;
                pendentes -= std::min(pendentes, static_cast<size_t>(lidos));
                const std::string texto(bloco, ::strnlen(bloco, static_cast<size_t>(lidos)));
                if (pCallBackSaida_ExecComando) pCallBackSaida_ExecComando(texto);
                if (arquivo.Aberto() && !arquivo.EscreveTudo(texto.data(), texto.size()))
                    throw EInOutError("Não foi possível gravar o arquivo de saída \"" +
                                      pCaminhoArquivoSaida_ExecComando + "\": " + ErroDoSistema());
            }
        };
        for (;;) {
            std::chrono::milliseconds espera = EsperaPorPassada;
            if (temLimite)
                espera = std::min(espera, std::chrono::ceil<std::chrono::milliseconds>(limite - relogio->Continuo()));
            filho->AguardaAtividade(espera, despertador.Descritor());
            const bool terminou = filho->Terminou();
            if (!terminou && pControle.Cancelamento && pControle.Cancelamento->Parado())
                interrupcao = TFimExecucao::Cancelado;
            else if (!terminou && temLimite && relogio->Continuo() >= limite)
                interrupcao = TFimExecucao::TempoEsgotado;
            // Once the child has ended (or is being ended), what it left
            // running in its group ends with it: it would hold the pipe and
            // write on into a file that nobody reads.
            if (terminou || interrupcao) filho->Encerra();
            // The drain of the pass in which the child ended is the last one.
            drena();
            if (terminou || interrupcao) break;
        }
    } catch (...) {
        filho->Encerra();
        DesregistraERecolhe(*filho);
        throw;
    }
    arquivo.Fecha();
    bool registrado = false;
    const TFimProcesso fim = DesregistraERecolhe(*filho, registrado);
    if (interrupcao) return responde(*interrupcao);
    if (!registrado) return responde(TFimExecucao::EncerradoPelaParada);
    if (fim.PorSinal) return responde(TFimExecucao::Sinal, fim.Codigo);
    if (fim.Codigo != 0) return responde(TFimExecucao::CodigoSaida, fim.Codigo);
    return responde(TFimExecucao::Sucesso);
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
