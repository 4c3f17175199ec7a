// TQVXCloudBO: the space check, freeing space, deleting a stored file and
// the retention by keep-count.
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <numeric>
#include <vector>

#include "data/SessaoBkp.h"
#include "foundation/Funcoes.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/QVXCloudBOApoio.h"

namespace tv {

namespace {

constexpr double BytesPorMB = 1048576.0;

// The stored files a list shows, in list order. The cloud deletes by file
// name, so a name listed twice is one file: it is counted once and is as
// old as its latest listing (deleting it as an older copy would take the
// newer one with it). An entry without a name is no file it could delete.
// A date the server sent in another form raises (nothing is deleted on a
// guess).
std::vector<const cloud::TBackup*> CopiasListadas(const cloud::TListaBackup& pLista) {
    std::vector<const cloud::TBackup*> copias;
    std::map<std::string, size_t> posicao;
    for (const auto& backup : pLista.backups()) {
        if (!backup || backup->nomeArquivo().empty()) continue;
        const auto [achado, novo] = posicao.emplace(backup->nomeArquivo(), copias.size());
        if (novo)
            copias.push_back(backup.get());
        else if (copias[achado->second]->data() < backup->data())
            copias[achado->second] = backup.get();
    }
    return copias;
}

// The copies in the order the rules delete them: the earliest "data"
// first; of equal dates, the one listed first.
std::vector<const cloud::TBackup*> OrdemDeExclusao(std::vector<const cloud::TBackup*> pCopias) {
    std::vector<TDateTime> datas;
    for (const auto* copia : pCopias) datas.push_back(copia->data());
    std::vector<size_t> indices(pCopias.size());
    std::iota(indices.begin(), indices.end(), 0);
    std::stable_sort(indices.begin(), indices.end(), [&](size_t a, size_t b) { return datas[a] < datas[b]; });
    std::vector<const cloud::TBackup*> ordenados;
    for (size_t i : indices) ordenados.push_back(pCopias[i]);
    return ordenados;
}

std::string MB(double pValor) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.2f MB", pValor);
    return texto;
}

}  // namespace

// What the status passes found: the status, or that it stayed unreadable.
struct TQVXCloudBO::TConsultaEspaco {
    std::unique_ptr<cloud::TStatusResponse> Status;
    bool ErroAoConsultar = false;
};

TQVXCloudBO::TConsultaEspaco TQVXCloudBO::ConsultaEspaco(int32_t pEmpresaID) {
    TConsultaEspaco consulta;
    for (int passo = 1; passo <= 5; ++passo) {
        try {
            consulta.Status = SincronizarQVXCloud(pEmpresaID);
            if (vUltimoErro.empty()) return consulta;
        } catch (const cloud::EFalhaQVXCloud& e) {
            // Only the cloud's failures count as a failed pass; one of this
            // process (its database) passes to the caller as what it is, never
            // as an API that did not answer.
            vUltimoErro = e.what();
        }
        consulta.Status.reset();
    }
    consulta.ErroAoConsultar = true;
    return consulta;
}

bool TQVXCloudBO::AvaliaEspaco(int32_t pEmpresaID, double pTamanhoMB, double pUtilizadoMB, double pNecessarioMB) {
    if (pUtilizadoMB > pTamanhoMB || pTamanhoMB - pUtilizadoMB < pNecessarioMB) return false;
    const double livre = pTamanhoMB - pUtilizadoMB;
    // The plan's size is the server's number: one beyond any count of MB
    // is held as the largest count (the conversion alone is undefined).
    constexpr auto maior = std::numeric_limits<int64_t>::max();
    vEspacoDisponivel = livre >= static_cast<double>(maior) ? maior : static_cast<int64_t>(livre);
    // The free share in whole percent (0.07 of the plan is 7, not
    // 7.000000000000001, so a percentage of 7 is reached).
    const long long parcela = pTamanhoMB > 0 ? std::llround(TFuncoes::Round(livre / pTamanhoMB, 2) * 100) : 0;
    const TConfiguracoesRecord configuracoes = TSessaoBkp::get().getConfiguracoes(vConexao);
    if (configuracoes.AlertaEspaco && configuracoes.PercentualEspaco >= parcela)
        EnviaNotificacao(pEmpresaID, "O espaço disponível no QVX Cloud está menor que " +
                                         std::to_string(configuracoes.PercentualEspaco) +
                                         "%. Backups antigos poderão ser excluidos afim de liberar espaço para novos "
                                         "backups.");
    return true;
}

bool TQVXCloudBO::VerificaEspacoDisponivel(int32_t pEmpresaID, int64_t pEspacoNecessario, bool& pErroAoConsultar,
                                           bool& pPlanoVazio) {
    vEspacoDisponivel = 0;
    pErroAoConsultar = false;
    vUltimoErro.clear();
    const double necessario = static_cast<double>(pEspacoNecessario) / BytesPorMB;
    auto consulta = ConsultaEspaco(pEmpresaID);
    if (consulta.ErroAoConsultar) {
        pErroAoConsultar = true;
        return false;
    }
    if (!consulta.Status) return false;
    const cloud::TPlano* plano = consulta.Status->plano();
    if (!plano || plano->id() == 0) {
        pPlanoVazio = true;
        return false;
    }
    return AvaliaEspaco(pEmpresaID, plano->tamanho(), consulta.Status->espacoUtilizado(), necessario);
}

std::unique_ptr<cloud::TPlano> TQVXCloudBO::BuscaPlanoComTentativas(int32_t pEmpresaID,
                                                                    const std::string& pUniqueID) {
    std::unique_ptr<TEmpresa> empresa;
    if (!CarregaEmpresa(pEmpresaID, empresa))
        throw Exception(
            "Não será possível consultar o plano do cliente.\rMotivo: Empresa não associada ao backup " + pUniqueID);
    for (int tentativa = 1; tentativa <= 3; ++tentativa) {
        try {
            if (auto plano = RetornaPlanoPorCnpj(*empresa)) return plano;
            Pausa(std::chrono::milliseconds(1000));
        } catch (const EParada&) {
            throw;
        } catch (const std::exception& e) {
            LogArquivo().Debug(this,
                               std::string("Não foi possível consultar o plano do cliente.\rMotivo: ") + e.what());
            vUltimoErro = e.what();
        }
    }
    return nullptr;
}

bool TQVXCloudBO::LiberaEspacoBackup(TExecucaoBackup* pExecucao) {
    TPlanoBackup* planoBackup = pExecucao ? pExecucao->Backup() : nullptr;
    if (!planoBackup) return false;
    const int32_t empresaID = planoBackup->EmpresaID;
    const double necessario = static_cast<double>(pExecucao->TamanhoArquivoEmBytes) / BytesPorMB;
    // A server that keeps listing what it deleted cannot hold the rule
    // forever: no more deletions than copies were listed at first.
    size_t excluidos = 0, limite = 0;
    for (;;) {
        // Where the company stands before each deletion, from the same status
        // the space check reads.
        vUltimoErro.clear();
        auto consulta = ConsultaEspaco(empresaID);
        if (consulta.ErroAoConsultar) {
            vUltimoErro = "Tempo de espera esgotado, não foi possível consultar a API. Motivo:" + vUltimoErro;
            return false;
        }
        if (!consulta.Status) return false;
        double tamanho;
        const cloud::TPlano* planoStatus = consulta.Status->plano();
        if (planoStatus && planoStatus->id() != 0) {
            tamanho = planoStatus->tamanho();
        } else {
            const auto plano = BuscaPlanoComTentativas(empresaID, planoBackup->UniqueID);
            if (!plano) {
                vUltimoErro = "Cliente sem plano vinculado." + vUltimoErro;
                return false;
            }
            tamanho = plano->tamanho();
        }
        const double utilizado = consulta.Status->espacoUtilizado();
        if (AvaliaEspaco(empresaID, tamanho, utilizado, necessario)) return true;
        if (necessario > tamanho) {
            vUltimoErro = "O backup (" + MB(necessario) + ") é maior que o plano contratado no QVX Cloud (" +
                          MB(tamanho) + "). Nenhum backup antigo foi excluído.";
            return false;
        }

        const auto lista = RetornaListaBackup(empresaID, "");
        if (!lista) return false;
        const auto copias = CopiasListadas(*lista);
        if (copias.empty()) return false;
        if (copias.size() == 1) {
            vUltimoErro =
                "Apenas um arquivo existente no servidor. O mesmo não pode ser excluído para liberar espaço.";
            return false;
        }
        if (limite == 0) limite = copias.size() - 1;
        // Deleting pays only when it can make room: every copy but the one
        // that would be left, at its registered size (KB), must cover what
        // the free space lacks.
        const auto ordem = OrdemDeExclusao(copias);
        double excluivel = 0;
        for (size_t i = 0; i + 1 < ordem.size(); ++i) excluivel += ordem[i]->tamanhoArquivo() / 1024.0;
        if (excluidos >= limite) {
            vUltimoErro = "O servidor continua listando os backups excluídos.";
            return false;
        }
        if (tamanho - utilizado + excluivel < necessario) {
            vUltimoErro = "Não é possível liberar espaço suficiente no QVX Cloud para o backup: necessário " +
                          MB(necessario) + ", disponível " + MB(std::max(0.0, tamanho - utilizado)) +
                          ", backups antigos que podem ser excluídos " + MB(excluivel) + ".";
            return false;
        }
        if (!ExcluiMaisAntigo(empresaID, copias,
                              "Foi excluido o backup mais antigo para liberação de espaço para novo backup.", true))
            return false;
        ++excluidos;
    }
}

bool TQVXCloudBO::ExcluiAquivoServidor(int32_t pEmpresaID, const std::string& pArquivo,
                                       const std::string& pDataBackup, const std::string& pMotivo,
                                       bool pEnviaEmail) {
    vUltimoErro.clear();
    std::unique_ptr<TEmpresa> empresa;
    if (pArquivo.empty() || !CarregaEmpresa(pEmpresaID, empresa)) return false;
    cloud::TVerificaArquivoRequest pedido;
    pedido.nomearquivo(pArquivo);
    pedido.cnpj(empresa->CNPJ);
    pedido.md5("");
    pedido.thread(false);
    const auto conta = ConfiguraAPI(*empresa);
    LogArquivo().Debug(this, pedido.ToJsonString());
    const auto resposta = cloud::TQVXCloudAPI::get().ExcluiArquivoServidor(conta, pedido);
    if (!Desfecho(resposta.get(), "Sem resposta do servidor ao tentar excluir o arquivo de backup " + pArquivo + ".",
                  "Exclusão de arquivo não realizada: arquivo não encontrado no servidor."))
        return false;
    if (pEnviaEmail)
        EnviaNotificacao(empresa->ID, pMotivo + "\rBackup: " + pArquivo + "\rData do Backup: " + pDataBackup);
    return true;
}

bool TQVXCloudBO::ArquivoAusente(const std::string& pMotivo) {
    const std::string motivo = Minusculas(pMotivo);
    return motivo.find("não encontrad") != std::string::npos || motivo.find("nao encontrad") != std::string::npos;
}

bool TQVXCloudBO::ExcluiMaisAntigo(int32_t pEmpresaID, const std::vector<const cloud::TBackup*>& pCopias,
                                   const std::string& pMotivo, bool pEnviaEmail) {
    const auto ordem = OrdemDeExclusao(pCopias);
    if (ordem.empty()) return false;
    const cloud::TBackup& antigo = *ordem.front();
    return ExcluiAquivoServidor(pEmpresaID, antigo.nomeArquivo(), FormatDateTime("dd/mm/yyyy hh:nn:ss", antigo.data()),
                                pMotivo, pEnviaEmail);
}

bool TQVXCloudBO::ControlaNumeroBkpsServidor(TExecucaoBackup* pExecucao) {
    TPlanoBackup* plano = pExecucao ? pExecucao->Backup() : nullptr;
    if (!plano) return false;
    const int manter = RetornaQuantidadeBackups(plano->QtdBackupsAntigos);
    if (manter > 0 && (pExecucao->MD5.empty() || !vConfirmados.count({pExecucao->NomeArquivo, pExecucao->MD5}))) {
        vUltimoErro = "Backups antigos não excluídos: o arquivo " + pExecucao->NomeArquivo +
                      " ainda não foi confirmado no servidor.";
        return false;
    }
    size_t excluidos = 0, limite = 0;
    for (;;) {
        const auto lista = RetornaListaBackup(plano->EmpresaID, plano->UniqueID);
        LogArquivo().Debug(this, "Manter Backups no servidor: " + std::to_string(manter));
        if (!lista || manter == 0) return true;
        // The plan's copies only: the cloud may list other plans' copies
        // too, and the run's own archive (registered by an earlier attempt,
        // or listed before its registration) is the copy being kept.
        std::vector<const cloud::TBackup*> copias;
        for (const auto* copia : CopiasListadas(*lista))
            if (copia->nomeArquivo() != pExecucao->NomeArquivo &&
                (copia->uniqueID().empty() || copia->uniqueID() == plano->UniqueID))
                copias.push_back(copia);
        const size_t quantidade = copias.size();
        if (quantidade <= static_cast<size_t>(manter - 1)) return true;
        if (limite == 0) limite = quantidade;
        if (excluidos >= limite) {
            vUltimoErro = "O servidor continua listando os backups excluídos.";
            return false;
        }
        LogArquivo().Debug(this, "Backups no servidor: " + std::to_string(quantidade));
        if (!ExcluiMaisAntigo(plano->EmpresaID, copias,
                              "Realizado exclusão de backup mais antigo conforme configuração: Manter últimos " +
                                  std::to_string(manter) + " arquivos.",
                              plano->AlertaExclusaoAntigos))
            return false;
        ++excluidos;
    }
}

}  // namespace tv
