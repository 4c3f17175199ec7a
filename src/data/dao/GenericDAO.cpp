/*
 * Holds the part of the DAOs that does not depend on the entity type: select, update and delete by
 * condition, single values, column names and loading client datasets. Statements are built from
 * the table name in vEntidade, with the condition applied to the query afterwards. Most operations
 * run inside Protegido with a log prefix and a phrase for the error. Dataset loads open a
 * connection of their own, while the rest share the DAO's.
 */
#include "data/dao/GenericDAO.h"

#include "data/dao/ConexaoDados.h"
#include "foundation/Funcoes.h"
#include "foundation/LogArquivo.h"
#include "platform/ClientDataSet.h"
#include "platform/SqlConexao.h"
#include "platform/SqlErro.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// The name a single-value select is read by: the alias after the first
// " AS " when there is one.
std::string CampoLido(const std::string& pCampo) {
    // The search runs on an upper-case copy so that "as" matches too, and the name is cut from the
    // original. For "count(*) as Total" the position is 8, and skipping 4 more characters leaves
    // "Total".
    const auto posicao = Maiusculas(pCampo).find(" AS ");
    return posicao == std::string::npos ? pCampo : Apara(pCampo.substr(posicao + 4));
}

}  // namespace

// A null argument selects the shared connection.
TGenericDAOBase::TGenericDAOBase(TSQLConnection* pConexao)
    : vConexao(pConexao ? pConexao : ConexaoCompartilhada()) {}

TGenericDAOBase::~TGenericDAOBase() = default;

// Does not return: it logs the message with the operation's prefix, then raises a new Exception
// with the phrase, the table name and the same message.
void TGenericDAOBase::FalhaProtegida(const char* pPrefixoLog, const char* pFrase, const std::exception& E) {
    LogArquivo().Erro(this, std::string(pPrefixoLog) + E.what());
    throw Exception(std::string(pFrase) + vEntidade + ". " + E.what());
}

void TGenericDAOBase::ExigeEntidade() const {
    if (vEntidade.empty()) throw Exception("Entidade não definida.");
}

// Keeps a condition left empty by mistake from changing or deleting the whole table; the caller
// must ask for that with TodasLinhas.
void TGenericDAOBase::ExigeCondicaoExplicita(const TCondicao& pCondicao) {
    if (pCondicao.Vazia() && !pCondicao.EhTodasLinhas())
        throw Exception("Condição não informada (para todos os registros, use TodasLinhas).");
}

// Hands over an open query, positioned on its first row if there is one.
std::unique_ptr<TSQLQuery> TGenericDAOBase::AbreSelect(const TCondicao& pCondicao) {
    auto qry = std::make_unique<TSQLQuery>(vConexao);
    qry->SetSQL("Select * from " + vEntidade);
    pCondicao.Aplica(*qry);
    qry->Open();
    return qry;
}

bool TGenericDAOBase::Atualiza(const std::string& pCamposValores, const TCondicao& pCondicao) {
    return Protegido("Atualiza:", "Não foi possível atualizar o registro na tabela ", false, [&] {
        ExigeCondicaoExplicita(pCondicao);
        TSQLQuery qry(vConexao);
        qry.SetSQL("UPDATE " + vEntidade + " SET " + pCamposValores);
        pCondicao.Aplica(qry);
        qry.ExecSQL();
        return true;
    });
}

bool TGenericDAOBase::Deleta(const TCondicao& pCondicao) {
    return Protegido("Deleta:", "Não foi possível excluir o registro da tabela ", true, [&] {
        ExigeCondicaoExplicita(pCondicao);
        TSQLQuery qry(vConexao);
        qry.SetSQL(RetornaQryDelete());
        pCondicao.Aplica(qry);
        qry.ExecSQL();
        return true;
    });
}

TResult& TGenericDAOBase::RetornaValor(TSQLQuery& pDataSet, const std::string& pCampo) {
    // vResults owns the result and holds it by pointer, so the returned reference stays valid when
    // later calls make the vector grow. A closed or empty dataset, or an unknown field, gives a
    // result with no data set.
    TResult& resultado = *vResults.emplace_back(std::make_unique<TResult>());
    if (pDataSet.Active() && !pDataSet.IsEmpty())
        if (const TField* campo = pDataSet.FindField(pCampo)) resultado.SetData(ValorDoCampoSql(*campo));
    return resultado;
}

TResult& TGenericDAOBase::RetornaValor(const std::string& pCampo, const TCondicao& pCondicao) {
    TResult& resultado = *vResults.emplace_back(std::make_unique<TResult>());
    // The lambda states TResult& as its return type because a deduced one would return a copy
    // instead of the stored result.
    return Protegido("RetornaValor:", "Não foi possível retornar o valor do registro da tabela ", true,
                     [&]() -> TResult& {
                         TSQLQuery qry(vConexao);
                         qry.SetSQL("Select " + pCampo + " from " + vEntidade);
                         pCondicao.Aplica(qry);
                         qry.Open();
                         if (!qry.IsEmpty())
                             if (const TField* campo = qry.FindField(CampoLido(pCampo)))
                                 resultado.SetData(ValorDoCampoSql(*campo));
                         return resultado;
                     });
}

std::vector<std::string> TGenericDAOBase::ListaCampos() {
    return Protegido("ListaCampos:", "Não foi possível retornar o campos da tabela ", true, [&] {
        TSQLQuery qry(vConexao);
        qry.SetSQL("SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME AS CAMPO");
        qry.AddSQL("  FROM RDB$RELATION_FIELDS");
        // The condition has to be applied before ORDER BY is added, since WHERE must come first in
        // the statement. The table name is compared as a value, so its letter case must match the
        // catalogue's.
        TCondicao("RDB$RELATION_FIELDS.RDB$RELATION_NAME = :TABELA").Parametro("TABELA", vEntidade).Aplica(qry);
        qry.AddSQL(" ORDER BY");
        qry.AddSQL("       RDB$RELATION_FIELDS.RDB$FIELD_POSITION");
        qry.Open();
        std::vector<std::string> campos;
        // Firebird keeps catalogue names in blank-padded CHAR columns, hence the trim.
        for (; !qry.Eof(); qry.Next()) campos.push_back(Apara(qry.FieldByName("CAMPO").AsString()));
        return campos;
    });
}

void TGenericDAOBase::PreencheClient(TClientDataSet& pClient, const std::string& pTexto,
                                     const TCondicao& pCondicao) {
    ExigeEntidade();
    // Declared before the query so that it is destroyed after it; the connection lives only for
    // this load.
    std::unique_ptr<TSQLConnection> conexao = NovaConexaoServico();
    TSQLQuery qry(conexao.get());
    qry.SetSQL(pTexto);
    pCondicao.Aplica(qry);
    qry.Open();
    // Reached only once the select has opened, so a failing query leaves the client's earlier rows
    // and fields in place.
    if (pClient.Active()) {
        pClient.EmptyDataSet();
        pClient.ClearFields();
    }
    pClient.CarregaDe(qry);
}

void TGenericDAOBase::CarregaLista(const TCondicao& pCondicao, TClientDataSet* pClient) {
    if (!pClient) return;
    Protegido("CarregaLista:", "Não foi possível retornar os registros da tabela ", false,
              [&] { PreencheClient(*pClient, "Select * from " + vEntidade, pCondicao); });
}

void TGenericDAOBase::CarregaLista(TClientDataSet* pClient, const std::string& pCampos, const std::string& pLigacao,
                                   const TCondicao& pCondicao) {
    if (!pClient) return;
    Protegido("CarregaLista:", "Não foi possível retornar o registro da tabela ", false, [&] {
        // An empty pCampos means every column; pLigacao goes after the table name and before the
        // condition, where a join belongs.
        std::string texto = (pCampos.empty() ? "Select * from " : "Select " + pCampos + " from ") + vEntidade;
        if (!pLigacao.empty()) texto += "\n" + pLigacao;
        PreencheClient(*pClient, texto, pCondicao);
    });
}

// pRetorno names both the returned column and the property to fill, so the two must agree, as with
// "ID". Without a row or such a column the object stays as it was.
void GravaRetornoInsercao(TObject& pObjeto, TSQLQuery& pQry, const std::string& pRetorno) {
    if (pQry.IsEmpty()) return;
    if (const TField* campo = pQry.FindField(pRetorno))
        TFuncoes::PreenchePropriedade(&pObjeto, pRetorno, ValorDoCampoSql(*campo));
}

}  // namespace tv
