#include "service/bo/QVXCloudBO.h"

#include <cmath>
#include <exception>
#include <limits>

#include "data/SessaoBkp.h"
#include "data/dao/ConexaoDados.h"
#include "foundation/Criptografia.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "platform/Texto.h"
#include "platform/TextoWin1252.h"
#include "schema/DominiosBD.h"
#include "service/bo/EnvioEmailBO.h"
#include "service/bo/QVXCloudBOApoio.h"
#include "service/cloud/ContaQVXCloud.h"

namespace tv {

namespace nuvem {

bool Sucesso(const cloud::TBaseResponse& pResposta) {
    return pResposta.retornoValidacao() && pResposta.retornoValidacao()->sucesso();
}

std::unique_ptr<TSQLConnection> NovaConexao() { return ExigeNovaConexaoServico(); }

int32_t IdInteiro(double pValor) {
    if (!std::isfinite(pValor)) return 0;
    const double inteiro = std::trunc(pValor);
    if (inteiro < std::numeric_limits<int32_t>::min() || inteiro > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(inteiro);
}

}  // namespace nuvem

namespace {

const char* const SemRespostaStatus = "Sem resposta do servidor ao tentar consultar status.";

// A copy of a model object, through its JSON text (the model's objects own
// their nested objects and are not copyable).
template <class T>
std::unique_ptr<T> Copia(const T& pObjeto) {
    return T::FromJsonString(pObjeto.ToJsonString());
}

}  // namespace

TQVXCloudBO::TQVXCloudBO(TSQLConnection* pConexao) : vConexao(pConexao) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar QVXCloudBO.\rMotivo: É necessário fornecer uma conexão com o banco de dados!");
    vConfiguracaoDAO = std::make_unique<TConfiguracoesDAO>(pConexao);
    vEmpresaBO = std::make_unique<TEmpresaBO>(pConexao);
    vPlanoAtual = std::make_unique<cloud::TPlano>();
}

TQVXCloudBO::~TQVXCloudBO() = default;

std::string TQVXCloudBO::getURL() {
    if (!vConfigURL) vConfigURL = vConfiguracaoDAO->Retorna(TCondicao(" NOMECONFIG = 'URLQVXCLOUD'"));
    return vConfigURL ? vConfigURL->Valor : std::string();
}

bool TQVXCloudBO::CarregaEmpresa(int32_t pEmpresaID, std::unique_ptr<TEmpresa>& pEmpresa) {
    if (!pEmpresa || pEmpresa->ID != pEmpresaID) pEmpresa = vEmpresaBO->RetornaEmpresa(pEmpresaID);
    return pEmpresa != nullptr;
}

bool TQVXCloudBO::CarregaPlanoEEmpresa(TExecucaoBackup* pExecucao, TPlanoBackup*& pPlano,
                                       std::unique_ptr<TEmpresa>& pEmpresa) {
    pPlano = pExecucao ? pExecucao->Backup() : nullptr;
    if (!pPlano || pPlano->EmpresaID <= 0) return false;
    return CarregaEmpresa(pPlano->EmpresaID, pEmpresa);
}

cloud::TConfiguracaoQVXCloud TQVXCloudBO::ConfiguraAPI(const TEmpresa& pEmpresa) {
    cloud::TConfiguracaoQVXCloud conta =
        cloud::ContaQVXCloud(getURL(), pEmpresa, TSessaoBkp::get().getConfiguracoes(vConexao));
    conta.Parada = vParada;
    return conta;
}

void TQVXCloudBO::Pausa(std::chrono::milliseconds pDuracao) const {
    if (RelogioAtual()->Aguarda(pDuracao, vParada)) throw cloud::EParadaQVXCloud();
}

void TQVXCloudBO::JuntaMensagens(const cloud::TBaseResponse& pResposta, const std::string& pPadrao) {
    if (const auto* validacao = pResposta.retornoValidacao())
        for (const auto& mensagem : validacao->mensagens()) vUltimoErro += "\r" + mensagem;
    if (vUltimoErro.empty()) vUltimoErro = pPadrao;
}

bool TQVXCloudBO::Desfecho(const cloud::TBaseResponse* pResposta, const std::string& pSemResposta,
                           const std::string& pRecusa) {
    if (!pResposta) {
        vUltimoErro = pSemResposta;
        return false;
    }
    if (nuvem::Sucesso(*pResposta)) return true;
    JuntaMensagens(*pResposta, pRecusa);
    return false;
}

void TQVXCloudBO::AtualizaDadosEmpresa(TEmpresa& pEmpresa, const cloud::TStatusResponse& pStatus) {
    bool mudou = false;
    // A text of the cloud goes into its column as the column holds it: cut
    // to the column's length and the characters WIN1252 lacks replaced, one
    // Alerta naming the field when a fitted text is stored.
    auto copia = [&](const char* pCampo, const char* pColuna, std::string& pLocal, const std::string& pNuvem,
                     bool pAceitaVazio) {
        if (!pAceitaVazio && Apara(pNuvem).empty()) return;
        const std::size_t tamanho = TamanhoColunaTexto("EMPRESA", pColuna);
        const std::string ajustado = AjustaParaColunaWin1252(pNuvem, tamanho);
        if (pLocal == ajustado) return;
        if (ajustado != pNuvem)
            LogArquivo().Alerta(this, std::string("O campo ") + pCampo + " enviado pelo QVX Cloud não cabe na coluna " +
                                          pColuna + " da empresa (" + std::to_string(tamanho) +
                                          " caracteres em WIN1252) e foi ajustado.");
        pLocal = ajustado;
        mudou = true;
    };
    copia("emailSuporte", "EMAILSUPORTE", pEmpresa.EmailSuporte, pStatus.emailSuporte(), true);
    copia("emailRespCliente", "EMAILRESPCLIENTE", pEmpresa.EmailRespCliente, pStatus.emailRespCliente(), true);
    copia("usuarioUpload", "USUARIOUPLOAD", pEmpresa.UsuarioUpload, pStatus.usuarioUpload(), false);
    // The upload password is kept scrambled, as every stored password is;
    // the cloud's text is compared with the one the row holds once
    // unscrambled. A password is never cut: one whose scrambled text does
    // not fit is not stored.
    const std::string& senhaNuvem = pStatus.senhaUpload();
    if (!Apara(senhaNuvem).empty()) {
        const TCriptografia& cripto = TCriptografia::get();
        std::string guardada;
        try {
            if (!pEmpresa.SenhaUpload.empty()) guardada = cripto.decriptaString(pEmpresa.SenhaUpload);
        } catch (const std::exception&) {
            guardada.clear();  // an unreadable stored text is replaced
        }
        if (guardada != senhaNuvem) {
            std::string cifrada =
                cripto.encriptaString(senhaNuvem, static_cast<int32_t>(Utf8ParaUtf16(senhaNuvem).size()));
            if (cifrada.size() <= TamanhoColunaTexto("EMPRESA", "SENHAUPLOAD")) {
                pEmpresa.SenhaUpload = std::move(cifrada);
                mudou = true;
            } else {
                LogArquivo().Alerta(this, "A senha de upload enviada pelo QVX Cloud é longa demais para ser guardada.");
            }
        }
    }
    if (!mudou) return;
    // The cloud's data is a copy kept for the notices: a row that cannot be
    // written is logged, and neither the status nor the run that asked for
    // it fails.
    try {
        vEmpresaBO->GravaEmpresa(&pEmpresa);
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, std::string("Não foi possível gravar na empresa os dados recebidos do QVX Cloud: ") +
                                    e.what());
    }
}

std::unique_ptr<cloud::TStatusResponse> TQVXCloudBO::SincronizarQVXCloud(int32_t pEmpresaID) {
    vUltimoErro.clear();
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaEmpresa(pEmpresaID, empresa)) return nullptr;
    cloud::TConsultaStatusRequest pedido;
    pedido.cnpj(empresa->CNPJ);
    const auto conta = ConfiguraAPI(*empresa);

    std::unique_ptr<cloud::TBaseResponse> resposta;
    for (int tentativa = 1; tentativa <= 5; ++tentativa) {
        try {
            resposta = cloud::TQVXCloudAPI::get().ConsultaAPI(conta, pedido);
        } catch (const EParada&) {
            throw;
        } catch (const std::exception&) {
            // The client has logged the failure. A first attempt that fails
            // this way ends the sync; after a failed attempt it is one more.
            resposta.reset();
            if (vUltimoErro.empty()) break;
            continue;
        }
        if (resposta && resposta->retornoValidacao()) break;
        resposta.reset();
        vUltimoErro = SemRespostaStatus;
    }
    if (!resposta) {
        vUltimoErro = SemRespostaStatus;
        return nullptr;
    }
    if (!nuvem::Sucesso(*resposta)) {
        // The reasons of a refused status are told only for a company the
        // cloud knows; otherwise the company check has told why.
        if (VerificaCadastraEmpresa(pEmpresaID))
            JuntaMensagens(*resposta, "Consulta de status não realizada. Motivo desconhecido.");
        return nullptr;
    }
    const cloud::TStatusResponse* status = resposta->retornoStatus();
    if (!status) return nullptr;
    vPlanoAtual = status->plano() ? Copia(*status->plano()) : std::make_unique<cloud::TPlano>();
    AtualizaDadosEmpresa(*empresa, *status);
    return Copia(*status);
}

bool TQVXCloudBO::VerificaDispQVXCloud(int32_t pEmpresaID) {
    for (int sincronizacao = 1; sincronizacao <= 4; ++sincronizacao) {
        if (SincronizarQVXCloud(pEmpresaID)) return true;
        Pausa(std::chrono::milliseconds(500));
    }
    return false;
}

bool TQVXCloudBO::VerificaCadastraEmpresa(int32_t pEmpresaID) {
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaEmpresa(pEmpresaID, empresa)) return false;
    const auto conta = ConfiguraAPI(*empresa);
    auto& api = cloud::TQVXCloudAPI::get();
    if (api.BuscaEmpresaPorCNPJ(conta, empresa->CNPJ)) return true;

    // Unknown at the cloud: register it. The cloud keeps no address for a
    // branch; the members it requires get a placeholder.
    cloud::TEmpresa nova;
    nova.ativo(true);
    nova.cnpj(empresa->CNPJ);
    nova.codigoClienteSac(empresa->CodigoQVX);
    nova.nomeFantasia(empresa->Nome);
    nova.razaoSocial(empresa->RazaoSocial);
    nova.codigoIbge("*");
    nova.csc("*");
    nova.idToken("*");
    nova.diretorio("/dados-servidor/" + empresa->CNPJ);
    nova.bairro("*");
    nova.cep("00000000");
    nova.cidade("*");
    nova.complemento("*");
    nova.endereco("*");
    nova.estado("*");
    nova.numero("0");
    nova.telefone("0000000000");
    const auto resposta = api.CadastrarEmpresa(conta, nova);
    if (!resposta) {
        vUltimoErro = "Sem resposta do servidor ao tentar cadastrar a empresa.";
        return false;
    }
    if (nuvem::Sucesso(*resposta)) return true;
    const auto* validacao = resposta->retornoValidacao();
    if (validacao && !validacao->mensagens().empty()) {
        std::string texto = "Ao cadastrar a filial logada na API houve ocorreu a seguinte falha: \r";
        for (const auto& mensagem : validacao->mensagens()) texto += "\r" + mensagem;
        throw cloud::EFalhaQVXCloud(texto);
    }
    vUltimoErro = "Cadastro de empresa não realizado. Motivo desconhecido.";
    return false;
}

std::unique_ptr<cloud::TListaBackup> TQVXCloudBO::RetornaListaBackup(int32_t pEmpresaID,
                                                                     const std::string& pIdBackup) {
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaEmpresa(pEmpresaID, empresa)) return nullptr;
    cloud::TListaBackupsRequest pedido;
    pedido.cnpj(empresa->CNPJ);
    if (!pIdBackup.empty()) pedido.uniqueid(pIdBackup);
    auto lista = cloud::TQVXCloudAPI::get().RetornaListaBackups(ConfiguraAPI(*empresa), pedido);
    if (!lista) vUltimoErro = "Sem resposta do servidor ao tentar obter lista de backups.";
    return lista;
}

std::unique_ptr<cloud::TPlano> TQVXCloudBO::RetornaPlanoPorCnpj(const TEmpresa& pEmpresa) {
    try {
        auto plano = cloud::TQVXCloudAPI::get().BuscaPlanoPorCnpj(ConfiguraAPI(pEmpresa), pEmpresa.CNPJ);
        if (plano && plano->id() == 0) plano.reset();
        return plano;
    } catch (const EParada&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(std::string("Não foi possível consultar o plano.\rMotivo: ") + e.what());
    }
}

void TQVXCloudBO::EnviaNotificacao(int32_t pEmpresaID, const std::string& pTexto) {
    // A notice is a side note of the rule that sends it: one that cannot go
    // out is logged and never turns the rule's outcome.
    try {
        auto conexao = nuvem::NovaConexao();
        TEnvioEmailBO envio(conexao.get());
        envio.EnvioEmailNotificacao(pEmpresaID, pTexto, "");
        conexao->Close();
    } catch (const std::exception& e) {
        LogArquivo().Erro(this, std::string("Não foi possível enviar a notificação do QVX Cloud: ") + e.what());
    }
}

}  // namespace tv
