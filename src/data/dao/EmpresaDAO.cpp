/*
 * Maps companies, notification addresses and users to their tables, each constructor giving the
 * base class a table name and its column list. The queries beyond that run on the DAO's own
 * connection and let database errors pass. User permissions sit in a table apart, keyed by user
 * and function code, and both reading and writing them start from one shared lookup.
 */
#include "data/dao/EmpresaDAO.h"

#include "platform/SqlConsulta.h"

namespace tv {

namespace {

// Leaves the query open on the matching row, or empty. The function code comes before the user ID
// here, the reverse of GravaPermissao.
void SelecionaPermissao(TSQLQuery& pQry, const std::string& pFunc, int32_t pUsuarioID) {
    pQry.SetSQL(" SELECT * FROM USUARIOS_PERMISSOES");
    TCondicao("ID_USUARIO = :PID_USUARIO AND FUNCIONALIDADE = :PFUNCIONALIDADE")
        .Parametro("PID_USUARIO", static_cast<int64_t>(pUsuarioID))
        .Parametro("PFUNCIONALIDADE", pFunc)
        .Aplica(pQry);
    pQry.Open();
}

}  // namespace

TEmpresaDAO::TEmpresaDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "EMPRESA",
                   {{"ID"},
                    {"NOME"},
                    {"RAZAOSOCIAL"},
                    {"CNPJ"},
                    {"CODIGOQVX"},
                    {"QVXCLOUD_USUARIO"},
                    {"QVXCLOUD_SENHA"},
                    {"EMAILSUPORTE"},
                    {"EMAILRESPCLIENTE"},
                    {"USUARIOUPLOAD"},
                    {"SENHAUPLOAD"}},
                   true) {}

std::unique_ptr<TEmpresa> TEmpresaDAO::RetornaFirst() {
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT FIRST 1 * FROM EMPRESA");
    qry.Open();
    return qry.IsEmpty() ? nullptr : PreencheObjeto(qry);
}

TEmailNotificacaoDAO::TEmailNotificacaoDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "EMAILS_NOTIFICACAO", {{"ID"}, {"NOME"}, {"EMAIL"}}, true) {}

TUsuarioDAO::TUsuarioDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "USUARIOS", {{"ID"}, {"NOME"}, {"SENHA"}, {"ATIVO"}}, true) {}

bool TUsuarioDAO::GravaPermissao(int32_t pUsuarioID, const std::string& pID_Func, int32_t pPermissao) {
    TSQLQuery qry(vConexao);
    SelecionaPermissao(qry, pID_Func, pUsuarioID);
    // Must be read before SetSQL replaces the select whose result it tests.
    const bool existe = !qry.IsEmpty();
    if (!existe)
        qry.SetSQL(" INSERT INTO USUARIOS_PERMISSOES(ID_USUARIO, FUNCIONALIDADE, PERMISSAO)\n"
                   "VALUES(:PID_USUARIO,:PFUNCIONALIDADE, :PPERMISSAO)");
    else
        qry.SetSQL(" UPDATE USUARIOS_PERMISSOES SET PERMISSAO = :PPERMISSAO\n"
                   " WHERE ID_USUARIO = :PID_USUARIO AND FUNCIONALIDADE = :PFUNCIONALIDADE");
    // Both statements use the same three parameter names, so one set of bindings serves either.
    qry.ParamByName("PID_USUARIO").AsInteger(pUsuarioID);
    qry.ParamByName("PFUNCIONALIDADE").AsString(pID_Func);
    qry.ParamByName("PPERMISSAO").AsInteger(pPermissao);
    qry.ExecSQL();
    return true;
}

int32_t TUsuarioDAO::RetornaPermissao(const std::string& pFunc, int32_t pUsuarioID) {
    TSQLQuery qry(vConexao);
    SelecionaPermissao(qry, pFunc, pUsuarioID);
    // A missing row and a stored 0 look the same to the caller.
    return qry.IsEmpty() ? 0 : qry.FieldByName("PERMISSAO").AsInteger();
}

}  // namespace tv
