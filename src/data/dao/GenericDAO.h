#pragma once
// Generic data access for one table of the service database.
//
// TGenericDAO<T> builds the common statements from the table name alone
// (select with an optional condition, update, delete, single values, column
// list), runs each on a query object of its own over one connection, and
// turns rows into entity objects through the four operations each entity
// DAO supplies: PreencheObjeto (fill from the current row), PreencheParametros
// (bind an object to the insert/update statement), RetornaQryInsert and
// RetornaQryUpdate. Conditions are TCondicao values (Condicao.h).
//
// Failures: an operation that runs a statement logs at Erro, with the DAO as
// the logging object, its prefix ("Retorna:", "Insere:", ...) followed by the
// caught message, and raises Exception with its fixed phrase, the table
// name, ". " and the caught message. Operations that check the table name
// raise "Entidade não definida." inside that same handling.
//
// Ownership: the DAO owns the TResult objects it hands out (they live as
// long as the DAO) and nothing else; the connection is the caller's; every
// object and list an operation returns belongs to the caller. A DAO made
// without a connection uses the shared connection of the connection factory.
// Statements run in the connection's automatic transaction (or in the
// caller's explicit one); the DAO starts, commits or rolls back nothing.
//
// Thread-safety: a DAO belongs to one thread, like its connection.
#include <memory>
#include <string>
#include <vector>

#include "data/dao/Condicao.h"
#include "data/model/ResultBD.h"
#include "platform/Excecao.h"
#include "platform/Objeto.h"
#include "platform/SqlConsulta.h"

namespace tv {

class TClientDataSet;
class TSQLConnection;

// Objects read by a list operation, owned by the caller.
template <class T>
using TListaObjetos = std::vector<std::unique_ptr<T>>;

// The operations an entity DAO is used through.
template <class T>
class IDAO {
public:
    virtual ~IDAO() = default;
    virtual std::unique_ptr<T> PreencheObjeto(TSQLQuery& pQry) = 0;
    virtual bool PreencheParametros(TSQLQuery& pQry, const T& pObjeto) = 0;
    virtual std::string RetornaQryInsert() = 0;
    virtual std::string RetornaQryUpdate() = 0;
    virtual std::string RetornaQryUpdateOrInsert() = 0;
    virtual TResult& RetornaValor(TSQLQuery& pDataSet, const std::string& pCampo) = 0;
    virtual TResult& RetornaValor(const std::string& pCampo, const TCondicao& pCondicao) = 0;
    virtual void CarregaLista(TClientDataSet* pClient, const std::string& pCampos, const std::string& pLigacao,
                              const TCondicao& pCondicao) = 0;
};

// The part of the generic access that does not depend on the entity type.
class TGenericDAOBase : public TObject {
public:
    TGenericDAOBase(const TGenericDAOBase&) = delete;
    TGenericDAOBase& operator=(const TGenericDAOBase&) = delete;

    const std::string& Entidade() const { return vEntidade; }
    TSQLConnection* Conexao() const { return vConexao; }

    // "UPDATE <table> SET " + pCamposValores (SQL text of the caller), run
    // with the condition's values only.
    virtual bool Atualiza(const std::string& pCamposValores, const TCondicao& pCondicao);
    virtual bool Deleta(const TCondicao& pCondicao);
    std::string RetornaQryDelete() const { return "DELETE FROM " + vEntidade; }

    // The field pCampo of the current row (names compared ignoring case), or
    // the empty text when the data set is empty or lacks it. Never raises.
    TResult& RetornaValor(TSQLQuery& pDataSet, const std::string& pCampo);
    // "Select " + pCampo + " from " + table: the first row's value; an
    // expression "... AS ALIAS" is read by its alias. Empty when no row.
    TResult& RetornaValor(const std::string& pCampo, const TCondicao& pCondicao);
    // The table's column names in position order, trimmed.
    std::vector<std::string> ListaCampos();

    // Fill a client dataset with the table's rows, on a connection of their
    // own from the connection factory. Nothing at all for a null dataset.
    virtual void CarregaLista(const TCondicao& pCondicao, TClientDataSet* pClient);
    virtual void CarregaLista(TClientDataSet* pClient, const std::string& pCampos, const std::string& pLigacao,
                              const TCondicao& pCondicao);

protected:
    // pConexao null: the factory's shared connection.
    explicit TGenericDAOBase(TSQLConnection* pConexao);
    ~TGenericDAOBase() override;

    // Runs pAcao inside the failure handling described above.
    template <class F>
    auto Protegido(const char* pPrefixoLog, const char* pFrase, bool pVerificaEntidade, F&& pAcao)
        -> decltype(pAcao());
    [[noreturn]] void FalhaProtegida(const char* pPrefixoLog, const char* pFrase, const std::exception& E);
    void ExigeEntidade() const;
    // Refuses an update or delete whose condition is empty without being
    // TodasLinhas.
    static void ExigeCondicaoExplicita(const TCondicao& pCondicao);
    // "Select * from <table>", the Where line and the condition's values,
    // opened.
    std::unique_ptr<TSQLQuery> AbreSelect(const TCondicao& pCondicao);

    std::string vEntidade;
    TSQLConnection* vConexao;

private:
    void PreencheClient(TClientDataSet& pClient, const std::string& pTexto, const TCondicao& pCondicao);

    std::vector<std::unique_ptr<TResult>> vResults;
};

template <class F>
auto TGenericDAOBase::Protegido(const char* pPrefixoLog, const char* pFrase, bool pVerificaEntidade, F&& pAcao)
    -> decltype(pAcao()) {
    try {
        if (pVerificaEntidade) ExigeEntidade();
        return pAcao();
    } catch (const std::exception& E) {
        FalhaProtegida(pPrefixoLog, pFrase, E);
    }
}

template <class T>
class TGenericDAO : public TGenericDAOBase, public IDAO<T> {
public:
    using TGenericDAOBase::Atualiza;
    using TGenericDAOBase::CarregaLista;
    using TGenericDAOBase::RetornaValor;

    // The first row, or null when none matches.
    std::unique_ptr<T> Retorna(const TCondicao& pCondicao) {
        return Protegido("Retorna:", "Não foi possível retornar o registro da tabela ", true,
                         [&]() -> std::unique_ptr<T> {
                             auto qry = AbreSelect(pCondicao);
                             if (qry->IsEmpty()) return nullptr;
                             return this->PreencheObjeto(*qry);
                         });
    }
    // Every row in the order the database returns them; null (not an empty
    // list) when none matches.
    virtual std::unique_ptr<TListaObjetos<T>> RetornaLista(const TCondicao& pCondicao) {
        return Protegido("RetornaLista:", "Não foi possível retornar os registros da tabela ", true,
                         [&] { return LeLista(pCondicao); });
    }
    // The same; kept beside RetornaLista for the callers that ask for a list
    // owning its objects (here every list does).
    virtual std::unique_ptr<TListaObjetos<T>> RetornaListaObjetos(const TCondicao& pCondicao) {
        return RetornaLista(pCondicao);
    }
    // Runs RetornaQryInsert with the object bound; with pRetorno, adds
    // "RETURNING " + pRetorno and writes the returned value into the
    // object's property of that name (skipped when it has none).
    virtual bool Insere(T& pObjeto, const std::string& pRetorno) {
        return Protegido("Insere:", "Não foi possível inserir o registro da tabela ", false,
                         [&] { return InsereBase(pObjeto, pRetorno); });
    }
    // Insere (this DAO's own) for each item in order with no returned
    // column; stops at the first failure, which is raised (the items before
    // it stay inserted).
    virtual bool InsereLista(TListaObjetos<T>& pLista) {
        for (auto& item : pLista)
            if (item) Insere(*item, "");
        return true;
    }
    virtual bool Atualiza(const T& pObjeto, const TCondicao& pCondicao) {
        return Protegido("Atualiza:", "Não foi possível atualizar o registro na tabela ", false, [&] {
            ExigeCondicaoExplicita(pCondicao);
            TSQLQuery qry(vConexao);
            qry.SetSQL(this->RetornaQryUpdate());
            pCondicao.AcrescentaWhere(qry);
            this->PreencheParametros(qry, pObjeto);
            pCondicao.VinculaParametros(qry);
            qry.ExecSQL();
            return true;
        });
    }
    bool AtualizaOuInsere(const T& pObjeto) {
        return Protegido("Atualiza ou insere:", "Não foi possível atualizar ou inserir o registro da tabela ", false,
                         [&] {
                             TSQLQuery qry(vConexao);
                             qry.SetSQL(this->RetornaQryUpdateOrInsert());
                             this->PreencheParametros(qry, pObjeto);
                             qry.ExecSQL();
                             return true;
                         });
    }

    // No DAO of this system supplies this statement.
    std::string RetornaQryUpdateOrInsert() override { throw Exception("Abstract Error"); }

    TResult& RetornaValor(TSQLQuery& pDataSet, const std::string& pCampo) override {
        return TGenericDAOBase::RetornaValor(pDataSet, pCampo);
    }
    TResult& RetornaValor(const std::string& pCampo, const TCondicao& pCondicao) override {
        return TGenericDAOBase::RetornaValor(pCampo, pCondicao);
    }
    void CarregaLista(TClientDataSet* pClient, const std::string& pCampos, const std::string& pLigacao,
                      const TCondicao& pCondicao) override {
        TGenericDAOBase::CarregaLista(pClient, pCampos, pLigacao, pCondicao);
    }

protected:
    explicit TGenericDAO(TSQLConnection* pConexao) : TGenericDAOBase(pConexao) {}

    // The rows of a select as objects; null when there are none. Without
    // failure handling of its own.
    std::unique_ptr<TListaObjetos<T>> LeLista(const TCondicao& pCondicao) {
        auto qry = AbreSelect(pCondicao);
        if (qry->IsEmpty()) return nullptr;
        auto lista = std::make_unique<TListaObjetos<T>>();
        for (; !qry->Eof(); qry->Next()) lista->push_back(this->PreencheObjeto(*qry));
        return lista;
    }
    bool InsereBase(T& pObjeto, const std::string& pRetorno);
};

// Writes a returned column into the object's property of the same name.
void GravaRetornoInsercao(TObject& pObjeto, TSQLQuery& pQry, const std::string& pRetorno);

template <class T>
bool TGenericDAO<T>::InsereBase(T& pObjeto, const std::string& pRetorno) {
    TSQLQuery qry(vConexao);
    qry.SetSQL(this->RetornaQryInsert());
    this->PreencheParametros(qry, pObjeto);
    if (pRetorno.empty()) {
        qry.ExecSQL();
        return true;
    }
    qry.AddSQL("RETURNING " + pRetorno);
    qry.Open();
    GravaRetornoInsercao(pObjeto, qry, pRetorno);
    return true;
}

}  // namespace tv
