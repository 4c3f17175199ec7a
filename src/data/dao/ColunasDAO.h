#pragma once
// One description of an entity's columns, from which its DAO's insert and
// update texts, its fill from a row and its binding to a statement all
// follow. Each column names the entity's published property it maps to
// (platform/Propriedades.h); the property's kind decides the conversion:
//
//   Boolean      bound as 1/0, read as true when the column holds 1
//   integer/enum bound as the number / ordinal, read with TResult.AsInteger
//   real         TResult.AsFloat; text TResult.AsString
//   date-time    bound as a date-time, read with TResult.AsDateTime
//
// and the column's form adds what a few columns need: Data (bound as a
// date, the time of day dropped; read with AsDate), Memo (a text blob), and
// Ajustado (free text that keeps what WIN1252 can hold; others become "?").
//
// TDAOEntidade<T> is the base of the entity DAOs built this way. With
// pInsereComID its insert ends in "RETURNING ID" and its Insere opens it
// and stores the returned ID in the object (failures reach the caller as
// the database raised them); without, the generic Insere runs the text.
//
// Descriptions are immutable; the DAO's thread rules are the generic ones.
#include <memory>
#include <string>
#include <vector>

#include "data/dao/GenericDAO.h"
#include "platform/Propriedades.h"

namespace tv {

enum class TFormaColuna { Padrao, Data, Memo, Ajustado };

struct TColuna {
    TColuna(std::string pNome, std::string pPropriedade = {}, TFormaColuna pForma = TFormaColuna::Padrao)
        : Nome(std::move(pNome)), Propriedade(std::move(pPropriedade)), Forma(pForma) {}

    std::string Nome;         // column, and parameter of the statements
    std::string Propriedade;  // the entity's property; empty = same as Nome
    TFormaColuna Forma;
};
using TColunas = std::vector<TColuna>;

// "INSERT INTO T (A, B) VALUES (:A, :B)" [+ line "RETURNING ID"].
std::string TextoInsert(const std::string& pTabela, const TColunas& pColunas, bool pRetornaID);
// "UPDATE T SET A = :A, B = :B", without a condition.
std::string TextoUpdate(const std::string& pTabela, const TColunas& pColunas);
// Sets each column's property from the current row, read through
// pDAO.RetornaValor. Raises Exception for a property the entity lacks.
void PreencheDasColunas(TObjetoPublicado& pObjeto, TGenericDAOBase& pDAO, TSQLQuery& pQry,
                        const TColunas& pColunas);
// Binds each column's parameter from the object's property.
void VinculaColunas(TSQLQuery& pQry, const TObjetoPublicado& pObjeto, const TColunas& pColunas);
// Opens an insert that returns ID and stores it in the object's "ID".
void InsereRetornandoID(TSQLQuery& pQry, TObjetoPublicado& pObjeto);

template <class T>
class TDAOEntidade : public TGenericDAO<T> {
public:
    std::unique_ptr<T> PreencheObjeto(TSQLQuery& pQry) override {
        if (pQry.IsEmpty()) return nullptr;
        auto objeto = std::make_unique<T>();
        PreencheDasColunas(*objeto, *this, pQry, vColunas);
        return objeto;
    }
    bool PreencheParametros(TSQLQuery& pQry, const T& pObjeto) override {
        VinculaColunas(pQry, pObjeto, vColunas);
        return true;
    }
    std::string RetornaQryInsert() override { return TextoInsert(this->vEntidade, vColunas, vInsereComID); }
    std::string RetornaQryUpdate() override { return TextoUpdate(this->vEntidade, vColunas); }

    bool Insere(T& pObjeto, const std::string& pRetorno) override {
        if (!vInsereComID) return TGenericDAO<T>::Insere(pObjeto, pRetorno);
        TSQLQuery qry(this->vConexao);
        qry.SetSQL(RetornaQryInsert());
        this->PreencheParametros(qry, pObjeto);
        InsereRetornandoID(qry, pObjeto);
        return true;
    }

    const TColunas& Colunas() const { return vColunas; }

protected:
    TDAOEntidade(TSQLConnection* pConexao, std::string pTabela, TColunas pColunas, bool pInsereComID)
        : TGenericDAO<T>(pConexao), vColunas(std::move(pColunas)), vInsereComID(pInsereComID) {
        this->vEntidade = std::move(pTabela);
    }

private:
    TColunas vColunas;
    bool vInsereComID;
};

}  // namespace tv
