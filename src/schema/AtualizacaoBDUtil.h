#pragma once
// TUtilsAtualizaBD: the toolbox of the schema updater. Each operation reads
// the metadata of a Firebird database through the system tables and brings
// one object to the wanted state (a domain, a table, a field with its domain,
// NOT NULL flag and default, a primary key, a unique or foreign-key
// constraint, an index, a generator, a trigger, a set of rows), keeps the list
// of applied data scripts in table SCRIPTS, and reports progress and errors
// through two callbacks.
//
// Firebird 3 keeps its system tables read-only, so a domain switch, a NOT
// NULL change and a description are made with ALTER TABLE ... ALTER COLUMN
// ... TYPE / SET NOT NULL / DROP NOT NULL and COMMENT ON. A column is made
// NOT NULL only after its NULL values were filled with the wanted default
// (the server refuses the flag over NULLs).
//
// Errors: a failed change is rolled back, reported through RegistraErro
// (error callback; PossuiErro becomes true) and raised again; most changes
// report under an inner title (the statement) and again under an outer one.
// Every name placed into a statement is checked first (TextoSQL.h): a bad
// one is reported and raised like a failed statement and never executed.
// Metadata queries do not report: they raise to the operation that called
// them.
//
// Transactions: one explicit transaction of the connection at a time.
// IniciaTransacao starts one unless one is open; ConfirmaTransacao and
// CancelaTransacao act only when one is open. Every change commits right
// after its statement. The connection is not owned and must outlive the
// calls.
//
// The integration upkeep of an ERP database (triggers T_INC, T_ALT, T_EXC,
// the log table MVINTEGGERAL, the switch PARATLM.INTEGGERAL) acts only where
// those objects exist; the service database has none of them.
//
// Not thread-safe: one thread, one connection (the service thread at start).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Objeto.h"

namespace tv {

class TSQLConnection;
class TSQLQuery;

// Progress message for display panel 0 or 1 (the primitives write to 1).
using TCallBack = std::function<void(const std::string& pMensagem, int32_t pPainel)>;
// An error: a title naming the operation and its object, and the error text.
using TCallBackErro = std::function<void(const std::string& pFuncao, const std::string& pErro)>;

enum class TTipoVerificacao {
    tvDominio,
    tvTabela,
    tvCampo,
    tvIndice,
    tvConstraint,
    tvProcedure,
    tvTrigger,
    tvGenerator,
    tvNotNull,
    tvException,
    tvRegistro,
    tvDescricaoTabela,
    tvDescricaoCampo
};

// Kind of a trigger change; ttDrop drops the trigger.
enum class TTipoTrigger {
    ttBeforeInsert,
    ttAfterInsert,
    ttBeforeUpdate,
    ttAfterUpdate,
    ttBeforeDelete,
    ttAfterDelete,
    ttDrop
};
// "BEFORE INSERT" ... "AFTER DELETE", "DROP".
const char* TextoTipoTrigger(TTipoTrigger pTipo);

class TUtilsAtualizaBD : public TObject {
public:
    TUtilsAtualizaBD(TSQLConnection* PConexao, TCallBack pCallBack, TCallBackErro pCallBackErro, bool pSysIntegracao);
    ~TUtilsAtualizaBD() override;
    TUtilsAtualizaBD(const TUtilsAtualizaBD&) = delete;
    TUtilsAtualizaBD& operator=(const TUtilsAtualizaBD&) = delete;

    // ---- Reporting -----------------------------------------------------
    void Informa(const std::string& pMensagem, int32_t pPainel);
    // Rolls back the open transaction, marks the error, calls the error
    // callback; answers true.
    bool RegistraErro(const std::string& pTitulo, const std::string& pMensagem);
    // Both roll back the open transaction first.
    bool PossuiErro();
    void LimpaErro();

    // ---- Transactions (phrases "Não foi possível iniciar/confirmar/cancelar
    // a transação. ", a CR and the driver's text on failure) ----------------
    void IniciaTransacao();
    void ConfirmaTransacao();
    void CancelaTransacao();

    // ---- Metadata queries --------------------------------------------------
    // pNome: the object (a field, index, constraint... or, for tvRegistro, a
    // column or a "||" expression of columns); pNome2: usually the table;
    // pValor: the value compared by tvRegistro and the description kinds.
    bool VerificaExistencia(const std::string& pNome, const std::string& pNome2, TTipoVerificacao pTipo,
                            const std::string& pValor = "");
    // The field's domain, trimmed and upper-case; "" when there is no field.
    std::string RetornaDominioCampo(const std::string& pTabela, const std::string& pCampo,
                                    const std::string& pDominio = "");
    // The table's primary-key constraint name, "" when it has none.
    std::string RetornaNomePK(const std::string& pTabela);
    // The key's fields equal the list, without regard to case or blanks.
    bool ComparaCamposPK(const std::string& pConstraint, const std::string& pCampos);
    // The index's fields equal the list, without regard to blanks (case counts).
    bool ComparaCamposIndice(const std::string& pIndice, const std::string& pCampos);
    // The field of the first row as text; "" when there is no row.
    std::string ObtemValor(const std::string& pTabela, const std::string& pCampo, const std::string& pCondicao);
    // True when SCRIPTS has no row of that name.
    bool ScriptPendente(const std::string& pNome);

    // ---- Schema changes ------------------------------------------------------
    bool fbAtualizaEstruturaDominio(const std::string& pDominio, const std::string& pTipo, const std::string& pExtra);
    bool fbAtualizaEstruturaTabela(const std::string& pTabela, const std::string& pCampo, const std::string& pDominio,
                                   const std::string& pNotNull);
    // False, after one report and without raising, when the domain is missing.
    bool fbAtualizaEstruturaCampo(const std::string& pTabela, const std::string& pCampo, const std::string& pDominio,
                                  const std::string& pNotNull, const std::string& pValorDefault, bool pAlteraNotNull,
                                  const std::string& pDescricaoTabela, const std::string& pDescricaoCampo);
    bool AtualizaCampoTabela(const std::string& pTabela, const std::string& pCampo, const std::string& pDominio,
                             const std::string& pNotNull, const std::string& pValorDefault,
                             const std::string& pDescricaoTabela, const std::string& pDescricaoCampo);
    void VerificaDescricaoTabela(const std::string& pTabela, const std::string& pDescricao);
    void VerificaDescricaoCampo(const std::string& pCampo, const std::string& pTabela, const std::string& pDescricao);
    bool fbAtualizaNotNull(const std::string& pTabela, const std::string& pCampo, const std::string& pNotNull);
    bool fbAtualizaEstruturaIndex(const std::string& pIndice, const std::string& pTabela, const std::string& pCampos,
                                  bool pUnico, bool pDescendente);
    // pTipo "PK", "UNQ" or anything else for a foreign key.
    bool fbAtualizaEstruturaConstraint(const std::string& pTipo, const std::string& pNome, const std::string& pCampos,
                                       const std::string& pTabela, const std::string& pCamposReferencia,
                                       const std::string& pTabelaReferencia, bool pReportaErros = true);
    bool fbAtualizaGenerator(const std::string& pGenerator, int32_t pValor);
    // Raises the generator to pValor when it is lower; never lowers it.
    bool AjustaValorGenerator(const std::string& pGenerator, int64_t pValor);
    bool fbAtualizaTrigger(const std::string& pTabela, const std::string& pTrigger, TTipoTrigger pTipo,
                           const std::string& pCorpo);
    // pTipo "A" update (pCampos a SET list, pValores the condition), "I"
    // insert (field list; a value list, or a query beginning "SELECT"), any
    // other text delete (pValores the condition). A blank condition means
    // every row.
    bool fbAtualizaDados(const std::string& pTipo, const std::string& pTabela, const std::string& pCampos,
                         const std::string& pValores);
    // Runs any statement in a transaction of its own; on failure reports
    // pTitulo with "Exceção: " and the error, and raises. A statement runs
    // exactly as written (pVerificaParametros is kept for the callers' form).
    void ExecutaSQL(const std::string& pSQL, const std::string& pTitulo, bool pVerificaParametros);
    // Sends two empty progress messages; with pGrava, records the script.
    void GravaScript(const std::string& pNome, bool pGrava);

    // ---- ERP integration upkeep ---------------------------------------------
    void AtualizaTriggersOffline(const std::string& pTabela, const std::string& pCampos);
    void AtualizaIntegracaoCamposPK(const std::string& pTabela, const std::string& pCampos);

    // ---- Helpers ---------------------------------------------------------------
    static std::string IIF(bool pCondicao, const std::string& pVerdadeiro, const std::string& pFalso) {
        return pCondicao ? pVerdadeiro : pFalso;
    }
    // Every pBusca replaced by pTroca (again on the result while pBusca
    // remains); with pMantemTamanho, a shorter replacement is padded with
    // blanks to the searched text's length. REQUIRES: pTroca does not
    // contain pBusca.
    static std::string SubstituiTexto(const std::string& pTexto, const std::string& pBusca, const std::string& pTroca,
                                      bool pMantemTamanho);
    // The duplicate-key error (either server wording) as the fixed phrase
    // naming the table; any other message unchanged.
    static std::string TraduzErroDuplicidade(const std::string& pTabela, const std::string& pMensagem);

protected:
    // Re-points the updater (connection, callbacks, integration flag).
    void Reaponta(TSQLConnection* pConexao, TCallBack pCallBack, TCallBackErro pCallBackErro, bool pSysIntegracao);
    // Creates (anew) the shared statement query of the schema changes.
    void CriaQueryAtualizacao();
    // Reports since the counter was last cleared (LimpaErro does not clear it).
    int QuantidadeErrosRegistrados() const { return vErrosRegistrados; }
    void ZeraErrosRegistrados() { vErrosRegistrados = 0; }

    // Switches off the active DDL triggers of the table (each change
    // committed) and answers their names; PReativaTriggers switches those
    // back on, all of them even when one fails. Failures are reported under
    // "PAtivaTriggers TAB:" and the trigger's name, and raised.
    std::vector<std::string> PDesativaTriggers(const std::string& pTabela);
    void PReativaTriggers(const std::vector<std::string>& pTriggers);

    std::unique_ptr<TSQLQuery> qryAtualizacao;
    TCallBack vCallback;
    TCallBackErro vCallBackErro;
    bool vPossuiErro = false;
    // When true, foreign keys are never created.
    bool vSysIntegracao = false;
    TSQLConnection* vConexao;

    // One statement on qryAtualizacao: started, executed and committed in
    // the updater's transaction (nothing reported; the caller does that).
    void ExecutaNaQueryAtualizacao(const std::string& pSQL);
    // The first column of the first row as a number (0 without rows).
    int64_t ContaLinhas(const std::string& pSQL);

private:
    void PTrataIntegracao(int32_t pValor);
    void AlteraEstadoTrigger(const std::string& pTrigger, bool pAtiva);

    int vErrosRegistrados = 0;
};

}  // namespace tv
