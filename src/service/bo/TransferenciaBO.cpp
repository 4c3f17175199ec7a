// TTransferenciaBO: what both uploads share (space, request, removal of a
// failed upload, the slow-upload notice, the socket texts) and the single
// upload. The upload in parts is in TransferenciaBOPartes.cpp.
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/TransferenciaBO.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "data/SessaoBkp.h"
#include "foundation/Definicoes.h"
#include "foundation/FilesUtil.h"
#include "foundation/Funcoes.h"
#include "foundation/LogArquivo.h"
#include "platform/CodificacaoUrl.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"
#include "service/bo/EnvioEmailBO.h"
#include "service/bo/ProcessosBO.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/TransferenciaBOApoio.h"
#include "service/cloud/ContaQVXCloud.h"

namespace tv {

using namespace transferencia;

namespace {

// Read and connect time-outs of an upload request: a slow line must be able
// to finish a large archive or part.
constexpr std::chrono::milliseconds TempoLimiteRequisicao{10800000};
// The reply of an upload is not read; a few hundred characters of it reach
// the text of a failure.
constexpr uint64_t LimiteRespostaUpload = 1024 * 1024;
// Counted in bytes of the trimmed reply. A reply of 800 bytes ends up as its first 500 plus "...",
// 503 in all.
constexpr size_t LimiteTextoServidor = 500;

// The socket failures of a transfer by the numbers the service has always
// reported them with: the kind of failure the transfer met, in the form
// "Socket Error # <n>" ahead of the system's description.
int NumeroErroSocket(TFalhaTransporte pTipo) {
    // These digits are also the keys TraduzErroSocket searches for, so a number changed here must
    // change there too. 0 means the failure has no number and its own text is used as it is.
    switch (pTipo) {
        case TFalhaTransporte::ConexaoAbortada: return 10053;
        case TFalhaTransporte::ConexaoReiniciada: return 10054;
        case TFalhaTransporte::TempoEsgotado: return 10060;
        case TFalhaTransporte::NomeNaoResolvido: return 11004;
        default: return 0;
    }
}

}  // namespace

// Only transport failures of the four numbered kinds gain the prefix. An aborted connection gives
// "Socket Error # 10053", a line break and the description; a refused status or any other
// exception gives its plain what().
std::string transferencia::MensagemFalhaUpload(const std::exception& pFalha) {
    if (const auto* transporte = dynamic_cast<const EFalhaTransporte*>(&pFalha)) {
        const int numero = NumeroErroSocket(transporte->Tipo());
        if (numero != 0) return "Socket Error # " + std::to_string(numero) + "\r\n" + pFalha.what();
    }
    return pFalha.what();
}

// The CNPJ is encoded as a single path segment, so that a character such as "/" in it cannot add a
// level to the path.
std::string transferencia::UrlUpload(const std::string& pBase, const std::string& pCnpj) {
    return pBase + "/api/upload/" + CodificaSegmentoUrl(pCnpj);
}

// The connection is mandatory and is not owned here. The cloud and activity objects are borrowed
// when the caller passes them and created here when it passes null; the raw pointers serve both
// cases, and the "Proprio" members hold only what this object must destroy.
TTransferenciaBO::TTransferenciaBO(TSQLConnection* pConexao, TQVXCloudBO* pQVXCloudBO, TAtividadeBO* pAtividadeBO,
                                   const TSinalParada* pParada)
    : vConexao(pConexao), vQVXCloudBO(pQVXCloudBO), vAtividadeBO(pAtividadeBO), vParada(pParada) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar o TransferenciaBO.\rMotivo: É necessário fornecer uma conexão com o banco de "
            "dados");
    vEmpresaBO = std::make_unique<TEmpresaBO>(pConexao);
    if (!vQVXCloudBO) {
        vQVXCloudBOProprio = std::make_unique<TQVXCloudBO>(pConexao);
        // Only the cloud object created here is given the stop signal. One passed in keeps
        // whatever its owner set.
        vQVXCloudBOProprio->DefineParada(pParada);
        vQVXCloudBO = vQVXCloudBOProprio.get();
    }
    if (!vAtividadeBO) {
        vAtividadeBOProprio = std::make_unique<TAtividadeBO>(pConexao);
        vAtividadeBO = vAtividadeBOProprio.get();
    }
}

TTransferenciaBO::~TTransferenciaBO() = default;

// Replaces the whole text, not just the number: "Falha ao realizar upload: Socket Error #
// 10060..." becomes the time-out sentence alone. A text with none of the four numbers comes back
// unchanged.
std::string TTransferenciaBO::TraduzErroSocket(const std::string& pErro) {
    // A reset or an abort says where the connection was given up, and blames
    // no one's inactivity: a reset comes as often from equipment on the way.
    static const std::pair<const char*, std::string> Textos[] = {
        {"10053", "Não foi possível realizar upload: " + cloud::TextoConexaoAbortada +
                      ", verifique a estabilidade da conexão."},
        {"10054", "Não foi possível realizar upload: " + cloud::TextoConexaoReiniciada +
                      ", verifique a estabilidade da conexão."},
        {"10060",
         "Não foi possível realizar upload: Tempo limite de conexão excedido, verifique a estabilidade da conexão."},
        {"11004",
         "Não foi possível conectar ao sevidor.Reconfigure o módulo Backup para revalidação da disponibilidade dos "
         "links obrigatórios."},
    };
    std::string texto = pErro;
    // The loop does not stop at the first match, so if a text held two of the numbers, the later
    // entry of the table would win.
    for (const auto& [numero, traducao] : Textos)
        if (pErro.find(numero) != std::string::npos) texto = traducao;
    return texto;
}

// ---- Shared steps --------------------------------------------------------------

std::unique_ptr<TEmpresa> TTransferenciaBO::CarregaEmpresa(TExecucaoBackup& pExecucao) {
    TPlanoBackup* plano = pExecucao.Backup();
    if (!plano) throw Exception("Não foi possível carregar os dados do backup.");
    auto empresa = vEmpresaBO->RetornaEmpresa(plano->EmpresaID);
    if (!empresa) throw Exception("Não foi possível carregar os dados da empresa associada ao backup.");
    return empresa;
}

// Returns true when the archive fits, or when old copies could be freed to make room. On false,
// vUltimoErro holds the reason, which Transfere hands to Finaliza. The upload in parts differs in
// two ways: a failed query throws instead of returning false, and freeing space is tried up to
// three times whatever the plan keeps.
bool TTransferenciaBO::VerificaEspaco(TExecucaoBackup& pExecucao, const TEmpresa& pEmpresa, bool pEmPartes,
                                      const std::string& pPrefixo) {
    TPlanoBackup& plano = *pExecucao.Backup();
    // The size lives in memory only: a run taken up again after a restart
    // does not carry it, and asking for no space would always find room.
    if (pExecucao.TamanhoArquivoEmBytes <= 0 && NomeSimples(pExecucao.NomeArquivo))
        pExecucao.TamanhoArquivoEmBytes =
            TFuncoes::TamanhoArquivo(TSessaoBkp::get().DiretorioTMP(vConexao) + pExecucao.NomeArquivo);
    bool erroAoConsultar = false, planoVazio = false;
    if (vQVXCloudBO->VerificaEspacoDisponivel(plano.EmpresaID, pExecucao.TamanhoArquivoEmBytes, erroAoConsultar,
                                              planoVazio))
        return true;
    if (erroAoConsultar) {
        LogArquivo().Debug(this, pPrefixo + " 5. Erro ao consultar WS.");
        vUltimoErro = "Tempo de espera esgotado, não foi possível consultar a API. " + vQVXCloudBO->UltimoErro();
        // The exception reaches the handler in Transfere, which puts its own prefix ahead of this
        // text; the single upload reports the text as it stands.
        if (pEmPartes) throw Exception(vUltimoErro);
        return false;
    }
    // An empty plan may only mean that it was not obtained, so it is asked for again by CNPJ, up
    // to three times. A plan found this way does not grant space by itself: control goes on to the
    // freeing of old copies below.
    if (planoVazio) {
        std::unique_ptr<cloud::TPlano> planoNuvem;
        for (int tentativa = 1; tentativa <= 3 && !planoNuvem; ++tentativa) {
            try {
                planoNuvem = vQVXCloudBO->RetornaPlanoPorCnpj(pEmpresa);
                // Only an empty answer is followed by the one-second pause; after an exception the
                // next try starts at once.
                if (!planoNuvem) Pausa(std::chrono::milliseconds(1000));
            } catch (const EParada&) {
                throw;
            } catch (const std::exception& e) {
                LogArquivo().Debug(this,
                                   std::string("Não foi possível consultar o plano do cliente.\rMotivo: ") + e.what());
                vUltimoErro = e.what();
            }
        }
        if (!planoNuvem) {
            // Joined to the text of the last exception, if a query threw one, so the operator sees
            // both the conclusion and its cause.
            vUltimoErro = "Cliente sem plano vinculado." + vUltimoErro;
            return false;
        }
    }

    const std::string semEspaco = "Sem espaço diponível no QVX Cloud para o backup " + plano.Descricao +
                                  ". Tamanho necessário: " +
                                  TFuncoes::TamanhoArquivoFromBytesToString(pExecucao.TamanhoArquivoEmBytes, false);
    if (!pEmPartes) {
        LogArquivo().Debug(this, semEspaco);
        // The single upload frees space only for a plan set to qbTodos, and tries it once. The
        // test comes first, so for other plans LiberaEspacoBackup is not called at all.
        if (plano.QtdBackupsAntigos == TQuantidadeBackups::qbTodos && vQVXCloudBO->LiberaEspacoBackup(&pExecucao))
            return true;
        LogArquivo().Debug(this, pPrefixo + " 5. Sem espaço disponível.");
        vUltimoErro = semEspaco;
        return false;
    }
    // The loop has no condition because the third step always leaves it: with true, with false and
    // the no-space text, or with an exception. Steps 1 and 2 go straight to the next one when
    // nothing was freed or the call threw.
    for (int passo = 1;; ++passo) {
        LogArquivo().Debug(this, semEspaco);
        try {
            if (vQVXCloudBO->LiberaEspacoBackup(&pExecucao)) return true;
            if (passo == 3) {
                vUltimoErro = semEspaco;
                return false;
            }
        } catch (const EParada&) {
            throw;
        } catch (const std::exception& e) {
            if (passo == 3)
                throw Exception(std::string("Não foi possível liberar espaço no QVX Cloud.\rMotivo: ") + e.what());
            vUltimoErro.clear();
        }
    }
}

// The three texts belong to fixed moments: before the proxy is looked at (skipped when empty),
// when a proxy is used, and when that proxy needs authentication. The third is written only after
// the second.
std::optional<TProxyHttp> TTransferenciaBO::Proxy(const TEmpresa& pEmpresa, const std::string (&pLogs)[3]) {
    const TConfiguracoesRecord configuracoes = TSessaoBkp::get().getConfiguracoes(vConexao);
    const auto conta = cloud::ContaQVXCloud(vQVXCloudBO->getURL(), pEmpresa, configuracoes);
    if (!pLogs[0].empty()) LogArquivo().Debug(this, pLogs[0]);
    if (conta.UtilizaProxy) {
        LogArquivo().Debug(this, pLogs[1]);
        if (conta.AutenticacaoProxy) LogArquivo().Debug(this, pLogs[2]);
    }
    return cloud::ProxyQVXCloud(conta);
}

TDescritorArquivo TTransferenciaBO::AbreArquivo(const std::string& pCaminho, const std::string& pSemArquivo) {
    // Cleared before anything can fail, so that a file that does not open cannot leave the MD5 of
    // an earlier archive behind.
    vMD5Enviado.clear();
    TArquivoRegular arquivo = AbreArquivoTrabalho(pCaminho, O_RDONLY, {::geteuid()});
    // A missing file gets the caller's own text; any other failure to open is reported as a
    // refusal with its reason. Both return a closed descriptor, which callers must test with
    // Aberto().
    if (arquivo.Erro == ENOENT || arquivo.Erro == ENOTDIR) {
        vUltimoErro = pSemArquivo;
        return TDescritorArquivo();
    }
    if (!arquivo.Aberto()) {
        vUltimoErro = "Arquivo de backup " + pCaminho + " recusado na pasta temporária: " + arquivo.Motivo();
        return TDescritorArquivo();
    }
    // Computed from the open descriptor, the one PostaArquivo later sends, so the sum and the
    // upload refer to the same file even if the name is replaced meanwhile.
    vMD5Enviado = TFilesUtil::get().CalculaMD5(arquivo.Arquivo, pCaminho);
    return std::move(arquivo.Arquivo);
}

// Returns normally only for a 2xx status. Otherwise it throws: EParadaTransferencia for a stop,
// EFalhaStatusUpload for any other status, and the transport failure as it came for the rest. It
// neither retries nor deletes; that is up to the caller.
void TTransferenciaBO::PostaArquivo(const std::string& pUrl, const TDescritorArquivo& pArquivo,
                                    const std::string& pCaminho, const std::string& pNomeArquivo,
                                    std::optional<TProxyHttp> pProxy, const TCallbackProgressoSocketIndy& pProgresso) {
    TRequisicaoHttp requisicao;
    requisicao.Metodo = "POST";
    requisicao.Url = pUrl;
    requisicao.Formulario = {TParteFormulario::ArquivoAberto("file", pArquivo.Descritor(), pCaminho, pNomeArquivo,
                                                             "application/octet-stream")};
    requisicao.Proxy = std::move(pProxy);
    requisicao.ArquivoCA = TDefinicoes::Le().Texto(definicao::ArquivoCAQVXCloud);
    // No limit on the whole request: a large archive on a slow line may take
    // hours, as long as it keeps moving.
    requisicao.TempoLimite = std::chrono::milliseconds(0);
    requisicao.TempoConexao = TempoLimiteRequisicao;
    requisicao.VelocidadeMinima = 1;
    // The window for the minimum rate above: 10,800,000 ms become 10,800 s, three hours. With no
    // limit on the whole request, this is what ends a transfer that has stalled.
    requisicao.TempoVelocidadeMinima = std::chrono::duration_cast<std::chrono::seconds>(TempoLimiteRequisicao);
    requisicao.LimiteResposta = LimiteRespostaUpload;
    // Without a stop signal this is always false and the request cannot be cancelled from here.
    requisicao.Cancelado = [this] { return vParada && vParada->Parado(); };
    if (pProgresso)
        requisicao.Progresso = [this, &pProgresso](uint64_t pEnviados, uint64_t) {
            pProgresso(this, TModoTrabalhoHttp::Escrita, static_cast<int64_t>(pEnviados));
        };
    TRespostaHttp resposta;
    try {
        resposta = ExecutaHttp(requisicao);
    } catch (const EFalhaTransporteHttp& e) {
        // A cancellation counts as a stop only while the signal is set. Any other goes on as a
        // transport failure, which the attempt loop treats as a failed try.
        if (e.Tipo() == TFalhaTransporte::Cancelada && vParada && vParada->Parado()) throw EParadaTransferencia();
        throw;
    }
    if (resposta.Status < 200 || resposta.Status >= 300) {
        std::string texto = Apara(resposta.Corpo);
        if (texto.size() > LimiteTextoServidor) texto = texto.substr(0, LimiteTextoServidor) + "...";
        throw EFalhaStatusUpload(resposta.Status, resposta.LinhaStatus, texto);
    }
}

// Writes two error lines, the raw text first and then the translated one, because the translation
// drops the system's description. Only the translated text is returned. With pComStatus, a refused
// status reads like "503 - reason. server text"; without it, only the exception's what() is used.
std::string TTransferenciaBO::TextoFalhaUpload(const std::exception& pFalha, bool pComStatus) {
    std::string texto = "Falha ao realizar upload: ";
    const auto* status = dynamic_cast<const EFalhaStatusUpload*>(&pFalha);
    if (pComStatus && status)
        texto += std::to_string(status->Status()) + " - " + status->what() + ". " + status->TextoServidor();
    else
        texto += MensagemFalhaUpload(pFalha);
    LogArquivo().Erro(this, texto);
    texto = TraduzErroSocket(texto);
    LogArquivo().Erro(this, texto);
    return texto;
}

// Leaves in vUltimoErro the text the transfer will be reported with: the deletion error when the
// last try threw, otherwise pTextoFalha. pArquivoFinal is a second name to remove, empty for the
// single upload.
void TTransferenciaBO::ExcluiUploadFalho(int32_t pEmpresaID, const std::string& pArquivo,
                                         const std::string& pArquivoFinal, const std::string& pTextoFalha) {
    vUltimoErro.clear();
    bool arquivoExcluido = false;
    // What is to go is gone when the cloud deletes it, and also when it
    // answers that it does not hold it (an upload reset mid-body leaves
    // nothing there): asking again 30 s later would not change that.
    const auto exclui = [&](const std::string& pNome) {
        // The error text is read only when the call returned false, and right after it, since it
        // is the text of that same call.
        return vQVXCloudBO->ExcluiAquivoServidor(pEmpresaID, pNome, "", MotivoExclusaoFalha, false) ||
               TQVXCloudBO::ArquivoAusente(vQVXCloudBO->UltimoErro());
    };
    for (int tentativa = 1; tentativa <= MaximoTentativasExclusao; ++tentativa) {
        try {
            // Once the first file is gone it is not asked for again; later tries deal only with
            // the second name.
            if (!arquivoExcluido) arquivoExcluido = exclui(pArquivo);
            if (arquivoExcluido && (pArquivoFinal.empty() || exclui(pArquivoFinal))) break;
            LogArquivo().Debug(this, "Arquivo com upload falho não excluído do servidor: " + vQVXCloudBO->UltimoErro());
        } catch (const EParada&) {
            throw;
        } catch (const std::exception& e) {
            // An exception is kept only on the last try. Earlier ones are logged and followed by
            // the pause, so a passing fault leaves no trace in vUltimoErro.
            if (tentativa == MaximoTentativasExclusao) {
                vUltimoErro = e.what();
                break;
            }
            LogArquivo().Debug(this, std::string("Arquivo com upload falho não excluído do servidor: ") + e.what());
        }
        // After the last try there is nothing left to wait for.
        if (tentativa < MaximoTentativasExclusao) Pausa(PausaExclusao);
    }
    if (!vUltimoErro.empty())
        vUltimoErro = "Não foi possível excluir um arquivo com falha do servidor.\rVerifique a conexão com a "
                      "internet.\r" + vUltimoErro;
    else
        vUltimoErro = pTextoFalha;
}

void TTransferenciaBO::VerificaTempoUpload(const TEmpresa& pEmpresa, TInstante pInicio, TInstante pFim) {
    // The archive has already been sent by now, so a failure to read the settings or send the
    // e-mail is only logged and cannot turn the transfer into a failed one.
    try {
        const TConfiguracoesRecord configuracoes = TSessaoBkp::get().getConfiguracoes(vConexao);
        if (!configuracoes.AlertaTempoUpQVX) return;
        // Whole minutes, rounded down: with a limit of 30, an upload of 30 min 59 s gives 30 and
        // no notice, while one of 31 min sends it.
        const auto minutos = std::chrono::duration_cast<std::chrono::minutes>(pFim - pInicio).count();
        if (minutos <= configuracoes.TempoUpQVX) return;
        TEnvioEmailBO(vConexao).EnvioEmailNotificacao(
            pEmpresa.ID,
            "O tempo de upload para o QVXCloud está superior a " + std::to_string(configuracoes.TempoUpQVX) +
                " minutos. Isto pode indicar um tamanho maior de arquivo, ou diminuição na velocidade da internet.",
            "");
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, std::string("Não foi possível enviar o aviso de tempo de upload: ") + e.what());
    }
}

void TTransferenciaBO::RegistraExecucao(TExecucaoBackup& pExecucao) {
    // Passes on the cloud and activity objects already in use here, so no second pair is created
    // for this call.
    TProcessosBO(vConexao, vQVXCloudBO, vAtividadeBO).RegistraExecucaoBackup(&pExecucao);
}

// Turns a stop during the wait into an exception, so that it leaves every retry loop at once. For
// this to work, those loops must catch EParada ahead of std::exception and throw it again.
void TTransferenciaBO::Pausa(std::chrono::milliseconds pDuracao) {
    if (RelogioAtual()->Aguarda(pDuracao, vParada)) throw EParadaTransferencia();
}

// The same rule as Pausa, for a wait that ends at a given instant instead of after a duration.
void TTransferenciaBO::AguardaAte(TInstante pAte) {
    if (RelogioAtual()->AguardaAte(pAte, vParada)) throw EParadaTransferencia();
}

// An empty vUltimoErro is how success is recognized. The log line comes first, so the reason is
// kept even when the activity cannot be recorded; that second failure is swallowed because
// Transfere calls this outside its try block.
void TTransferenciaBO::Finaliza(int32_t pIdBackup) {
    if (vUltimoErro.empty()) return;
    LogArquivo().Erro(this, vUltimoErro);
    try {
        vAtividadeBO->RegistraAtividade(pIdBackup, TStatusExecucao::seTransferencia, TTipoAcao::taErro, vUltimoErro);
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, std::string("Não foi possível registrar a atividade de falha da transferência: ") +
                                    e.what());
    }
}

// ---- The frame of both uploads ------------------------------------------------

void TTransferenciaBO::Transfere(int32_t pIdBackup, TExecucaoBackup* pExecucao, const TRoteiroUpload& pRoteiro,
                                 const TEnvioUpload& pEnvia) {
    const auto registra = [this](const std::vector<std::string>& pLinhas) {
        for (const auto& linha : pLinhas) LogArquivo().Debug(this, linha);
    };
    vUltimoErro.clear();
    vMD5Enviado.clear();
    try {
        // Thrown inside the try block so that a missing run is logged and recorded like any other
        // failure.
        if (!pExecucao) throw Exception("O objeto de controle da execução do backup não está instanciado.");
        TExecucaoBackup& execucao = *pExecucao;
        registra(pRoteiro.AntesEmpresa);
        const auto empresa = CarregaEmpresa(execucao);
        registra(pRoteiro.AntesAtividade);
        vAtividadeBO->RegistraAtividade(pIdBackup, TStatusExecucao::seTransferencia, TTipoAcao::taInicio, TextoInicio);
        registra(pRoteiro.AntesEspaco);
        if (VerificaEspaco(execucao, *empresa, pRoteiro.EmPartes, pRoteiro.Prefixo)) {
            registra(pRoteiro.AposEspaco);
            // An empty result means that the sending failed and has already put its reason in
            // vUltimoErro, so there is no conclusion to record here.
            if (const auto envio = pEnvia(execucao, *empresa)) {
                // The plan's old copies at the cloud are pruned by the caller,
                // once the archive is confirmed there by its MD5.
                registra(pRoteiro.AntesAviso);
                VerificaTempoUpload(*empresa, envio->Inicio, envio->Fim);
                if (envio->Pendencia.empty()) {
                    registra(pRoteiro.AntesConclusao);
                    vAtividadeBO->RegistraAtividade(pIdBackup, TStatusExecucao::seTransferencia,
                                                    TTipoAcao::taConclusao, TextoConclusao);
                } else {
                    // The parts were sent but the archive is not whole at the
                    // cloud: the activity says so, not that the transfer
                    // concluded (the confirmation that follows decides).
                    LogArquivo().Alerta(this, envio->Pendencia);
                    // vUltimoErro stays empty in this case, so Finaliza adds no second error
                    // activity.
                    vAtividadeBO->RegistraAtividade(pIdBackup, TStatusExecucao::seTransferencia, TTipoAcao::taErro,
                                                    envio->Pendencia);
                }
            }
        }
    } catch (const EParada&) {
        // No failure: said at Info, with no error activity.
        vUltimoErro = TextoParada;
        LogArquivo().Info(this, vUltimoErro);
        // Returning here skips Finaliza, which would otherwise take the stop text for an error and
        // record it as one.
        return;
    } catch (const std::exception& e) {
        // Replaces whatever an earlier step left in vUltimoErro; the exception is the reason
        // reported.
        vUltimoErro = std::string("Falha na transferencia de arquivo: ") + e.what();
    }
    Finaliza(pIdBackup);
}

// ---- Single upload -------------------------------------------------------------

std::string TTransferenciaBO::TransfereArquivoHTTP(int32_t pIdBackup, TExecucaoBackup* pExecucao,
                                                   const TCallbackProgressoSocketIndy& pCallbackProgressoSocketIndy) {
    // The values follow the order of the script's fields. The empty group is the one written after
    // the space check; the lines numbered 5 come from VerificaEspaco, which builds them from the
    // prefix.
    static const TRoteiroUpload Roteiro{"[HTTP]",
                                        false,
                                        {"[HTTP] 1. Iniciando Transferência.", "[HTTP] 2. Buscando Empresa."},
                                        {"[HTTP] 3. Registrando Inicio de transfêrencia no servidor."},
                                        {"[HTTP] 4. Verificando Espaço Disponível."},
                                        {},
                                        {"[HTTP] 19. Alimentando estatísticas de upload."},
                                        {"[HTTP] 20. Transferência concluída."}};
    Transfere(pIdBackup, pExecucao, Roteiro, [&](TExecucaoBackup& pExecucaoEnvio, const TEmpresa& pEmpresa) {
        return EnviaInteiro(pExecucaoEnvio, pEmpresa, pCallbackProgressoSocketIndy);
    });
    // The returned text is always empty; success or failure is told by vUltimoErro.
    return "";
}

// Opens and sums the archive once, then sends it up to MaximoTentativasUpload times through the
// same descriptor. Each failed attempt, the last included, removes what it may have left at the
// cloud. Returns the times of the successful attempt, or nothing with the reason in vUltimoErro.
std::optional<TTransferenciaBO::TEnvioRealizado> TTransferenciaBO::EnviaInteiro(
    TExecucaoBackup& pExecucao, const TEmpresa& pEmpresa, const TCallbackProgressoSocketIndy& pProgresso) {
    static const std::string LogsProxy[3] = {"[HTTP] 12. Verifica Proxy", "[HTTP] 13. Utiliza Proxy",
                                             "[HTTP] 14. Autenticação do Proxy"};
    auto& log = LogArquivo();
    log.Debug(this, "[HTTP] 6. Retornando Diretorio Temporário.");
    const std::string pasta = TSessaoBkp::get().DiretorioTMP(vConexao);
    const std::string caminho = pasta + pExecucao.NomeArquivo;
    log.Debug(this, "[HTTP] 7. Verificando existência do arquivo de Backup.");
    // The run's own name, inside the work folder; anything else is not an
    // archive of this service.
    const std::string semArquivo =
        "Arquivo de backup " + pExecucao.NomeArquivo + " não localizado na pasta temporária: " + pasta;
    TDescritorArquivo arquivo;
    // A plan query that failed before a later one succeeded may have left its text here, and the
    // test for an empty text below must see only what AbreArquivo wrote.
    vUltimoErro.clear();
    if (NomeSimples(pExecucao.NomeArquivo)) arquivo = AbreArquivo(caminho, semArquivo);
    if (!arquivo.Aberto()) {
        log.Debug(this, "[HTTP] 8. Arquivo de Backup não encontrado.");
        // Still empty only when the name was not a simple one and AbreArquivo was not called; a
        // refusal it reported is kept.
        if (vUltimoErro.empty()) vUltimoErro = semArquivo;
        return std::nullopt;
    }

    log.Debug(this, "[HTTP] 9. Iniciando tentativas de transferência.");
    const std::string url = UrlUpload(vQVXCloudBO->getURL(), pEmpresa.CNPJ);
    for (int tentativa = 1; tentativa <= MaximoTentativasUpload; ++tentativa) {
        log.Debug(this, "[HTTP] 10. Tentativa: " + std::to_string(tentativa) + ".");
        vUltimoErro.clear();
        try {
            log.Debug(this, "[HTTP] 11. Preparando requisição HTTP");
            auto proxy = Proxy(pEmpresa, LogsProxy);
            log.Debug(this, "[HTTP] 16. Postando arquivo.");
            // Taken after the proxy is prepared, so that work does not count as upload time. The
            // end is read after PausaAposEnvio, so that pause does count towards the slow-upload
            // limit.
            const TInstante inicio = RelogioAtual()->Continuo();
            PostaArquivo(url, arquivo, caminho, pExecucao.NomeArquivo, std::move(proxy), pProgresso);
            // Inside the try block, so a stop during this pause ends the transfer as stopped and
            // the file just sent is not deleted.
            Pausa(PausaAposEnvio);
            return TEnvioRealizado{inicio, RelogioAtual()->Continuo(), ""};
        } catch (const EParada&) {
            throw;
        } catch (const std::exception& e) {
            const std::string texto = TextoFalhaUpload(e, false);
            log.Debug(this, "[HTTP] 17. Excluindo arquivo com upload falho!");
            // Sets vUltimoErro again, to this text or to the deletion error. The next attempt
            // clears it; after the last one it stays and becomes the reported failure.
            ExcluiUploadFalho(pExecucao.Backup()->EmpresaID, pExecucao.NomeArquivo, "", texto);
        }
    }
    return std::nullopt;
}

}  // namespace tv
