/*
 * Loads a run's plan through a replaceable lookup and caches it. Plano serves the cache when the
 * id matches, while Relido reads again each time. A pointer from either is valid only until the
 * cache is replaced or emptied, or the run's holder is destroyed.
 */
#include "data/model/PlanoDaExecucao.h"

#include <mutex>

#include "data/dao/ConexaoDados.h"
#include "data/dao/PlanoBackupDAO.h"
#include "platform/SqlConexao.h"

namespace tv {

namespace {

std::mutex& TravaLeitor() {
    static std::mutex trava;
    return trava;
}

TLeitorPlano& LeitorInstalado() {
    static TLeitorPlano leitor;
    return leitor;
}

std::unique_ptr<TPlanoBackup> LeitorPadrao(TSQLConnection* pConexao, int32_t pID_Backup) {
    TPlanoBackupDAO dao(pConexao);
    return dao.Retorna(" ID = " + std::to_string(pID_Backup));
}

TLeitorPlano LeitorAtual() {
    // Returns a copy, so the lock is released before the query runs and a lookup installed
    // meanwhile does not disturb it.
    std::lock_guard trava(TravaLeitor());
    return LeitorInstalado() ? LeitorInstalado() : TLeitorPlano(LeitorPadrao);
}

}  // namespace

void DefineLeitorPlano(TLeitorPlano pLeitor) {
    std::lock_guard trava(TravaLeitor());
    LeitorInstalado() = std::move(pLeitor);
}

TPlanoBackup* TPlanoDaExecucao::Plano(int32_t pID_Backup) {
    if (pID_Backup <= 0) {
        vPlano.reset();
        return nullptr;
    }
    if (vPlano && vPlano->ID == pID_Backup) return vPlano.get();
    // Emptied before the read, so a failure cannot leave another id's plan behind.
    vPlano.reset();
    std::unique_ptr<TSQLConnection> conexao = NovaConexaoServico();
    vPlano = LeitorAtual()(conexao.get(), pID_Backup);
    return vPlano.get();
}

TPlanoBackup* TPlanoDaExecucao::Relido(int32_t pID_Backup) {
    if (pID_Backup <= 0) return nullptr;
    std::unique_ptr<TSQLConnection> conexao = NovaConexaoServico();
    std::unique_ptr<TPlanoBackup> plano = LeitorAtual()(conexao.get(), pID_Backup);
    if (!plano) return nullptr;
    // Reached only after a successful read, which is what preserves the old plan otherwise.
    vPlano = std::move(plano);
    return vPlano.get();
}

}  // namespace tv
