/*
 * Writes and queries the activity rows that record each step of a run. A row stores the step as a
 * status ordinal and the action as its word, so the filters convert their arguments the same way
 * before comparing. Both queries go through the DAO made in the constructor.
 */
#include "data/bo/AtividadeBO.h"

#include "data/dao/ConexaoDados.h"
#include "platform/Relogio.h"

namespace tv {

TAtividadeBO::TAtividadeBO(TSQLConnection* pConexao)
    : vAtividadeDAO(std::make_unique<TAtividadeDAO>(ExigeConexao(pConexao, "Não foi possível criar o AtividadeBO."))) {}

bool TAtividadeBO::RegistraAtividade(int32_t pID_Backup, TStatusExecucao pStatus, TTipoAcao pAcao,
                                     const std::string& pObservacao) {
    TAtividadeModel atividade;
    atividade.Id_Backup = pID_Backup;
    // The ordinal written here is what the TIPO filter compares and RetornaTipoAtividade
    // translates, so renumbering the enum would change the meaning of stored rows.
    atividade.Tipo = static_cast<int32_t>(pStatus);
    atividade.Acao = RetornaDescricaoTipoAcao(pAcao);
    atividade.Observacao = pObservacao;
    atividade.Data_Hora = Now();
    return vAtividadeDAO->Insere(atividade, "");
}

std::unique_ptr<TListaObjetos<TAtividadeModel>> TAtividadeBO::RetornaAtividades(int32_t pBackupID,
                                                                                 int32_t pQuantidade) {
    return vAtividadeDAO->RetornaLista(" ID_BACKUP = " + std::to_string(pBackupID), pQuantidade);
}

std::unique_ptr<TListaObjetos<TAtividadeModel>> TAtividadeBO::RetornaAtividades(int32_t pBackupID,
                                                                                 TDateTime pDataIni,
                                                                                 TDateTime pDataFim,
                                                                                 TStatusExecucao pTipoLog,
                                                                                 TTipoAcao pAcao) {
    // A condition that is true for every row, so each optional filter below can simply append its
    // own AND.
    std::string texto = " 1 = 1 ";
    TCondicao condicao;
    // Values wait here until the text is complete, because the condition object is built from the
    // finished text and bound afterwards.
    std::vector<std::pair<std::string, TValor>> valores;
    if (pBackupID > 0) texto += " AND ID_BACKUP = " + std::to_string(pBackupID);
    if (pDataIni > 0) {
        texto += " AND DATA_HORA >= :PDATAINI";
        valores.emplace_back("PDATAINI", TValorDataHora{DateOf(pDataIni)});
        // The end limit depends on a start date: without one, pDataFim is ignored. A range of 10
        // to 12 March runs from the 10th at 00:00:00 to the 12th at 23:59:59, whatever times the
        // arguments carry.
        if (!(pDataIni > pDataFim)) {
            texto += " AND DATA_HORA <= :PDATAFIM";
            valores.emplace_back("PDATAFIM", TValorDataHora{DateOf(pDataFim) + EncodeTime(23, 59, 59, 0)});
        }
    }
    if (pTipoLog != TStatusExecucao::seNull) texto += " AND TIPO = " + std::to_string(static_cast<int>(pTipoLog));
    if (pAcao != TTipoAcao::taNull) {
        texto += " AND ACAO = :PACAO";
        valores.emplace_back("PACAO", RetornaDescricaoTipoAcao(pAcao));
    }
    texto += " ORDER BY DATA_HORA DESC";
    condicao = TCondicao(texto);
    for (auto& [nome, valor] : valores) condicao.Parametro(nome, valor);
    return vAtividadeDAO->RetornaLista(condicao);
}

// The numbers are the ordinals stored in TIPO; one without a case gives an empty text.
std::string TAtividadeBO::RetornaTipoAtividade(int32_t pTipo) {
    switch (pTipo) {
        case 1: return "Na Fila";
        case 2: return "Backup";
        case 3: return "Compacatação";
        case 4: return "Criptografia";
        case 5: return "Transferência";
        case 6: return "Erro";
        case 7: return "Conclusão";
        default: return "";
    }
}

}  // namespace tv
