#pragma once
// TExecucaoRestore: one restore run (a row of RESTORES_EXECUCAO). Like a
// backup run, Backup() loads its plan lazily and the run owns it.
// TamanhoArquivoEmBytes, Senha_Criptografia, ID_Backup_Cloud and NomeBackup
// live in memory only.
//
// One run is used by one thread at a time.
#include <cstdint>
#include <string>

#include "data/model/PlanoDaExecucao.h"
#include "foundation/EnumBackup.h"
#include "platform/DateTime.h"
#include "platform/Propriedades.h"

namespace tv {

class TExecucaoRestore : public TObjetoPublicado {
public:
    int32_t ID = -1;
    int32_t ID_Backup = 0;
    int32_t ID_Restore_Cloud = 0;
    TStatusExecucao Status = TStatusExecucao::seNull;
    TStatusTransferencia Status_Transf = TStatusTransferencia::stNull;
    TDateTime Inicio = 0;
    TDateTime Conclusao = 0;
    std::string NomeArquivo;
    std::string NomeBanco;
    std::string Observacao;
    int64_t TamanhoArquivoEmBytes = 0;
    std::string Senha_Criptografia;
    int32_t ID_Backup_Cloud = 0;
    std::string NomeBackup;

    TPlanoBackup* Backup() { return vBackup.Plano(ID_Backup); }

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }

private:
    TPlanoDaExecucao vBackup;
};

}  // namespace tv
