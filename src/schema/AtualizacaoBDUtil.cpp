// TUtilsAtualizaBD: construction, reporting, transactions, metadata queries,
// data changes, free statements and the applied-script record.
#include "schema/AtualizacaoBDUtil.h"

#include "platform/Excecao.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "schema/AtualizacaoBDInterno.h"
#include "schema/PontosAtualizacao.h"
#include "schema/TextoSQL.h"

namespace tv {

// Provides what the schema updates stand on: transactions that do not nest, lookups in Firebird's
// system tables, a statement runner that commits after each command, and data changes wrapped in
// trigger and integration switching. A caller normally asks VerificaExistencia first and then runs
// a statement, which opens a transaction if none is open. On a failure ComRelato calls
// RegistraErro, which rolls back, marks the object as having errors and informs the callback
// before the exception goes on. The connection and the reusable statement query are shared by
// these methods, so a commit in one also ends a transaction begun by another.
const char* TextoTipoTrigger(TTipoTrigger pTipo) {
    switch (pTipo) {
        case TTipoTrigger::ttBeforeInsert: return "BEFORE INSERT";
        case TTipoTrigger::ttAfterInsert: return "AFTER INSERT";
        case TTipoTrigger::ttBeforeUpdate: return "BEFORE UPDATE";
        case TTipoTrigger::ttAfterUpdate: return "AFTER UPDATE";
        case TTipoTrigger::ttBeforeDelete: return "BEFORE DELETE";
        case TTipoTrigger::ttAfterDelete: return "AFTER DELETE";
        case TTipoTrigger::ttDrop: return "DROP";
    }
    return "";
}

// Stores the connection pointer without opening anything; the connection must outlive its use here
// or be replaced through Reaponta. The query for statements is created on first use.
TUtilsAtualizaBD::TUtilsAtualizaBD(TSQLConnection* PConexao, TCallBack pCallBack, TCallBackErro pCallBackErro,
                                   bool pSysIntegracao)
    : vCallback(std::move(pCallBack)),
      vCallBackErro(std::move(pCallBackErro)),
      vSysIntegracao(pSysIntegracao),
      vConexao(PConexao) {}

// Defined where TSQLQuery is a complete type, which the unique_ptr needs in order to delete it.
TUtilsAtualizaBD::~TUtilsAtualizaBD() = default;

// Points the object at another connection and other callbacks. The error flag and the error count
// are kept, so errors from the earlier connection still show in PossuiErro until LimpaErro.
void TUtilsAtualizaBD::Reaponta(TSQLConnection* pConexao, TCallBack pCallBack, TCallBackErro pCallBackErro,
                                bool pSysIntegracao) {
    vConexao = pConexao;
    vCallback = std::move(pCallBack);
    vCallBackErro = std::move(pCallBackErro);
    vSysIntegracao = pSysIntegracao;
    // A query created earlier still refers to the old connection and has to follow; without one,
    // the first statement creates it on the new connection.
    if (qryAtualizacao) qryAtualizacao->SetSQLConnection(pConexao);
}

void TUtilsAtualizaBD::CriaQueryAtualizacao() { qryAtualizacao = std::make_unique<TSQLQuery>(vConexao); }

// ---- Reporting ------------------------------------------------------------

void TUtilsAtualizaBD::Informa(const std::string& pMensagem, int32_t pPainel) {
    // The callback is optional: calling an empty std::function would throw.
    if (vCallback) vCallback(pMensagem, pPainel);
}

// Rolls back before the callback runs, so the callback does not work inside the failed
// transaction. It can be called several times for one failure, once for each ComRelato frame the
// exception passes, and adds to vErrosRegistrados each time.
bool TUtilsAtualizaBD::RegistraErro(const std::string& pTitulo, const std::string& pMensagem) {
    // A rollback that fails (a broken connection) must not hide the error
    // being reported: the connection ends the transaction anyway.
    try {
        CancelaTransacao();
    } catch (const std::exception&) {
    }
    // LimpaErro resets this flag but not the counter below it, so the counter keeps growing across
    // scripts.
    vPossuiErro = true;
    ++vErrosRegistrados;
    if (vCallBackErro) vCallBackErro(pTitulo, pMensagem);
    return true;
}

// Asking has a side effect: a transaction still open is rolled back, so work to be kept must be
// committed before the question.
bool TUtilsAtualizaBD::PossuiErro() {
    CancelaTransacao();
    return vPossuiErro;
}

void TUtilsAtualizaBD::LimpaErro() {
    CancelaTransacao();
    vPossuiErro = false;
}

// ---- Transactions -----------------------------------------------------------

void TUtilsAtualizaBD::IniciaTransacao() {
    // Transactions do not nest. A second start joins the open one, and the first commit or
    // rollback ends it for both callers.
    if (vConexao->InTransaction()) return;
    try {
        vConexao->StartTransaction();
    } catch (const std::exception& e) {
        // Puts a plain sentence before the server's text; the original exception type is replaced
        // by Exception.
        throw Exception(std::string("Não foi possível iniciar a transação. ") + "\r" + e.what());
    }
}

void TUtilsAtualizaBD::ConfirmaTransacao() {
    // Without an open transaction this is a success and the point below is not passed, so the
    // point stands for a real commit.
    if (!vConexao->InTransaction()) return;
    try {
        vConexao->Commit();
    } catch (const std::exception& e) {
        throw Exception(std::string("Não foi possível confirmar a transação. ") + "\r" + e.what());
    }
    PassaPeloPonto(PontosAtualizacao::TransacaoConfirmada);
}

void TUtilsAtualizaBD::CancelaTransacao() {
    // Also accepts a null connection, unlike starting and confirming, because error reporting and
    // PossuiErro go through here even before a connection is set.
    if (!vConexao || !vConexao->InTransaction()) return;
    try {
        vConexao->Rollback();
    } catch (const std::exception& e) {
        throw Exception(std::string("Não foi possível cancelar a transação. ") + "\r" + e.what());
    }
}

// ---- Metadata queries -------------------------------------------------------

namespace {

// Reads the count under the alias EXISTE, so the queries passed in must name their column that
// way.
int64_t ContaExiste(TSQLQuery& pQuery) {
    pQuery.Open();
    return pQuery.Eof() ? 0 : pQuery.FieldByName("EXISTE").AsLargeInt();
}

}  // namespace

// Answers whether an object exists, with pTipo choosing the query. pNome is the object and pNome2
// its table; for a table or its description only pNome2 is used. pValor matters for tvRegistro and
// the two descriptions. Names are converted to upper case because the catalogue stores unquoted
// names so.
bool TUtilsAtualizaBD::VerificaExistencia(const std::string& pNome, const std::string& pNome2,
                                          TTipoVerificacao pTipo, const std::string& pValor) {
    TSQLQuery q(vConexao);
    const std::string nome = MaiusculasAscii(pNome);
    const std::string nome2 = MaiusculasAscii(pNome2);
    switch (pTipo) {
        case TTipoVerificacao::tvDominio:
            q.SetSQL("SELECT COUNT(*) EXISTE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :VERIFICACAO");
            q.ParamByName("VERIFICACAO").AsString(nome);
            break;
        // Counts the table's columns, so a table of 12 columns gives 12; the final test only asks
        // for more than zero.
        case TTipoVerificacao::tvTabela:
            q.SetSQL("SELECT COUNT(*) EXISTE FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :VERIFICATABELA ");
            q.ParamByName("VERIFICATABELA").AsString(nome2);
            break;
        case TTipoVerificacao::tvCampo:
            q.SetSQL("SELECT COUNT(*) EXISTE FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = :VERIFICACAMPO ");
            q.AddSQL("AND RDB$RELATION_NAME = :VERIFICATABELA ");
            q.ParamByName("VERIFICACAMPO").AsString(nome);
            q.ParamByName("VERIFICATABELA").AsString(nome2);
            break;
        case TTipoVerificacao::tvIndice:
            q.SetSQL("SELECT COUNT(*) EXISTE FROM RDB$INDICES WHERE RDB$INDEX_NAME = :VERIFICAINDEX ");
            q.AddSQL("AND RDB$RELATION_NAME = :VERIFICATABELA");
            q.ParamByName("VERIFICAINDEX").AsString(nome);
            q.ParamByName("VERIFICATABELA").AsString(nome2);
            break;
        // Accepts the constraint's own name or that of its index, as the two can differ. The table
        // must match as well.
        case TTipoVerificacao::tvConstraint:
            q.SetSQL(
                "SELECT COUNT(*) EXISTE FROM RDB$RELATION_CONSTRAINTS WHERE (RDB$CONSTRAINT_NAME = "
                ":VERIFICACONSTRAINT OR RDB$INDEX_NAME = :VERIFICACONSTRAINT) AND RDB$RELATION_NAME = "
                ":VERIFICATABELA");
            q.ParamByName("VERIFICACONSTRAINT").AsString(nome);
            q.ParamByName("VERIFICATABELA").AsString(nome2);
            break;
        case TTipoVerificacao::tvProcedure:
            q.SetSQL("select Count(*) As Existe from rdb$procedures where upper(rdb$procedure_name) = " +
                     LiteralSQL(nome));
            break;
        case TTipoVerificacao::tvTrigger:
            q.SetSQL("Select Count(*) As Existe From Rdb$Triggers Where Rdb$Trigger_name = " + LiteralSQL(nome) +
                     " And Rdb$Relation_name = " + LiteralSQL(nome2) + " And Rdb$Flags = 1");
            break;
        case TTipoVerificacao::tvGenerator:
            q.SetSQL("Select Count(*) Existe From RDB$Generators Where RDB$Generator_Name = :Verificacao");
            q.ParamByName("Verificacao").AsString(nome);
            break;
        // Leaves early because it reads a flag, not a count. A nullable field usually holds NULL
        // there, so that is tested before the value. A NOT NULL declared in the domain is stored
        // with the domain and does not show here.
        case TTipoVerificacao::tvNotNull: {
            q.SetSQL("SELECT RDB$NULL_FLAG FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = " + LiteralSQL(nome) +
                     " AND RDB$RELATION_NAME = " + LiteralSQL(nome2));
            q.Open();
            if (q.Eof()) return false;
            const TField& flag = q.FieldByName("RDB$NULL_FLAG");
            return !flag.IsNull() && flag.AsInteger() == 1;
        }
        // Either name is enough; the second is optional and joins the condition only when it is
        // not blank.
        case TTipoVerificacao::tvException:
            q.SetSQL("Select Count(*) As Existe From rdb$exceptions Where (rdb$exception_name = " + LiteralSQL(nome) +
                     ")");
            if (!Apara(pNome2).empty()) q.AddSQL("Or (rdb$exception_name = " + LiteralSQL(nome2) + ")");
            break;
        // Looks for a row in a user table, so the names are used as given, not in upper case, and
        // pValor goes in as a literal.
        case TTipoVerificacao::tvRegistro:
            // The column side may be an expression of columns ("A||B").
            ExigeIdentificador(pNome2);
            ExigeExpressaoColunas(pNome);
            q.SetSQL(" SELECT count(*) AS existe\rFROM " + pNome2 + "\rWHERE " + pNome + " = " + LiteralSQL(pValor));
            break;
        // The stored text must equal pValor. A description that is NULL compares as unknown, so it
        // is not counted and the caller writes it.
        case TTipoVerificacao::tvDescricaoTabela:
            q.SetSQL("SELECT COUNT(*) AS EXISTE");
            q.AddSQL("  FROM RDB$RELATIONS");
            q.AddSQL(" WHERE RDB$RELATIONS.RDB$SYSTEM_FLAG = 0");
            q.AddSQL("   AND RDB$RELATIONS.RDB$RELATION_NAME = :VERIFICATABELA");
            q.AddSQL("   AND RDB$RELATIONS.RDB$DESCRIPTION = :CONTEUDO");
            q.ParamByName("VERIFICATABELA").AsString(nome2);
            q.ParamByName("CONTEUDO").AsString(pValor);
            break;
        case TTipoVerificacao::tvDescricaoCampo:
            q.SetSQL("SELECT COUNT(*) AS EXISTE");
            q.AddSQL("  FROM RDB$RELATION_FIELDS");
            q.AddSQL(" WHERE RDB$RELATION_FIELDS.RDB$RELATION_NAME = :VERIFICATABELA");
            q.AddSQL("   AND RDB$RELATION_FIELDS.RDB$FIELD_NAME = :VERIFICACAMPO");
            q.AddSQL("   AND RDB$RELATION_FIELDS.RDB$DESCRIPTION = :CONTEUDO");
            q.ParamByName("VERIFICATABELA").AsString(nome2);
            q.ParamByName("VERIFICACAMPO").AsString(nome);
            q.ParamByName("CONTEUDO").AsString(pValor);
            break;
    }
    // Most cases meet here; tvNotNull has already returned its own answer.
    return ContaExiste(q) > 0;
}

// Gives the domain a column is based on, in upper case, or an empty text when the column does not
// exist. The trimming matters because the catalogue pads names with blanks.
std::string TUtilsAtualizaBD::RetornaDominioCampo(const std::string& pTabela, const std::string& pCampo,
                                                  const std::string&) {
    TSQLQuery q(vConexao);
    q.SetSQL("SELECT RDB$FIELD_SOURCE TIPO ");
    q.AddSQL("FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :VERIFICATABELA ");
    q.AddSQL("AND RDB$FIELD_NAME = :VERIFICACAMPO");
    q.ParamByName("VERIFICATABELA").AsString(MaiusculasAscii(pTabela));
    q.ParamByName("VERIFICACAMPO").AsString(MaiusculasAscii(pCampo));
    q.Open();
    return q.Eof() ? "" : MaiusculasAscii(Apara(q.FieldByName("TIPO").AsString()));
}

// The join gives one row for each key column, all with the same constraint name, so reading the
// first is enough. A table without a primary key gives an empty text.
std::string TUtilsAtualizaBD::RetornaNomePK(const std::string& pTabela) {
    TSQLQuery q(vConexao);
    q.SetSQL(
        "select a.rdb$constraint_name NOME from rdb$relation_constraints A inner join rdb$index_segments b on "
        "(b.rdb$index_name = a.rdb$index_name) where A.rdb$constraint_type = 'PRIMARY KEY' and "
        "A.rdb$relation_name = :PNomeTabela");
    q.ParamByName("PNomeTabela").AsString(pTabela);
    q.Open();
    return q.Eof() ? "" : Apara(q.FieldByName("NOME").AsString());
}

namespace {

// Removes blanks inside the text as well as around it, so "A, B" and "A,B" compare equal.
std::string SemBrancos(const std::string& pTexto) { return TUtilsAtualizaBD::SubstituiTexto(pTexto, " ", "", false); }

// Opens the query and joins its first column with commas: rows EMPRESA and CODIGO give
// "EMPRESA,CODIGO". No rows give an empty list.
std::string ListaCampos(TSQLQuery& pQuery) {
    std::string lista;
    for (pQuery.Open(); !pQuery.Eof(); pQuery.Next()) {
        if (!lista.empty()) lista += ",";
        lista += Apara(pQuery.Fields(0).AsString());
    }
    return lista;
}

}  // namespace

// Compares names and order, ignoring blanks and case: "empresa, codigo" equals a key on
// EMPRESA,CODIGO, while the reverse order does not. A name that is not a primary key gives an
// empty list, which differs from a real pCampos.
bool TUtilsAtualizaBD::ComparaCamposPK(const std::string& pConstraint, const std::string& pCampos) {
    TSQLQuery q(vConexao);
    q.SetSQL(
        "select b.RDB$FIELD_NAME from rdb$relation_constraints A inner join rdb$index_segments b on "
        "(b.rdb$index_name = a.rdb$index_name) where A.rdb$constraint_type = 'PRIMARY KEY' and "
        "A.rdb$constraint_name = " +
        LiteralSQL(MaiusculasAscii(pConstraint)) + " ORDER BY b.RDB$FIELD_POSITION");
    return MaiusculasAscii(SemBrancos(ListaCampos(q))) == MaiusculasAscii(SemBrancos(pCampos));
}

// Column order counts here too, through RDB$FIELD_POSITION. Blanks are ignored but case is not, so
// pIndice and pCampos must be written as the catalogue holds them.
bool TUtilsAtualizaBD::ComparaCamposIndice(const std::string& pIndice, const std::string& pCampos) {
    TSQLQuery q(vConexao);
    q.SetSQL(" SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_SEGMENTS.RDB$INDEX_NAME = " +
             LiteralSQL(pIndice) + " ORDER BY RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION");
    return SemBrancos(ListaCampos(q)) == SemBrancos(pCampos);
}

// Returns the first column of the first row. Without a condition that is whichever row the server
// gives first, and an empty text also stands for no row.
std::string TUtilsAtualizaBD::ObtemValor(const std::string& pTabela, const std::string& pCampo,
                                         const std::string& pCondicao) {
    ExigeIdentificador(pTabela);
    ExigeIdentificador(pCampo);
    TSQLQuery q(vConexao);
    q.SetSQL(" SELECT " + pCampo + " from " + pTabela);
    // The condition enters as written, so values in it must already be SQL literals.
    if (!pCondicao.empty()) q.AddSQL("  WHERE " + pCondicao);
    q.Open();
    return q.Eof() ? "" : q.Fields(0).AsString();
}

// A script is pending while SCRIPTS has no row with its exact name; GravaScript writes that row.
bool TUtilsAtualizaBD::ScriptPendente(const std::string& pNome) {
    TSQLQuery q(vConexao);
    q.SetSQL("SELECT * FROM SCRIPTS WHERE SCRIPT = :PSCRIPT");
    q.ParamByName("PSCRIPT").AsString(pNome);
    q.Open();
    return q.Eof();
}

// ---- Statements ----------------------------------------------------------------

void TUtilsAtualizaBD::ExecutaNaQueryAtualizacao(const std::string& pSQL) {
    // Created late, so an object that only reads metadata needs no statement query.
    if (!qryAtualizacao) CriaQueryAtualizacao();
    // Any result of the previous statement is released before the text changes.
    qryAtualizacao->Close();
    qryAtualizacao->SetSQLConnection(vConexao);
    qryAtualizacao->SetSQL(pSQL);
    // Start, execute and commit form one unit for each statement. The commit also closes a
    // transaction the caller had open, and makes DDL take effect for what follows. If ExecSQL
    // throws, the transaction stays open until RegistraErro rolls it back.
    IniciaTransacao();
    qryAtualizacao->ExecSQL();
    ConfirmaTransacao();
    // Reached only after the commit, so the point can rely on pSQL being permanent.
    PassaPeloPonto(PontosAtualizacao::ComandoConfirmado, pSQL);
}

// Returns the first column of the first row as 64 bits, whatever the query selects;
// AjustaValorGenerator uses it to read a generator's value.
int64_t TUtilsAtualizaBD::ContaLinhas(const std::string& pSQL) {
    TSQLQuery q(vConexao);
    q.SetSQL(pSQL);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsLargeInt();
}

// The failure is reported under the caller's title and raised again, so a sequence of statements
// stops at the first that fails.
void TUtilsAtualizaBD::ExecutaSQL(const std::string& pSQL, const std::string& pTitulo, bool) {
    ComRelato(*this, pTitulo, [&] { ExecutaNaQueryAtualizacao(pSQL); });
}

void TUtilsAtualizaBD::GravaScript(const std::string& pNome, bool pGrava) {
    // Clears the text of both panels, which also happens when nothing is to be recorded.
    Informa("", 0);
    Informa("", 1);
    if (!pGrava) return;
    try {
        IniciaTransacao();
        TSQLQuery UpdateSQL(vConexao);
        // The INSERT names no columns, so SCRIPTS must consist of exactly one column.
        UpdateSQL.SetSQL("INSERT INTO SCRIPTS VALUES (" + LiteralSQL(pNome) + ") ");
        UpdateSQL.ExecSQL();
        ConfirmaTransacao();
    } catch (const std::exception& e) {
        // Without the row the script still counts as pending, even though its own statements may
        // have been committed.
        RegistraErro("Grava Script. REGISTRO:" + pNome, e.what());
        throw;
    }
}

// ---- Data changes -----------------------------------------------------------------

bool TUtilsAtualizaBD::fbAtualizaDados(const std::string& pTipo, const std::string& pTabela,
                                       const std::string& pCampos, const std::string& pValores) {
    // pTipo "A" updates, "I" inserts and other values delete. pCampos is the SET list of an update
    // or the column list of an insert, and a delete ignores it. pValores is the condition, or for
    // an insert the values or a SELECT.
    Informa("Atualizando Dados na Tabela " + pTabela, 1);
    return ComRelato(*this, "fbAtualizaDados:" + pTabela, [&] {
        ExigeIdentificador(pTabela);
        // Stands before the try: if it fails, the switch was not set and there is nothing to put
        // back. It commits, so later failures do not undo it and both exits below must set 0.
        PTrataIntegracao(1);
        try {
            // For an update or a delete, a blank pValores means no WHERE, so the statement reaches
            // the entire table.
            const bool semCondicao = Apara(pValores).empty();
            if (pTipo == "A") {
                // Only updates run with the table's triggers off. The call stands outside the
                // inner try because a partial failure is undone by PDesativaTriggers itself.
                const std::vector<std::string> desativados = PDesativaTriggers(pTabela);
                try {
                    ComRelato(*this, "fbAtualizaDados/UPDATE TAB:" + pTabela, [&] {
                        ExecutaNaQueryAtualizacao("UPDATE " + pTabela + " SET " + pCampos +
                                                  (semCondicao ? "" : " WHERE " + pValores));
                    });
                } catch (const std::exception&) {
                    // The triggers must come back even when the update fails; a failure in doing
                    // so is reported but does not replace the update's error.
                    SemFalhaAdicional([&] { PReativaTriggers(desativados); });
                    throw;
                }
                // Outside the inner try, so a failure to switch back on is raised and not followed
                // by a second attempt.
                PReativaTriggers(desativados);
            } else if (pTipo == "I") {
                ComRelato(*this, "fbAtualizaDados/INSERT TAB:" + pTabela, [&] {
                    // A text beginning exactly with SELECT in upper case is used as the source of
                    // rows; otherwise it is wrapped in VALUES. So "SELECT A FROM B" copies rows,
                    // while "1,'X'" inserts one.
                    if (!semCondicao && pValores.compare(0, 6, "SELECT") == 0)
                        ExecutaNaQueryAtualizacao("INSERT INTO " + pTabela + "(" + pCampos + ") " + pValores);
                    else
                        ExecutaNaQueryAtualizacao("INSERT INTO " + pTabela + "(" + pCampos + ") VALUES (" + pValores +
                                                  ")");
                });
            } else {
                ComRelato(*this, "fbAtualizaDados/INSERT TAB:" + pTabela, [&] {
                    ExecutaNaQueryAtualizacao("DELETE FROM " + pTabela + (semCondicao ? "" : " WHERE " + pValores));
                });
            }
        } catch (const std::exception&) {
            // After a failure the switch is reset quietly and the first error goes on; on success
            // the same reset may raise its own.
            SemFalhaAdicional([&] { PTrataIntegracao(0); });
            throw;
        }
        PTrataIntegracao(0);
        return true;
    });
}

// ---- Helpers -------------------------------------------------------------------------

std::string TUtilsAtualizaBD::SubstituiTexto(const std::string& pTexto, const std::string& pBusca,
                                             const std::string& pTroca, bool pMantemTamanho) {
    // An empty search text is found at every position and would keep the loop from advancing.
    if (pBusca.empty()) return pTexto;
    std::string resultado;
    std::size_t posicao = 0;
    while (true) {
        const std::size_t achado = pTexto.find(pBusca, posicao);
        if (achado == std::string::npos) break;
        resultado.append(pTexto, posicao, achado - posicao);
        resultado += pTroca;
        std::size_t consumido = pBusca.size();
        // Keeps the following text in its column. A shorter replacement is padded: "ABCD1" with
        // ABCD to XY gives "XY  1". A longer one takes the characters after the match, blank or
        // not: "AB  1" with AB to WXYZ gives "WXYZ1".
        if (pMantemTamanho) {
            if (pTroca.size() < pBusca.size()) resultado.append(pBusca.size() - pTroca.size(), ' ');
            else consumido = pTroca.size();
        }
        // A longer replacement at the end of the text would step past it, and append throws for a
        // start beyond the size; the limit prevents that.
        posicao = std::min(achado + consumido, pTexto.size());
    }
    // Adds what follows the last match. Removing "ab" from "aabb" leaves "ab", which the check
    // below finds, so a second pass leaves nothing; that pass does not keep the width.
    resultado.append(pTexto, posicao, std::string::npos);
    // A replacement can join the pieces around it into a new occurrence.
    if (pBusca != pTroca && pTroca.find(pBusca) == std::string::npos &&
        resultado.find(pBusca) != std::string::npos)
        return SubstituiTexto(resultado, pBusca, pTroca, false);
    // A replacement that contains the search text, such as "a" to "aa", ends here after one pass,
    // since repeating it would not finish.
    return resultado;
}

std::string TUtilsAtualizaBD::TraduzErroDuplicidade(const std::string& pTabela, const std::string& pMensagem) {
    // Recognises the server's two wordings for duplicate keys, with exact case, and answers with a
    // sentence naming the table. Other messages pass unchanged, so callers can send every error
    // through here.
    if (pMensagem.find("attempt to store duplicate value (visible to active transactions) in unique index") !=
            std::string::npos ||
        pMensagem.find("violation of PRIMARY or UNIQUE KEY constraint") != std::string::npos)
        return "Existem registros duplicados em relação a chave primaria da tabela " + pTabela;
    return pMensagem;
}

}  // namespace tv
