// TTransferenciaBO: the upload in parts.
//
// The archive is cut into parts of a tenth of its size (at least 1 MiB),
// named NAME.001, NAME.002, ... beside it. A part is written to the work
// folder just before it is sent and removed once the cloud holds it, so the
// upload never needs more room than one part; a later attempt writes again
// the parts it needs, byte for byte the same, from the archive. The run
// keeps the part being sent and the total (Upload_Parcial_Part /
// Upload_Parcial_Total), saved before each part, so an interrupted upload
// goes on from the first part the cloud does not hold.
#include <sys/stat.h>

#include <filesystem>

#include "data/SessaoBkp.h"
#include "foundation/FilesUtil.h"
#include "foundation/Funcoes.h"
#include "foundation/LogArquivo.h"
#include "platform/DateTime.h"
#include "platform/Excecao.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/TransferenciaBO.h"
#include "service/bo/TransferenciaBOApoio.h"

namespace tv {

using namespace transferencia;

namespace {

const char* const FormatoDataHora = "dd/mm/yyyy hh:nn:ss";

std::string DataHoraUnificacao(TDateTime pValor) { return FormatDateTime(FormatoDataHora, pValor); }

// A tenth of the archive, at least 1 MiB: the same size for every attempt
// on the same archive, so parts written again are the parts sent before.
int64_t TamanhoParte(int64_t pTamanhoArquivo) { return std::max(pTamanhoArquivo / 10, TamanhoMinimoParte); }

// The parts of an archive of pTamanho bytes (TFilesUtil::SplitFile's count);
// 0 for an empty archive or more parts than the numbering holds.
int64_t ContaPartes(int64_t pTamanho, int64_t pTamanhoParte) {
    const int64_t partes = pTamanho / pTamanhoParte + (pTamanho % pTamanhoParte != 0 ? 1 : 0);
    return partes > MaximoPartesUpload ? 0 : partes;
}

}  // namespace

class TTransferenciaBO::TUploadEmPartes {
public:
    TUploadEmPartes(TTransferenciaBO& pBO, TExecucaoBackup& pExecucao, const TEmpresa& pEmpresa,
                    const TCallbackProgressoHTTPPartial& pCallbackParte)
        : vBO(pBO), vExecucao(pExecucao), vEmpresa(pEmpresa), vCallbackParte(pCallbackParte) {}
    ~TUploadEmPartes() { RemoveParteLocal(); }

    // Sends the parts, asks for the join and waits for the merge; true when
    // it ended without an error of its own (UltimoErro empty).
    bool Executa();

    TInstante Inicio() const { return vInicio; }
    TInstante Fim() const { return vFim; }
    // What happened when the cloud did not confirm the join ("" when it did).
    const std::string& Pendencia() const { return vPendencia; }

private:
    enum class TUnificacao { Concluida, EmAndamento, Falhou };

    // The part to go on from (1: a fresh start). Sets vTotal. 0, UltimoErro
    // set, when the cloud left unanswered whether it holds an earlier part.
    int64_t ParteInterrompida();
    // A fresh start: measures the archive and counts its parts; false after
    // setting UltimoErro.
    bool Divide();
    // The run's progress, saved (row and cloud log) before each part.
    void RegistraProgresso(int64_t pParte);
    // Writes part pParte into the work folder (it is then the one part
    // there), anew for every attempt: a part that went from the folder
    // meanwhile, or was changed there, comes again from the archive.
    void EscreveParte(int64_t pParte);
    void RemoveParteLocal();
    std::string NomeParte(int64_t pParte) const {
        return std::filesystem::path(NomeParteUpload(vCaminho, pParte)).filename().string();
    }
    // The merge wait after an accepted join; pMotivo: the cloud's reason of
    // a failed check.
    TUnificacao AguardaUnificacao(std::string& pMotivo);

    TTransferenciaBO& vBO;
    TExecucaoBackup& vExecucao;
    const TEmpresa& vEmpresa;
    const TCallbackProgressoHTTPPartial& vCallbackParte;
    std::string vCaminho;       // the archive in the work folder
    TDescritorArquivo vArquivo; // the archive, open from the start of the call
    int64_t vTamanho = 0;       // of the archive, when opened
    int64_t vTamanhoParte = 0;
    int64_t vTotal = 0;
    int64_t vParteLocal = 0;    // the part written to the work folder; 0: none
    TDescritorArquivo vParte;   // that part, open: it is sent and checked through this descriptor
    std::string vMD5Parte;      // of that part
    TInstante vInicio{};        // start of the last POST
    TInstante vFim{};           // its end: the sending ends there, the merge wait is not sending
    std::string vPendencia;
};

int64_t TTransferenciaBO::TUploadEmPartes::ParteInterrompida() {
    const int64_t guardada = vExecucao.Upload_Parcial_Part;
    if (guardada <= 1) return 1;
    auto& log = LogArquivo();
    log.Debug(&vBO, "[HTTPPARCIAL] 6. Verificando backups interrompidos.");
    // The stored progress holds only for the same archive: the same size
    // gives the same parts and the same total.
    const int64_t tamanho = vTamanho;
    if (tamanho <= 0) return 1;
    vTamanhoParte = TamanhoParte(tamanho);
    vTotal = ContaPartes(tamanho, vTamanhoParte);
    if (vTotal == 0 || vTotal != vExecucao.Upload_Parcial_Total || guardada > vTotal) return 1;
    vExecucao.TamanhoArquivoEmBytes = tamanho;
    // Every part before the stored one must still be at the cloud as it is
    // here; the first one missing is where the upload goes on.
    for (int64_t parte = 1; parte < guardada; ++parte) {
        EscreveParte(parte);
        const TPresencaNuvem presenca = vBO.AguardaPresenca(vExecucao, NomeParte(parte), vMD5Parte, vBO.vUltimoErro);
        RemoveParteLocal();
        if (presenca == TPresencaNuvem::Desconhecida) {
            log.Erro(&vBO, vBO.vUltimoErro);
            return 0;
        }
        if (presenca == TPresencaNuvem::Ausente) return parte;
    }
    return guardada;
}

bool TTransferenciaBO::TUploadEmPartes::Divide() {
    auto& log = LogArquivo();
    log.Debug(&vBO, "[HTTPPARCIAL] 8. Obteve nome do arquivo de transferencia: " + vCaminho);
    log.Debug(&vBO, "[HTTPPARCIAL] 9. Validou existencia do arquivo de transferencia: " + vCaminho);
    const int64_t tamanho = vTamanho;
    vExecucao.TamanhoArquivoEmBytes = tamanho;
    log.Debug(&vBO, "[HTTPPARCIAL] 10. TamanhoArquivoEmBytes do backup: " + std::to_string(tamanho));
    log.Debug(&vBO, "[HTTPPARCIAL] 11. TamanhoParcial: " + std::to_string(tamanho / 10));
    vTamanhoParte = TamanhoParte(tamanho);
    vTotal = ContaPartes(tamanho, vTamanhoParte);
    log.Debug(&vBO, "[HTTPPARCIAL] 12. Realizou split do arquivo.");
    if (vTotal == 0) {
        vBO.vUltimoErro = "Falha ao realizar upload: Não foi possível dividir o arquivo de backup para upload.";
        log.Erro(&vBO, vBO.vUltimoErro);
        return false;
    }
    return true;
}

void TTransferenciaBO::TUploadEmPartes::RegistraProgresso(int64_t pParte) {
    vExecucao.Upload_Parcial_Part = static_cast<int32_t>(pParte);
    vExecucao.Upload_Parcial_Total = static_cast<int32_t>(vTotal);
    vExecucao.Observacao = "Realizando upload parcial: " + std::to_string(pParte) + "/" + std::to_string(vTotal);
    LogArquivo().Debug(&vBO, "[HTTPPARCIAL] 17. " + vExecucao.Observacao);
    vBO.RegistraExecucao(vExecucao);
    if (vCallbackParte) vCallbackParte(static_cast<int32_t>(pParte), static_cast<int32_t>(vTotal));
}

void TTransferenciaBO::TUploadEmPartes::EscreveParte(int64_t pParte) {
    RemoveParteLocal();
    // The part is written at its name as found: a FIFO left there would hold
    // the writer for ever, a link would take the part elsewhere.
    const std::string caminho = NomeParteUpload(vCaminho, pParte);
    if (NomeTrabalhoOcupado(caminho)) std::filesystem::remove(caminho);
    vParte = TFilesUtil::get().EscreveParteUpload(vArquivo, vCaminho, pParte, vTamanhoParte);
    if (!vParte.Aberto())
        throw Exception("Não foi possível gravar a parte " + NomeParte(pParte) +
                        " do arquivo de backup na pasta temporária.");
    vParteLocal = pParte;
    vMD5Parte = TFilesUtil::get().CalculaMD5(vParte, caminho);
}

void TTransferenciaBO::TUploadEmPartes::RemoveParteLocal() {
    vParte.Fecha();
    vMD5Parte.clear();
    if (vParteLocal == 0) return;
    std::error_code erro;
    std::filesystem::remove(NomeParteUpload(vCaminho, vParteLocal), erro);
    vParteLocal = 0;
}

TTransferenciaBO::TUploadEmPartes::TUnificacao TTransferenciaBO::TUploadEmPartes::AguardaUnificacao(
    std::string& pMotivo) {
    auto& log = LogArquivo();
    const auto relogio = RelogioAtual();
    const TDateTime pedido = relogio->Agora();
    // The wait is measured in steady time: setting the system clock neither
    // ends it early nor stretches it.
    const TInstante pedidoContinuo = relogio->Continuo();
    const auto intervalo = std::chrono::duration_cast<std::chrono::milliseconds>(IntervaloUnificacao);
    const double intervaloDias = static_cast<double>(intervalo.count()) / MilissegundosPorDia;
    TInstante proxima = pedidoContinuo + IntervaloUnificacao;
    log.Debug(&vBO, "[HTTPPARCIAL] 24. Unificação solicitada iniciada em: " + DataHoraUnificacao(pedido) +
                        ". Proxima verificação em: " + DataHoraUnificacao(pedido + intervaloDias));
    for (;;) {
        vBO.AguardaAte(proxima);
        std::string semResposta;
        const TPresencaNuvem presenca = vBO.ConsultaPresenca(vExecucao, "", vBO.vMD5Enviado, semResposta);
        if (presenca == TPresencaNuvem::Presente) return TUnificacao::Concluida;
        // A check without an answer is asked again at the next check, as
        // one the cloud answers "MERGE." to (the join still running).
        const std::string motivo = vBO.vQVXCloudBO->UltimoErro();
        if (presenca == TPresencaNuvem::Ausente && motivo.find("MERGE.") == std::string::npos) {
            pMotivo = motivo;
            return TUnificacao::Falhou;
        }
        if (presenca == TPresencaNuvem::Desconhecida)
            log.Alerta(&vBO, "Verificação da unificação do arquivo " + vExecucao.NomeArquivo +
                                 " no QVX Cloud sem resposta; nova consulta na próxima verificação. Motivo: " +
                                 semResposta);
        proxima = RelogioAtual()->Continuo() + IntervaloUnificacao;
        log.Debug(&vBO, "[HTTPPARCIAL] 26. Unificação solicitada em processo: Proxima verificação em: " +
                            DataHoraUnificacao(RelogioAtual()->Agora() + intervaloDias));
        if (proxima - pedidoContinuo > LimiteUnificacao) return TUnificacao::EmAndamento;
    }
}

bool TTransferenciaBO::TUploadEmPartes::Executa() {
    static const std::string LogsProxy[3] = {"[HTTPPARCIAL] 18. Criou container IDHTTP",
                                             "[HTTPPARCIAL] 19. Configurando proxy",
                                             "[HTTPPARCIAL] 20. Configurando Autenticação do Proxy"};
    auto& log = LogArquivo();
    std::string& ultimoErro = vBO.vUltimoErro;
    if (!NomeSimples(vExecucao.NomeArquivo)) {
        ultimoErro = "Arquivo de backup " + vExecucao.NomeArquivo + " não localizado na pasta temporária";
        return false;
    }
    vCaminho = TSessaoBkp::get().DiretorioTMP(vBO.vConexao) + vExecucao.NomeArquivo;
    // The archive, opened once: its size, its parts, its MD5 and every byte
    // sent come from this descriptor.
    vArquivo = vBO.AbreArquivo(vCaminho, "Arquivo de backup " + vCaminho + " não localizado na pasta temporária");
    if (!vArquivo.Aberto()) return false;
    struct stat dados {};
    vTamanho = ::fstat(vArquivo.Descritor(), &dados) == 0 ? static_cast<int64_t>(dados.st_size) : 0;

    int64_t parte = ParteInterrompida();
    if (parte == 0) return false;
    log.Debug(&vBO, "[HTTPPARCIAL] 7. Verificou execução interrompida.");
    if (parte == 1 && !Divide()) return false;

    const std::string md5 = vBO.vMD5Enviado;
    log.Debug(&vBO, "[HTTPPARCIAL] 16. Obteve MD5 arquivo 000: " + md5);

    const int32_t empresaID = vExecucao.Backup()->EmpresaID;
    const std::string url = UrlUpload(vBO.vQVXCloudBO->getURL(), vEmpresa.CNPJ) + "/partial";
    const std::string nomeJuncao = std::filesystem::path(vExecucao.NomeArquivo).stem().string();
    // Counted failures of the whole call, never reset between parts: after
    // the fourth, attempting stops with the last failure's text.
    int falhas = 1;
    while (parte <= vTotal) {
        RegistraProgresso(parte);
        const std::string nomeParte = NomeParte(parte);
        const std::string textoParte = std::to_string(parte) + "/" + std::to_string(vTotal);
        int64_t seguinte = 0;  // the part to go on with once this one is done; 0: the upload ends
        for (;;) {
            vBO.Pausa(PausaAntesDaParte);
            if (falhas > MaximoTentativasUpload) return false;
            ultimoErro.clear();
            try {
                EscreveParte(parte);
                auto proxy = vBO.Proxy(vEmpresa, LogsProxy);
                vInicio = RelogioAtual()->Continuo();
                log.Debug(&vBO, "[HTTPPARCIAL] 21. Upload parte " + textoParte + ". MD5 Final: " + md5 + ". " +
                                    std::to_string(falhas) + " tentativa de upload");
                vBO.PostaArquivo(url, vParte, NomeParteUpload(vCaminho, parte), nomeParte, std::move(proxy), {});
                vFim = RelogioAtual()->Continuo();
                vBO.Pausa(PausaAposEnvio);
                log.Debug(&vBO, "[HTTPPARCIAL] 22. Upload parte " + textoParte + " concluindo. Validando no servidor");

                // Accepted is not stored: the part counts only once the cloud
                // holds it with this MD5. Sent again only when the cloud says
                // it does not.
                const TPresencaNuvem presenca = vBO.AguardaPresenca(vExecucao, nomeParte, vMD5Parte, ultimoErro);
                if (presenca == TPresencaNuvem::Desconhecida) {
                    log.Erro(&vBO, ultimoErro);
                    return false;
                }
                if (presenca == TPresencaNuvem::Ausente) {
                    ++falhas;
                    ultimoErro = "Arquivo temporário " + nomeParte + " não localizado no servidor.";
                    log.Erro(&vBO, ultimoErro);
                    continue;
                }
                RemoveParteLocal();
                if (parte < vTotal) {
                    seguinte = parte + 1;
                    break;
                }

                log.Debug(&vBO, "[HTTPPARCIAL] 23. Upload Ultima parte. Solicitando unificação");
                vPendencia.clear();
                if (!vBO.vQVXCloudBO->UnificaBackupServidor(&vExecucao, nomeJuncao, md5)) {
                    // Nothing to wait for: the confirmation of the whole
                    // archive that follows the upload decides.
                    vPendencia = "Unificação do arquivo " + vExecucao.NomeArquivo +
                                 " não aceita pelo servidor: " + vBO.vQVXCloudBO->UltimoErro();
                    break;
                }
                std::string motivo;
                const TUnificacao unificacao = AguardaUnificacao(motivo);
                if (unificacao == TUnificacao::Falhou) {
                    log.Debug(&vBO, "[HTTPPARCIAL] 25. Falha na verificação da unificação: " + motivo);
                    ++falhas;
                    // Kept, so that attempts that end here end with the reason.
                    ultimoErro = "Falha na verificação da unificação: " + motivo;
                    seguinte = 1;
                    break;
                }
                if (unificacao == TUnificacao::EmAndamento)
                    vPendencia = "Unificação do arquivo " + vExecucao.NomeArquivo +
                                 " ainda em processo no servidor após uma hora de espera.";
                break;
            } catch (const EParada&) {
                throw;
            } catch (const std::exception& e) {
                ++falhas;
                const std::string texto = vBO.TextoFalhaUpload(e, true);
                log.Debug(&vBO, "[HTTPPARCIAL] 27. Excluindo arquivo com upload falho!");
                vBO.ExcluiUploadFalho(empresaID, nomeParte, parte == vTotal ? vExecucao.NomeArquivo : "", texto);
            }
        }
        if (seguinte == 0) break;
        if (seguinte == 1 && falhas > MaximoTentativasUpload) return false;
        parte = seguinte;
    }
    return ultimoErro.empty();
}

std::string TTransferenciaBO::TransfereArquivoHTTPPartial(
    int32_t pIdBackup, TExecucaoBackup* pExecucao, const TCallbackProgressoHTTPPartial& pCallbackProgressoHTTPPartial,
    const TCallbackProgressoSocketIndy&) {
    static const TRoteiroUpload Roteiro{
        "[HTTPPARCIAL]",
        true,
        {"[HTTPPARCIAL] 1. Iniciando Transferência.", "[HTTPPARCIAL] 2. Variáveis iniciadas."},
        {"[HTTPPARCIAL] 3. Empresa obtida."},
        {"[HTTPPARCIAL] 4. Inicio de transferência registrado."},
        {"[HTTPPARCIAL] 5. Verificou disponibilidade de espaço."},
        {"[HTTPPARCIAL] 31. Valida alerta tempo de Upload"},
        {"[HTTPPARCIAL] 32. Registra atividade de conclusão de transferencia"}};
    Transfere(pIdBackup, pExecucao, Roteiro,
              [&](TExecucaoBackup& pExecucaoEnvio, const TEmpresa& pEmpresa) -> std::optional<TEnvioRealizado> {
                  TUploadEmPartes upload(*this, pExecucaoEnvio, pEmpresa, pCallbackProgressoHTTPPartial);
                  const bool enviado = upload.Executa();
                  LogArquivo().Debug(this, "[HTTPPARCIAL] 28. Processo upload finalizado. UltimoErro: " + vUltimoErro);
                  if (!enviado) return std::nullopt;
                  pExecucaoEnvio.Observacao.clear();
                  return TEnvioRealizado{upload.Inicio(), upload.Fim(), upload.Pendencia()};
              });
    return "";
}

}  // namespace tv
