/*
 * Finds newer versions of the program, downloads them and puts them in place of the local
 * executable. The two VerificaAtualizacao methods ask a web service and pass a newer version's
 * address to BaixaEExtrai, which fills VERSOES_N below the local folder. AtualizaVersaoLocal and
 * AtualizaVersaoLocalBaixada later compare file dates and install through Instala, with
 * VERSOES_OLD as the folder for old versions. State flags link the two halves and tell
 * SuspendeTarefasAgendadas when to hold other work back. Failures are mostly logged and turned
 * into a false result rather than raised.
 */
#include "service/ws/AtualizacaoAutomatica.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "foundation/Conexao.h"
#include "foundation/Funcoes.h"
#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/ClienteHttp.h"
#include "platform/CodificacaoUrl.h"
#include "platform/IniArquivo.h"
#include "platform/PastaAplicacao.h"
#include "platform/Texto.h"
#include "service/ws/AssinaturaVersao.h"
#include "service/ws/CaminhoVersoes.h"
#include "service/ws/ExtracaoZip.h"
#include "service/ws/InstalaVersao.h"
#include "service/ws/WebServiceConfluxo.h"

namespace tv::ws {

namespace {

namespace fs = std::filesystem;

constexpr const char* PastaNovas = "VERSOES_N/";
constexpr const char* PastaAntigas = "VERSOES_OLD/";
// A version may be large and the line slow: a download runs as long as it
// keeps moving (at least 1 KiB/s over any minute), and a reply larger than
// any version of the program fails instead of filling the disk.
constexpr std::chrono::seconds TempoConexaoDownload{30};
constexpr long VelocidadeMinimaDownload = 1024;
constexpr std::chrono::seconds TempoVelocidadeMinimaDownload{60};
// There is no total time limit, so this size also bounds the duration: 256 MiB at the minimum 1
// KiB/s is 262144 s, about 73 hours.
constexpr uint64_t LimiteDownload = 256ull * 1024 * 1024;

// Gives the folder with its trailing slash, ready for a name to be appended: "/opt/app/prog" gives
// "/opt/app/" and "/prog" gives "/". A bare name gives an empty text, which leaves later paths
// relative to the current folder.
std::string PastaDe(const std::string& pArquivo) {
    const std::string pasta = fs::path(pArquivo).parent_path().string();
    return pasta.empty() || pasta.back() == '/' ? pasta : pasta + "/";
}

std::string NomeDe(const std::string& pArquivo) { return fs::path(pArquivo).filename().string(); }

// A file whose date cannot be read is never newer, while a reference whose date cannot be read
// makes any readable file newer, so a missing local executable counts as outdated. Equal dates are
// not newer.
bool MaisNovo(const std::string& pArquivo, const std::string& pReferencia) {
    std::error_code erro;
    const auto data = fs::last_write_time(pArquivo, erro);
    if (erro) return false;
    const auto referencia = fs::last_write_time(pReferencia, erro);
    return erro || data > referencia;
}

// GET of pURL into pArquivo (replaced whole, only once the transfer is
// complete). Raises EFalhaTransporteHttp or Exception "HTTP <status>".
void BaixaParaArquivo(const std::string& pURL, const std::string& pArquivo, const std::string& pArquivoCA) {
    TRequisicaoHttp requisicao;
    requisicao.Url = pURL;
    requisicao.ArquivoCA = pArquivoCA;
    requisicao.TempoLimite = std::chrono::milliseconds(0);
    requisicao.TempoConexao = TempoConexaoDownload;
    requisicao.VelocidadeMinima = VelocidadeMinimaDownload;
    requisicao.TempoVelocidadeMinima = TempoVelocidadeMinimaDownload;
    requisicao.LimiteResposta = LimiteDownload;
    requisicao.ArquivoResposta = pArquivo;  // streamed to disk, never held in memory
    const TRespostaHttp resposta = ExecutaHttp(requisicao);
    // Only 200 counts as a delivered file; other successful statuses, such as 204, raise too. The
    // server's own status line is preferred as the message when there is one.
    if (resposta.Status != 200)
        throw Exception(resposta.LinhaStatus.empty() ? "HTTP " + std::to_string(resposta.Status) : resposta.LinhaStatus);
}

bool EhZip(const std::string& pArquivo) {
    return IguaisSemCaixaAscii(fs::path(pArquivo).extension().string(), ".zip");
}

// Both removals ignore errors, so a signature that was never there does no harm and a file that
// cannot be deleted does not undo an installation already made.
void RemoveComAssinatura(const std::string& pArquivo) {
    std::error_code erro;
    fs::remove(pArquivo, erro);
    fs::remove(ArquivoAssinatura(pArquivo), erro);
}

// Clears the three version flags when it goes out of scope.
class LimpaAoSair {
public:
    // Runs whatever it is given, on every way out of the scope, exceptions included: the
    // installing methods clear the version flags with it, and BaixaVersao lowers its download
    // flag. The function must not raise, since it runs in a destructor.
    explicit LimpaAoSair(std::function<void()> pLimpa) : vLimpa(std::move(pLimpa)) {}
    ~LimpaAoSair() { vLimpa(); }
    LimpaAoSair(const LimpaAoSair&) = delete;
    LimpaAoSair& operator=(const LimpaAoSair&) = delete;

private:
    std::function<void()> vLimpa;
};

}  // namespace

// The query and fragment are cut before decoding, so an encoded "?" inside the name survives. The
// result is a bare name, or empty when none can be used, and callers must test for empty before
// joining it to a folder.
std::string NomeArquivoDaUrl(const std::string& pURL) {
    std::string caminho = pURL.substr(0, pURL.find_first_of("?#"));
    std::string nome = DecodificaUrl(TFuncoes::ExtractFileNameFromURL(caminho));
    // A decoded name may still hold separators of either kind.
    const size_t separador = nome.find_last_of("/\\");
    // This comes after decoding because "a%2Fb.zip" only then shows its slash; what stays is
    // "b.zip", which cannot leave the target folder.
    if (separador != std::string::npos) nome = nome.substr(separador + 1);
    // The dot names would point at a folder, and a zero byte would cut the path short in system
    // calls.
    if (nome.empty() || nome == "." || nome == ".." || nome.find('\0') != std::string::npos) return {};
    return nome;
}

TAtualizacaoAutomaticaService& TAtualizacaoAutomaticaService::get() {
    // Built at the first call, which the language makes safe against concurrent callers, with the
    // settings read at that moment. It is never deleted, so threads still running while the
    // process exits can go on using it.
    static TAtualizacaoAutomaticaService* const instancia =
        new TAtualizacaoAutomaticaService(LeConfiguracaoServicosWeb());
    return *instancia;
}

// vRegistro is built from the member, not from the parameter, which has been moved from by then.
// This relies on vConfiguracao being declared before vRegistro in the class, as members are
// initialized in declaration order.
TAtualizacaoAutomaticaService::TAtualizacaoAutomaticaService(TConfiguracaoServicosWeb pConfiguracao)
    : vConfiguracao(std::move(pConfiguracao)),
      vRegistro(vConfiguracao),
      vCaminhoPastaLocal(TFuncoes::RetornaCaminhoAplicacaoAtual()) {}

std::string TAtualizacaoAutomaticaService::CaminhoPastaLocal() const {
    std::lock_guard trava(vTrava);
    return vCaminhoPastaLocal;
}

// The folders for new and old versions are derived from this path at each call, so changing it
// moves both at once, for downloads as well as installations.
void TAtualizacaoAutomaticaService::SetCaminhoPastaLocal(const std::string& pCaminho) {
    std::lock_guard trava(vTrava);
    vCaminhoPastaLocal = pCaminho;
}

std::string TAtualizacaoAutomaticaService::PastaVersoesNovas() const { return CaminhoPastaLocal() + PastaNovas; }

std::string TAtualizacaoAutomaticaService::PastaVersoesAntigas() const { return CaminhoPastaLocal() + PastaAntigas; }

// A version that is downloaded but not ready does not hold the scheduled tasks back by itself; one
// that is ready does, until LimpaFlagsVersao runs.
bool TAtualizacaoAutomaticaService::SuspendeTarefasAgendadas() const {
    return vVerificandoAtualizacao || vRealizandoDownloadVersao ||
           (vTemNovaVersaoBaixada && vNovaVersaoBaixadaProntaParaAtualizacao);
}

void TAtualizacaoAutomaticaService::LimpaFlagsVersao() {
    vTemNovaVersaoDisponivel = false;
    vTemNovaVersaoBaixada = false;
    vNovaVersaoBaixadaProntaParaAtualizacao = false;
}

// ---- Checking and downloading ---------------------------------------------------

bool TAtualizacaoAutomaticaService::VerificaAtualizacao(int32_t pCodCategoria, const std::string& pVersaoLocal,
                                                        const std::string& pComplemento, bool pRealizarDownload) {
    // Flags of an earlier check are dropped first, so what stands afterwards describes this check
    // alone. The return value is false on every path; the findings are in the flags.
    LimpaFlagsVersao();
    vVerificandoAtualizacao = true;
    try {
        if (AparaBrancos(vConfiguracao.EnderecoWSAtualizacao).empty())
            throw Exception("endereço do serviço de atualização não configurado (EnderecoWSAtualizacao)");
        const auto cliente = CriaClienteWebServiceConfluxo(true, vConfiguracao.EnderecoWSAtualizacao,
                                                           vConfiguracao.EnderecoLocalWSConfluxo,
                                                           vConfiguracao.ArquivoCA);
        const ArquivoItem item = cliente->retornaVersao(pCodCategoria, pComplemento);
        LogArquivo().Debug(this, "Versão retornada com sucesso. Versão Web: " + item.versao + ". " +
                                     "Complemento: " + item.complemento);
        LogArquivo().Debug(this, "Verificando novas versões: Versão Local: " + pVersaoLocal +
                                     " / Versão Web: " + item.versao + ". " + "Complemento: " + item.complemento);
        // Strictly greater: an equal version is not fetched again. The available flag is set even
        // when no download was asked for or the download then fails.
        if (TFuncoes::VersaoEmNumero(item.versao) > TFuncoes::VersaoEmNumero(pVersaoLocal)) {
            vTemNovaVersaoDisponivel = true;
            if (pRealizarDownload) {
                std::string site = Apara(vConfiguracao.SiteVersoes);
                if (site.empty()) throw Exception("endereço do site de versões não configurado (SiteVersoes)");
                while (!site.empty() && site.back() == '/') site.pop_back();
                // Each segment is encoded by itself, so a slash or question mark inside a
                // description or file name cannot change the structure of the address.
                const std::string url = site + "/documentos/" + CodificaSegmentoUrl(item.arquivoCabecalho.descricao) +
                                        "/" + CodificaSegmentoUrl(item.nome);
                LogArquivo().Debug(this, "A Versão Web é mais nova que a Versão Local. Complemento: " +
                                             item.complemento + ". Realizando download: " +
                                             EnderecoSemCredenciais(url));
                BaixaEExtrai(url);
            }
        } else {
            LogArquivo().Debug(this, "A Versão Local é igual ou mais nova que a Versão Web. Complemento: " +
                                         item.complemento + ".");
        }
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, "Falha ao obter informações de nova versão. Motivo: " + std::string(e.what()) +
                                    ". Grupo/Complemento: " + std::to_string(pCodCategoria) + "/" + pComplemento);
    }
    // Lowered only here, after success and failure alike. During a download it stays up through
    // the extraction too, which covers the time when the download flag is already down and the
    // version is not yet marked ready.
    vVerificandoAtualizacao = false;
    return false;
}

// Compares the running program's own version with each module of the client's record. An empty
// pCodSistema matches every module; otherwise the code must be equal after trimming.
bool TAtualizacaoAutomaticaService::VerificaAtualizacao(const std::string& pCNPJ, const std::string& pCodSistema,
                                                        bool pRealizarDownload) {
    LimpaFlagsVersao();
    vVerificandoAtualizacao = true;
    try {
        const TInfoCliente cliente = vRegistro.InfoCliente(pCNPJ);
        const std::string sistema = Apara(pCodSistema);
        for (const TInfoModulo& modulo : cliente.ListaModulos) {
            const std::string link = Apara(modulo.LinkDownload);
            // A module is passed over when it has no link, belongs to another system or offers
            // nothing newer than VersaoSistema. The versions are compared as numbers, not as text.
            if (link.empty() || (!sistema.empty() && sistema != modulo.CodSistema) ||
                TFuncoes::VersaoEmNumero(VersaoSistema) >= TFuncoes::VersaoEmNumero(modulo.VersaoDisponivel))
                continue;
            vTemNovaVersaoDisponivel = true;
            // A failed download or extraction is logged inside and does not raise, so the loop
            // goes on to the next module.
            if (pRealizarDownload) BaixaEExtrai(link);
        }
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, "Falha ao obter informações de nova versão. Motivo: " + std::string(e.what()));
    }
    vVerificandoAtualizacao = false;
    return false;
}

void TAtualizacaoAutomaticaService::BaixaEExtrai(const std::string& pURL) {
    std::string arquivo;
    if (!BaixaVersao(pURL, arquivo)) return;
    vTemNovaVersaoBaixada = true;
    // Ready depends on the extraction: an archive that cannot be unpacked leaves the version
    // downloaded but not ready, and the scheduled tasks are not held back for it.
    vNovaVersaoBaixadaProntaParaAtualizacao = ExtraiArquivo(arquivo, PastaVersoesNovas(), true);
}

// Fills pArquivo just before the transfer starts, so it may name a file even when the result is
// false; callers must look at the result first.
bool TAtualizacaoAutomaticaService::BaixaVersao(const std::string& pURL, std::string& pArquivo) {
    vRealizandoDownloadVersao = true;
    // Declared before the first early return, so the download flag falls on every exit below.
    const LimpaAoSair fim([this] { vRealizandoDownloadVersao = false; });
    const std::string pasta = PastaVersoesNovas();
    std::error_code erro;
    fs::create_directories(pasta, erro);
    if (erro || !fs::is_directory(pasta, erro)) {
        LogArquivo().Erro(this, "Não foi possível criar diretório de novas versões.");
        return false;
    }
    // Log lines use this form of the address, while the request itself needs the full pURL.
    const std::string endereco = EnderecoSemCredenciais(pURL);
    const std::string nome = NomeArquivoDaUrl(pURL);
    if (nome.empty()) {
        LogArquivo().Erro(this, "Erro ao realizar download de versão: o endereço não nomeia um arquivo: " + endereco);
        return false;
    }
    // Plain http is refused before any request is sent. The signature fetched below derives its
    // address from the same pURL, so this one test covers both transfers.
    if (!EnderecoHttps(pURL)) {
        LogArquivo().Erro(this, "Erro ao realizar download de versão (SSL): versões só são baixadas por https: " +
                                    endereco);
        return false;
    }
    pArquivo = pasta + nome;
    LogArquivo().Debug(this, "Realizando download do arquivo " + endereco);
    try {
        BaixaParaArquivo(pURL, pArquivo, vConfiguracao.ArquivoCA);
        if (!EhZip(pArquivo)) {
            // A program that comes unpacked brings its signature beside it.
            const std::string assinatura = ArquivoAssinatura(pArquivo);
            // A signature left by an earlier download of the same name would not belong to the new
            // file, and would remain if the fetch below failed.
            fs::remove(assinatura, erro);
            try {
                // The suffix belongs to the path, not to the query: "app?x=1" becomes
                // "app.sig?x=1". With neither query nor fragment, the position is the length of
                // the address and ".sig" lands at the end.
                const size_t consulta = std::min(pURL.find_first_of("?#"), pURL.size());
                BaixaParaArquivo(pURL.substr(0, consulta) + ".sig" + pURL.substr(consulta), assinatura,
                                 vConfiguracao.ArquivoCA);
            } catch (const std::exception& e) {
                // A missing signature does not fail the download: the program file stays and the
                // method still answers true.
                LogArquivo().Alerta(this, "Assinatura da versão não obtida (" + endereco + ".sig): " + e.what());
            }
        }
        LogArquivo().Debug(this, "Download do arquivo " + nome + " concluido.");
        return true;
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, "Erro ao realizar download de versão (SSL): " + std::string(e.what()));
        return false;
    }
}

bool TAtualizacaoAutomaticaService::ExtraiArquivo(const std::string& pCaminhoArquivo, const std::string& pPastaDestino,
                                                  bool pDeletaArquivoZip) {
    try {
        const std::string extensao = MaiusculasAscii(fs::path(pCaminhoArquivo).extension().string());
        if (extensao == ".ZIP") {
            LogArquivo().Debug(this, "O arquivo " + pCaminhoArquivo + " foi extraído na pasta " + pPastaDestino);
            ExtraiZip(pCaminhoArquivo, pPastaDestino);
            std::error_code erro;
            // Failing to delete the archive is ignored, since its content is already in place.
            if (pDeletaArquivoZip) fs::remove(pCaminhoArquivo, erro);
            return true;
        }
        // This format is not unpacked; the false result keeps the version from being marked ready.
        if (extensao == ".RAR") return false;
        const fs::path destino = fs::path(pPastaDestino) / fs::path(pCaminhoArquivo).filename();
        std::error_code erro;
        // A program downloaded unpacked already lies in the destination folder, and copying a file
        // onto itself would raise an error. A destination that does not exist yet is not
        // equivalent, so the copy goes ahead.
        if (fs::equivalent(pCaminhoArquivo, destino, erro)) return true;
        return fs::copy_file(pCaminhoArquivo, destino, fs::copy_options::overwrite_existing);
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, "Falha ao extrair arquivo. " + std::string(e.what()));
        return false;
    }
}

// ---- Local versions ---------------------------------------------------------------

std::string TAtualizacaoAutomaticaService::RetornaCaminhoVersoes() {
    try {
        const auto conexao = TConexao::get().CreateConnection();
        // Having no connection, like a failed read, gives an empty path, which TemNovaVersaoLocal
        // reports as a path not informed.
        return conexao ? LeCaminhoVersoes(*conexao) : "";
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, "Erro ao buscar caminho de novas versões:" + std::string(e.what()));
        return {};
    }
}

bool TAtualizacaoAutomaticaService::ComparaDatas(const std::string& pCopia, const std::string& pCaminhoExeLocal,
                                                 const std::string& pOrigem) {
    LogArquivo().Debug(this, "Comparando data dos executáveis.");
    const bool novo = MaisNovo(pCopia, pCaminhoExeLocal);
    LogArquivo().Debug(this, "Resultado da comparação de datas dos executáveis: " +
                                 (novo ? "O executável " + pOrigem +
                                             " é mais novo do que o executável local. Executável local está "
                                             "desatualizado."
                                       : "O executável local é mais novo do que o executável " + pOrigem +
                                             ". Executável local já está atualizado."));
    return novo;
}

bool TAtualizacaoAutomaticaService::TemNovaVersaoLocal(const std::string& pCaminhoExeLocal,
                                                       std::string& pCaminhoVersoes, bool pUtilizaCaminhoFixo) {
    LogArquivo().Debug(this, "Validando se tem nova versão.");
    // With the fixed path, "/opt/app/prog" looks in "/opt/app/VERSOES_N/"; otherwise the folder
    // comes from the database. The choice is handed back through pCaminhoVersoes, so
    // AtualizaVersaoLocal installs from the folder that was examined.
    pCaminhoVersoes = pUtilizaCaminhoFixo ? PastaDe(pCaminhoExeLocal) + PastaNovas : RetornaCaminhoVersoes();
    if (AparaBrancos(pCaminhoVersoes).empty()) {
        LogArquivo().Erro(this, "Caminho de versões não informado.");
        return false;
    }
    // Must come before the uses of PastaVersoesAntigas below, which would otherwise point below
    // the previous local folder.
    SetCaminhoPastaLocal(PastaDe(pCaminhoExeLocal));
    std::error_code erro;
    if (!fs::is_directory(PastaVersoesAntigas(), erro)) {
        LogArquivo().Debug(this, "Criando diretório VERSOES_OLD");
        fs::create_directories(PastaVersoesAntigas(), erro);
    }
    // The name is appended directly, so the folder must end with a slash. The candidate must carry
    // the same file name as the local executable.
    const std::string rede = pCaminhoVersoes + NomeDe(pCaminhoExeLocal);
    if (!fs::exists(rede, erro)) {
        LogArquivo().Debug(this, "Executável da rede: " + rede + ". Não foi encontrado.");
        return false;
    }
    return ComparaDatas(rede, pCaminhoExeLocal, "da rede");
}

bool TAtualizacaoAutomaticaService::TemNovaVersaoLocalBaixada(const std::string& pCaminhoExeLocal,
                                                              const std::string&) {
    LogArquivo().Debug(this, "Validando se tem nova versão baixada.");
    if (AparaBrancos(pCaminhoExeLocal).empty()) {
        LogArquivo().Erro(this, "Caminho do executável local não informado.");
        return false;
    }
    SetCaminhoPastaLocal(PastaDe(pCaminhoExeLocal));
    LogArquivo().Debug(this, "Executável local: " + pCaminhoExeLocal);
    // Depends on the local folder set just above: the download is looked for beside the given
    // executable, under the same file name.
    const std::string baixado = PastaVersoesNovas() + NomeDe(pCaminhoExeLocal);
    LogArquivo().Debug(this, "Executável baixado: " + baixado);
    std::error_code erro;
    if (!fs::exists(baixado, erro)) {
        LogArquivo().Debug(this, "Executável baixado: " + baixado + ". Não foi encontrado.");
        return false;
    }
    return ComparaDatas(baixado, pCaminhoExeLocal, "baixado");
}

bool TAtualizacaoAutomaticaService::Instala(const std::string& pNovo, const std::string& pCaminhoExeLocal) {
    std::error_code erro;
    // The path through TemNovaVersaoLocalBaixada arrives without having made this folder. One that
    // already exists is not an error.
    fs::create_directories(PastaVersoesAntigas(), erro);
    std::string motivo;
    if (InstalaVersao(pNovo, pCaminhoExeLocal, PastaVersoesAntigas(), vConfiguracao.ChavePublicaAtualizacao, motivo))
        return true;
    LogArquivo().Erro(this, "Atualização não realizada: " + motivo);
    return false;
}

bool TAtualizacaoAutomaticaService::AtualizaVersaoLocal(const std::string& pCaminhoExeLocal, bool pUtilizaCaminhoFixo) {
    // Clears the flags on refusal and failure as well as on success, so a version that could not
    // be installed does not keep the scheduled tasks suspended.
    const LimpaAoSair fim([this] { LimpaFlagsVersao(); });
    std::string versoes;
    if (!TemNovaVersaoLocal(pCaminhoExeLocal, versoes, pUtilizaCaminhoFixo)) {
        LogArquivo().Debug(this, "Processo de atualização não será realizado.");
        return false;
    }
    const std::string rede = versoes + NomeDe(pCaminhoExeLocal);
    if (!Instala(rede, pCaminhoExeLocal)) return false;
    LogArquivo().Debug(this, "Atualização concluída.");
    // Reached only after a successful installation; a failed one leaves the files for another try.
    // Once they are gone, the next call ends at the existence test instead of comparing dates.
    RemoveComAssinatura(rede);
    return true;
}

bool TAtualizacaoAutomaticaService::AtualizaVersaoLocalBaixada(const std::string& pCaminhoExeLocal,
                                                               const std::string& pCaminhoVersoes) {
    const LimpaAoSair fim([this] { LimpaFlagsVersao(); });
    if (!TemNovaVersaoLocalBaixada(pCaminhoExeLocal, pCaminhoVersoes)) {
        LogArquivo().Debug(this, "Processo de atualização não será realizado.");
        return false;
    }
    // Rebuilds the path that TemNovaVersaoLocalBaixada examined; it is the same one because that
    // method has already set the local folder from this executable.
    const std::string baixado = PastaVersoesNovas() + NomeDe(pCaminhoExeLocal);
    LogArquivo().Debug(this, "Realizando atualização...");
    if (!Instala(baixado, pCaminhoExeLocal)) return false;
    LogArquivo().Debug(this, "Atualização concluída.");
    RemoveComAssinatura(baixado);
    return true;
}

// ---- INI version record -------------------------------------------------------------

bool TAtualizacaoAutomaticaService::ValidaVersaoSistemaINI(const std::string& pINI) {
    if (AparaBrancos(pINI).empty()) return false;
    try {
        TIniFile ini(pINI);
        std::string versao = ini.ReadString("SISTEMA", "VERSAO", "");
        // A file with no recorded version takes the running program's version and then passes the
        // comparison below. A recorded version older than the program gives false; an equal or
        // newer one gives true.
        if (AparaBrancos(versao).empty()) {
            ini.WriteString("SISTEMA", "VERSAO", VersaoSistema);
            versao = VersaoSistema;
        }
        return TFuncoes::VersaoEmNumero(versao) >= TFuncoes::VersaoEmNumero(VersaoSistema);
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, "Não foi possível validar a versão do sistema em " + pINI + ": " + e.what());
        return false;
    }
}

// A failed write is dropped without a log line; the file then keeps its old version, and
// ValidaVersaoSistemaINI goes on judging by that.
void TAtualizacaoAutomaticaService::AtualizaVersaoSistemaINI(const std::string& pINI) {
    try {
        TIniFile(pINI).WriteString("SISTEMA", "VERSAO", VersaoSistema);
    } catch (const std::exception&) {
    }
}

}  // namespace tv::ws
