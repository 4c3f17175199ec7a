#pragma once
// Rows of the service database for tests: a plan, a run, a schedule entry, a
// company. Each is stored through the entity's own DAO on the connection
// given, from defaults that a test may change with an adjustment, and the
// new row's ID is returned. Use it wherever a test needs rows to work on;
// build the object by hand only when the object itself is under test.
//
//   BancoServico banco;
//   DadosServico dados(banco.Conexao());
//   const int32_t plano = dados.Plano("/erp/a.fdb", [](TPlanoBackup& p) { p.Ativo = false; });
//   dados.Execucao(plano, TStatusExecucao::seBackup, TStatusTransferencia::stNull);
//
// A database error raises as the DAO raised it. Single-threaded, like the
// connection it writes on.
#include <cstdint>
#include <functional>
#include <string>

#include "data/model/Agendamento.h"
#include "data/model/BackupExecucao.h"
#include "data/model/Empresa.h"
#include "data/model/PlanoBackup.h"

namespace tv {
class TSQLConnection;
}

namespace tv::teste {

// Changes a test makes to an entity's defaults before it is stored.
template <class T>
using Ajuste = std::function<void(T&)>;

class DadosServico {
public:
    explicit DadosServico(TSQLConnection& pConexao) : vConexao(pConexao) {}

    // An active plan of company 1 backing up pOrigem, UniqueID "plano-<n>",
    // Descricao "Plano <n>" (n counts this builder's plans from 1) and the
    // stored database password "SENHA-CIFRADA".
    int32_t Plano(const std::string& pOrigem = "/erp/banco.fdb", const Ajuste<TPlanoBackup>& pAjuste = {});
    // A run of the plan in the stages given; everything else as a new run.
    int32_t Execucao(int32_t pPlano, TStatusExecucao pStatus, TStatusTransferencia pStatusTransf,
                     const Ajuste<TExecucaoBackup>& pAjuste = {});
    // One schedule entry of the plan (see TAgendamento for Mes and Dia).
    int32_t Agendamento(int32_t pPlano, TTipoAgendamentoBkp pTipo, int32_t pMes, int32_t pDia,
                        const std::string& pHorario);
    // A company with the CNPJ given, Nome "Empresa <n>".
    int32_t Empresa(const std::string& pCNPJ, const Ajuste<TEmpresa>& pAjuste = {});

private:
    TSQLConnection& vConexao;
    int vPlanos = 0;
    int vEmpresas = 0;
};

}  // namespace tv::teste
