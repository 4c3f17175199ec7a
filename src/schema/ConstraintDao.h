#pragma once
// TConstraintDao: reads, creates and drops table constraints and tests
// triggers of one Firebird database, over a connection that the caller
// hands in and keeps owning.
//
// It also keeps an ERP database's integration log in step when a table's
// primary key gains fields (atualizaIntegracaoNovosCamposPK). Such a table T
// carries three triggers, T_INC, T_ALT and T_EXC, that log every insert,
// update and delete into MVINTEGGERAL through PGRAVA_MVINTEGGERAL, naming
// the row by up to ten key values (CHAVE0..CHAVE9). A database without those
// three triggers, such as the service's own, is never changed.
//
// Every statement runs on the given connection and joins the transaction
// the caller has open on it (else each runs in an automatic one); undoing a
// failed change is the caller's rollback. The one exception is the
// integration upkeep, which without a caller's transaction runs its changes
// in one of its own, committed at its end and rolled back on failure.
// Names written into SQL are checked first (schema/IdentificadorSQL.h);
// values are bound parameters.
//
// Not thread-safe: used on the thread that owns the connection.
#include <memory>
#include <string>
#include <vector>

#include "platform/Objeto.h"
#include "schema/Constraint.h"

namespace tv {

class TSQLConnection;

class TConstraintDao : public TObject {
public:
    // REQUIRES: pConexao outlives the DAO.
    explicit TConstraintDao(TSQLConnection* pConexao) : vConexao(pConexao) {}

    // The table's primary key, labelled pTipo (whatever kind is asked for,
    // the primary key is what is read): its index name and its fields in key
    // order. Null when the table has none (or does not exist). Raises
    // Exception "Erro ao obter constraint da tabela <pTabela>.\r" + reason.
    std::unique_ptr<TConstraint> getConstraint(const std::string& pTabela, TpConstraint pTipo);

    // Whether a constraint of that name (upper-cased) exists on any table.
    // Raises Exception "Erro ao pesquisar existência da PK <pNome>.\r" + reason.
    bool Existe(const std::string& pNome);

    // "ALTER TABLE T ADD CONSTRAINT C <kind> (<fields>) ", everything
    // upper-cased. pCampos is a "," separated field list; for tpCheck it is
    // the condition instead, which must keep its parentheses balanced and
    // hold no ";" or comment. Firebird has no NOT NULL table constraint and
    // a foreign key needs a referenced table, so those two kinds always fail
    // at the server. Raises Exception "Erro ao adicionar <kind> <pNomeConstraint>
    // na tabela <pTabela>\r" + reason (kind empty and reason "Tipo de
    // constraint não definido." for tpNenhum).
    void criaConstraint(const std::string& pTabela, const std::string& pNomeConstraint, const std::string& pCampos,
                        TpConstraint pTipoConstraint);

    // Drops the constraint when Existe says it exists; nothing otherwise.
    // Raises Exception "Não foi possível deletar constraint <pNomeConstraint>
    // da tabela <pTabela>.\r" + reason.
    void Deletar(const std::string& pTabela, const std::string& pNomeConstraint);

    // Whether the trigger exists on that table and was made by DDL
    // (RDB$FLAGS = 1); names compared upper-cased. Errors propagate.
    bool ExisteTrigger(const std::string& pNomeTrigger, const std::string& pNomeTabela);

    // Called before a table's primary key is rebuilt as pCamposPK (a ","
    // separated field list), while the old key is still in place. When the
    // table carries all three integration triggers and the new key adds 1 to
    // 10 fields that exist in the table and are not in the old key, each
    // logged row of the table in MVINTEGGERAL whose key column for a new
    // field is empty gets that field's value from the row it logs (found by
    // the kept key fields, the i-th kept field being logged in CHAVEi), or
    // the field's default when there is no such row or its value is empty;
    // then the three triggers are recreated for the new key. Anything else
    // changes nothing. A bad table or field name raises EIdentificadorSQL
    // before anything runs; failures of the key fill propagate unchanged;
    // failures of the trigger rebuild raise Exception "Falha ao atualizar as
    // triggers do offline para a tabela <T>:\r" + reason.
    void atualizaIntegracaoNovosCamposPK(const std::string& pNomeTabela, const std::string& pCamposPK);

private:
    // Runs a statement that takes no parameters, exactly as written.
    void Executa(const std::string& pSQL);
    // The fields of pCampos that exist in pTabela and are not part of its
    // current primary key, in the order the server lists them.
    std::vector<std::string> RetornaNovosCamposPK(const std::string& pTabela, const std::vector<std::string>& pCampos);
    void AtualizaChavesIntegracao(std::size_t pPosicao, const std::string& pTabela,
                                  const std::vector<std::string>& pMantidos, const std::string& pCampo);
    std::string RetornaValorCampo(const std::string& pCampo, const std::string& pTabela,
                                  const std::vector<std::string>& pMantidos, const std::vector<std::string>& pValores);
    bool RecriaTriggersIntegracao(const std::string& pTabela, const std::vector<std::string>& pCampos);

    TSQLConnection* vConexao;
};

}  // namespace tv
