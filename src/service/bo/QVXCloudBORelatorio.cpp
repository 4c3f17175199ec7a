// TQVXCloudBO: the daily report of the registered backup plans.
#include "data/SessaoBkp.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SinalParada.h"
#include "platform/SqlConexao.h"
#include "service/bo/BackupBO.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/QVXCloudBOApoio.h"

namespace tv {

// Reports the registered plans to the cloud company by company, one call to the API for each
// company that has plans. A refusal for one company does not stop the others: the result is false
// once one report was refused, and true when none was, even if a stop cut the loop short.
bool TQVXCloudBO::AtualizaBackupsCadastrados(const TSinalParada* pParada) {
    auto conexao = nuvem::NovaConexao();
    TBackupBO backupBO(conexao.get());
    TEmpresaBO empresaBO(conexao.get());
    LogArquivo().Debug(this, "Iniciando atualização de backups cadastrados");
    // Inverted on purpose: when backups are permitted on holidays, the next date is computed
    // without the holiday check.
    const bool verificaFeriado = !TSessaoBkp::get().getConfiguracoes(vConexao).PermiteBkpFeriado;
    bool aceitos = true;
    const auto empresas = empresaBO.RetornaListaObjetos();
    if (!empresas) return true;
    for (const auto& empresa : *empresas) {
        if (pParada && pParada->Parado()) {
            LogArquivo().Info(this, "Atualização de backups cadastrados interrompida pela parada do serviço.");
            break;
        }
        const auto planos = backupBO.RetornaListaObjetos(
            TCondicao(" EMPRESAID = :EMPRESAID").Parametro("EMPRESAID", static_cast<int64_t>(empresa->ID)));
        if (!planos || planos->empty()) continue;
        // One report per company, holding its own plans only.
        cloud::TListaBackupCadastrado lista;
        for (const auto& plano : *planos) {
            // Adds the slot that back() fills on the next statement, so the two must stay together
            // and in this order.
            lista.aumentaLimite();
            lista.backups().back() = std::make_unique<cloud::TBackupCadastrado>(
                plano->Ativo, plano->UniqueID, empresa->CNPJ,
                backupBO.RetornaDataProximoBackup(plano.get(), verificaFeriado),
                backupBO.RetornaDataUltimoBackup(plano.get()));
        }
        const auto conta = ConfiguraAPI(*empresa);
        LogArquivo().Debug(this, "Atualizando backups cadastrados");
        if (!cloud::TQVXCloudAPI::get().AtualizaBackupsCadastrados(conta, lista)) aceitos = false;
        // Spaces the companies one second apart. The result of the wait is not used, since the
        // test at the top of the loop notices the stop.
        RelogioAtual()->Aguarda(std::chrono::milliseconds(1000), pParada);
    }
    conexao->Close();
    return aceitos;
}

bool TQVXCloudBO::AtualizaBackupCadastrado(const std::string& pUniqueId, bool pAtivo, const TEmpresa& pEmpresa,
                                           TDateTime pDataProximoBackup, TDateTime pDataUltimoBackup) {
    // Without a unique id nothing is sent, and the caller gets the same false as for a refused
    // update.
    if (pUniqueId.empty()) return false;
    cloud::TBackupCadastrado backup;
    backup.ativo(pAtivo);
    backup.uniqueID(pUniqueId);
    auto empresa = std::make_unique<cloud::TEmpresa>();
    empresa->cnpj(pEmpresa.CNPJ);
    empresa->razaoSocial(pEmpresa.RazaoSocial);
    // The backup takes ownership here, so empresa is null afterwards and must be filled in before
    // this line.
    backup.empresa(std::move(empresa));
    backup.dataProximoBackup(pDataProximoBackup);
    backup.dataAgendado(pDataUltimoBackup);
    return cloud::TQVXCloudAPI::get().AtualizaBackupCadastrado(ConfiguraAPI(pEmpresa), backup);
}

}  // namespace tv
