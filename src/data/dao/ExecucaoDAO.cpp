/*
 * Records backup runs, restore runs and activities, and answers the questions asked about them:
 * lists cut to a number of rows, run counts, and the run made for a schedule entry. Lists and
 * counts go through two shared helpers that log a failure and return what was gathered, while the
 * schedule lookup and the check for earlier runs raise. One operation writes outside this
 * database, to a connection the caller supplies. Activity texts are converted and cut before they
 * are bound.
 */
#include "data/dao/ExecucaoDAO.h"

#include "foundation/LogArquivo.h"
#include "platform/SqlConsulta.h"
#include "platform/TextoWin1252.h"

namespace tv {

namespace {

// The first pMaximo characters of a UTF-8 text, and how many it has.
std::string PrimeirosCaracteres(const std::string& pTexto, std::size_t pMaximo, std::size_t& pTotal) {
    // Counts to the end of the text even after the cut is found, because the caller needs the full
    // total to decide on logging. With "ação" and a maximum of 2, the third character starts at
    // byte 3, so the result is "aç" and pTotal is 4.
    pTotal = 0;
    std::size_t corte = pTexto.size();
    for (std::size_t i = 0; i < pTexto.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Skipping them counts each
        // character once and keeps the cut from falling inside one.
        if ((static_cast<unsigned char>(pTexto[i]) & 0xC0) == 0x80) continue;
        if (pTotal == pMaximo) corte = std::min(corte, i);
        ++pTotal;
    }
    return pTexto.substr(0, corte);
}

// The rows of a select as objects, logging a failure at Erro with its
// message alone and keeping what was read before it.
template <class T, class DAO>
std::unique_ptr<TListaObjetos<T>> ListaTolerante(DAO& pDAO, const std::string& pTexto, const TCondicao& pCondicao) {
    // Created only with the first row, so callers must test for null: it means no rows, or a
    // failure before the first was read. A failure later on gives a shorter list that looks like a
    // complete one.
    std::unique_ptr<TListaObjetos<T>> lista;
    try {
        // Thrown inside the try, so a missing table name also ends as a log line and a null list.
        if (pDAO.Entidade().empty()) throw Exception("Entidade não definida.");
        TSQLQuery qry(pDAO.Conexao());
        qry.SetSQL(pTexto);
        pCondicao.Aplica(qry);
        qry.Open();
        for (; !qry.Eof(); qry.Next()) {
            auto objeto = pDAO.PreencheObjeto(qry);
            if (!lista) lista = std::make_unique<TListaObjetos<T>>();
            lista->push_back(std::move(objeto));
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(&pDAO, E.what());
    }
    return lista;
}

// The counters of a plan's runs in the DAO's table, as decimal texts:
// TOTAL, CONCLUIDO (status 7 and transfer 3), FALHA (the others) and, with
// pManual, MANUAL (runs started by hand).
std::vector<std::string> Contadores(const TGenericDAOBase& pDAO, int32_t pID_Backup, bool pManual) {
    // Stays empty when the query fails, which is how a caller tells a failure from a plan without
    // runs.
    std::vector<std::string> linhas;
    try {
        if (pDAO.Entidade().empty()) throw Exception("Entidade não definida.");
        const std::string& T = pDAO.Entidade();
        // A run needs both codes to count as CONCLUIDO: status 7 with transfer 2 falls under
        // FALHA. The subqueries carry their own plan filter because the outer WHERE does not reach
        // into them.
        std::string texto = "SELECT COUNT(*) AS TOTAL,\n"
                            "(SELECT COUNT(ID) FROM " + T + " AS C\n"
                            "WHERE C.STATUS = 7\n"
                            "AND C.STATUS_TRANSF = 3\n"
                            "AND C.ID_BACKUP = :ID_BACKUP) AS CONCLUIDO,\n"
                            "(SELECT COUNT(ID) FROM " + T + " AS F\n"
                            "WHERE (F.STATUS <> 7\n"
                            "OR F.STATUS_TRANSF <> 3)\n"
                            "AND F.ID_BACKUP = :ID_BACKUP) AS FALHA";
        if (pManual)
            texto += ",\n(SELECT COUNT(ID) FROM " + T + " AS M\n"
                     "WHERE M.BACKUP_MANUAL = 1\n"
                     "AND M.ID_BACKUP = :ID_BACKUP) AS MANUAL";
        texto += "\nFROM " + T + "\nWHERE " + T + ".ID_BACKUP = :ID_BACKUP";
        TSQLQuery qry(pDAO.Conexao());
        qry.SetSQL(texto);
        // The text names :ID_BACKUP three times, or four with pManual, and relies on this one
        // binding by name for all of them.
        qry.ParamByName("ID_BACKUP").AsInteger(pID_Backup);
        qry.Open();
        // A COUNT without GROUP BY gives one row even when nothing matches, so a plan without runs
        // yields "0" texts, not an empty vector.
        if (qry.IsEmpty()) return linhas;
        // Callers get bare texts without names, so this order is the contract: index 0 is TOTAL, 1
        // CONCLUIDO, 2 FALHA and 3, when asked for, MANUAL.
        std::vector<const char*> campos = {"TOTAL", "CONCLUIDO", "FALHA"};
        if (pManual) campos.push_back("MANUAL");
        for (const char* campo : campos) linhas.push_back(std::to_string(qry.FieldByName(campo).AsInteger()));
    } catch (const std::exception& E) {
        LogArquivo().Erro(&pDAO, E.what());
    }
    return linhas;
}

// Ends at the table name so that the condition can be applied after it.
std::string SelectFirst(const std::string& pTabela, int32_t pFirst) {
    return "Select first " + std::to_string(pFirst) + " * from " + pTabela;
}

}  // namespace

TExecucaoBackupDAO::TExecucaoBackupDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "BACKUPS_EXECUCAO",
                   {{"ID"},
                    {"ID_BACKUP"},
                    {"ID_BACKUP_CLOUD"},
                    {"ID_DESTINO"},
                    {"ID_AGENDAMENTO"},
                    {"STATUS"},
                    {"DATA_INICIO", "Inicio"},
                    {"DATA_CONCLUSAO", "Conclusao"},
                    {"NOMEARQUIVO"},
                    {"TAMANHO_ARQUIVO"},
                    {"LINK_DIRETO"},
                    {"SENHA_CRIPTOGRAFIA"},
                    {"BACKUP_MANUAL"},
                    {"STATUS_TRANSF"},
                    {"OBSERVACAO", "", TFormaColuna::Memo},
                    {"UPLOAD_PARCIAL_PART"},
                    {"UPLOAD_PARCIAL_TOTAL"},
                    {"MD5"},
                    {"TENTATIVA"},
                    {"HORATENTATIVA"}},
                   true) {}

// Turns the raising version below into a true or false result, so the SQL is kept in one place.
bool TExecucaoBackupDAO::AtualizaStatusBackupNoBancoDeOrigem(int32_t pStatusBackup,
                                                             TSQLConnection* pConexaoBancoOrigem) {
    try {
        GravaStatusBackupNoBancoDeOrigem(pStatusBackup, pConexaoBancoOrigem);
        return true;
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, E.what());
        return false;
    }
}

void TExecucaoBackupDAO::GravaStatusBackupNoBancoDeOrigem(int32_t pStatusBackup,
                                                          TSQLConnection* pConexaoBancoOrigem) {
    // Uses the plan's source database, not vConexao; PARADIV is written there.
    TSQLQuery qry(pConexaoBancoOrigem);
    // MATCHING on ID_DESCRICAO makes repeated calls overwrite one row instead of adding a row per
    // run.
    qry.SetSQL("UPDATE OR INSERT INTO PARADIV(\nID_DESCRICAO,\nTIPO,\nCAMPOINTEGER\n)\nVALUES (\n:ID_DESCRICAO,\n"
               ":TIPO,\n:CAMPOINTEGER\n)\nMATCHING(ID_DESCRICAO)");
    qry.ParamByName("ID_DESCRICAO").AsString("TIDEVAULT_STATUSBACKUP");
    qry.ParamByName("TIPO").AsString("I");
    qry.ParamByName("CAMPOINTEGER").AsInteger(pStatusBackup);
    qry.ExecSQL();
}

std::optional<TExecucaoBackupDAO::TExecucaoAgendada> TExecucaoBackupDAO::ExecucaoDoAgendamento(
    int32_t pID_Backup, int32_t pID_Agendamento, TDateTime pDe, TDateTime pAte) {
    TSQLQuery qry(vConexao);
    // The start is included and the end is not, so adjoining windows never claim the same run: one
    // begun at exactly 11:00 belongs to 11:00-12:00, not to 10:00-11:00. COALESCE lets a null
    // BACKUP_MANUAL count as not started by hand.
    qry.SetSQL("SELECT FIRST 1 ID, DATA_INICIO\nFROM BACKUPS_EXECUCAO\n"
               "WHERE ID_BACKUP = :ID_BACKUP AND ID_AGENDAMENTO = :ID_AGENDAMENTO\n"
               "AND COALESCE(BACKUP_MANUAL, 0) = 0\n"
               "AND DATA_INICIO >= :DE AND DATA_INICIO < :ATE\n"
               "ORDER BY ID");
    qry.ParamByName("ID_BACKUP").AsInteger(pID_Backup);
    qry.ParamByName("ID_AGENDAMENTO").AsInteger(pID_Agendamento);
    qry.ParamByName("DE").AsDateTime(pDe);
    qry.ParamByName("ATE").AsDateTime(pAte);
    qry.Open();
    if (qry.IsEmpty()) return std::nullopt;
    return TExecucaoAgendada{qry.FieldByName("ID").AsInteger(), qry.FieldByName("DATA_INICIO").AsDateTime()};
}

bool TExecucaoBackupDAO::PossuiExecucoes(int32_t pID_Backup) {
    if (vEntidade.empty()) throw Exception("Entidade não definida.");
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT COUNT(*) AS TOTAL\nFROM BACKUPS_EXECUCAO\nWHERE BACKUPS_EXECUCAO.ID_BACKUP = :ID_BACKUP");
    qry.ParamByName("ID_BACKUP").AsInteger(pID_Backup);
    qry.Open();
    // One run is not enough: a TOTAL of 1 gives false and 2 gives true.
    return !qry.IsEmpty() && qry.FieldByName("TOTAL").AsInteger() > 1;
}

std::unique_ptr<TListaObjetos<TExecucaoBackup>> TExecucaoBackupDAO::RetornaListaFirst(const TCondicao& pCondicao,
                                                                                       int32_t pFirst) {
    return ListaTolerante<TExecucaoBackup>(*this, SelectFirst(vEntidade, pFirst), pCondicao);
}

// Asks for the MANUAL count too, so a successful call returns four texts.
std::vector<std::string> TExecucaoBackupDAO::RetornaNumerosExecucoes(int32_t pID_Backup) {
    return Contadores(*this, pID_Backup, true);
}

TExecucaoRestoreDAO::TExecucaoRestoreDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "RESTORES_EXECUCAO",
                   {{"ID"},
                    {"ID_BACKUP"},
                    {"ID_RESTORE_CLOUD"},
                    {"STATUS"},
                    {"STATUS_TRANSF"},
                    {"DATA_INICIO", "Inicio"},
                    {"DATA_FIM", "Conclusao"},
                    {"NOME_ARQUIVO", "NomeArquivo"},
                    {"NOME_BANCO", "NomeBanco"},
                    {"OBSERVACAO", "", TFormaColuna::Memo}},
                   true) {}

std::unique_ptr<TListaObjetos<TExecucaoRestore>> TExecucaoRestoreDAO::RetornaListaFirst(const TCondicao& pCondicao,
                                                                                         int32_t pFirst) {
    return ListaTolerante<TExecucaoRestore>(*this, SelectFirst(vEntidade, pFirst), pCondicao);
}

// Leaves MANUAL out, as the restore columns mapped above include no BACKUP_MANUAL; a successful
// call returns three texts.
std::vector<std::string> TExecucaoRestoreDAO::RetornaNumerosExecucoes(int32_t pID_Backup) {
    return Contadores(*this, pID_Backup, false);
}

// Passes false where the two run DAOs pass true, so an insert here does not bring the new ID back
// into the object.
TAtividadeDAO::TAtividadeDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "ATIVIDADES",
                   {{"ID"},
                    {"ID_BACKUP"},
                    {"TIPO"},
                    {"ACAO"},
                    {"DATA_HORA"},
                    {"OBSERVACAO", "", TFormaColuna::Ajustado}},
                   false) {}

std::unique_ptr<TListaObjetos<TAtividadeModel>> TAtividadeDAO::RetornaLista(const TCondicao& pCondicao,
                                                                              int32_t pQuantidade) {
    // Zero and negative quantities drop the FIRST clause instead of asking the database for no
    // rows.
    const std::string texto = pQuantidade < 1 ? "Select * from " + vEntidade
                                              : "Select FIRST " + std::to_string(pQuantidade) + " * from " + vEntidade;
    return ListaTolerante<TAtividadeModel>(*this, texto, pCondicao);
}

bool TAtividadeDAO::PreencheParametros(TSQLQuery& pQry, const TAtividadeModel& pObjeto) {
    // The base class binds the whole row first; OBSERVACAO is then bound again below with the
    // shortened text, so this call has to come before that one.
    TDAOEntidade::PreencheParametros(pQry, pObjeto);
    // Counted and cut only once the text is what the column will hold: a
    // stray byte or a character WIN1252 lacks becomes one "?" each, so a
    // count taken before could fall short and the insert fail.
    const std::string valida = AjustaParaWin1252(pObjeto.Observacao);
    std::size_t caracteres = 0;
    const std::string observacao = PrimeirosCaracteres(valida, TamanhoObservacao, caracteres);
    // A text of exactly 500 characters loses its last one without a log line; from 501 on, the
    // whole text is logged before the cut version is stored.
    if (caracteres > TamanhoObservacao + 1)
        LogArquivo().Erro(this, "Observação muito grande para ser salva na tabela de Atividades: \r" + valida);
    pQry.ParamByName("OBSERVACAO").AsString(observacao);
    return true;
}

}  // namespace tv
