/*
 * Fills an entity with defaults, stores it through its DAO and returns the ID read from the object
 * after the insert. Where an adjustment is accepted, it runs last before the insert, so it can
 * override both defaults and arguments. The methods share the connection and the counters that
 * number plans and companies.
 */
#include "support/DadosServico.h"

#include "data/dao/AgendamentoDAO.h"
#include "data/dao/EmpresaDAO.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"

namespace tv::teste {

int32_t DadosServico::Plano(const std::string& pOrigem, const Ajuste<TPlanoBackup>& pAjuste) {
    TPlanoBackup plano;
    // Counted before use, so the first plan is "plano-1"; a failed insert still uses up its
    // number.
    ++vPlanos;
    plano.UniqueID = "plano-" + std::to_string(vPlanos);
    plano.Descricao = "Plano " + std::to_string(vPlanos);
    plano.Origem = pOrigem;
    plano.SenhaBD = "SENHA-CIFRADA";
    plano.Ativo = true;
    // Nothing here inserts company 1; a test that needs its row has to provide it.
    plano.EmpresaID = 1;
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (pAjuste) pAjuste(plano);
    TPlanoBackupDAO(&vConexao).Insere(plano, "");
    return plano.ID;
}

int32_t DadosServico::Execucao(int32_t pPlano, TStatusExecucao pStatus, TStatusTransferencia pStatusTransf,
                               const Ajuste<TExecucaoBackup>& pAjuste) {
    TExecucaoBackup execucao;
    execucao.ID_Backup = pPlano;
    execucao.Status = pStatus;
    execucao.Status_Transf = pStatusTransf;
    // Runs after the arguments are applied, so an adjustment that sets Status wins over pStatus.
    if (pAjuste) pAjuste(execucao);
    TExecucaoBackupDAO(&vConexao).Insere(execucao, "");
    return execucao.ID;
}

int32_t DadosServico::Agendamento(int32_t pPlano, TTipoAgendamentoBkp pTipo, int32_t pMes, int32_t pDia,
                                  const std::string& pHorario) {
    TAgendamento agendamento;
    agendamento.ID_Backup = pPlano;
    agendamento.Tipo = pTipo;
    agendamento.Mes = pMes;
    agendamento.Dia = pDia;
    agendamento.Horario = pHorario;
    TAgendamentoDAO(&vConexao).Insere(agendamento, "");
    return agendamento.ID;
}

int32_t DadosServico::Empresa(const std::string& pCNPJ, const Ajuste<TEmpresa>& pAjuste) {
    TEmpresa empresa;
    empresa.Nome = "Empresa " + std::to_string(++vEmpresas);
    empresa.CNPJ = pCNPJ;
    if (pAjuste) pAjuste(empresa);
    TEmpresaDAO(&vConexao).Insere(empresa, "");
    return empresa.ID;
}

}  // namespace tv::teste
