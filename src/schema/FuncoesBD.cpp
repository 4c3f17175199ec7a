// TFuncoesBD: attachments, metadata lookups, values and SQL builders over a
// connection the caller hands in.
#include "schema/FuncoesBD.h"

#include <cmath>

#include "platform/Excecao.h"
#include "platform/SqlCampo.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"
#include "schema/ConstraintDao.h"
#include "schema/IdentificadorSQL.h"

namespace tv {

namespace {

// Runs pAcao; any failure comes out as a plain Exception with the same text.
template <class F>
auto ComoExcecaoSimples(F pAcao) -> decltype(pAcao()) {
    // Only what derives from std::exception is caught, and only its text goes on, so callers
    // cannot tell an EConvertError from a database error by type. Nested use, as in getSqlUpdate
    // through getConstraint, keeps the text.
    try {
        return pAcao();
    } catch (const std::exception& e) {
        throw Exception(e.what());
    }
}

// Closes the connection it was given when the scope ends, however it ends.
class TFechaConexao {
public:
    explicit TFechaConexao(TSQLConnection* pConexao) : vConexao(pConexao) {}
    // A null or already closed connection is left alone. The object does not own the pointer: it
    // closes the connection but never frees it.
    ~TFechaConexao() {
        if (vConexao && vConexao->Connected()) vConexao->Close();
    }
    TFechaConexao(const TFechaConexao&) = delete;
    TFechaConexao& operator=(const TFechaConexao&) = delete;

private:
    TSQLConnection* vConexao;
};

// Both getUsuariosConectados overloads end here. pCondicao becomes part of the SQL, and
// pValores[i] is bound to the marker :PROGRAMAi, so the condition must use exactly those names,
// numbered from 0. The rows are copied as text before the connection closes.
std::vector<std::string> ListaConexoes(TSQLConnection* pConexao, const std::string& pCondicao,
                                       const std::vector<std::string>& pValores) {
    const TFechaConexao fecha(pConexao);
    // Declared after `fecha`: the query is closed before the connection.
    TSQLQuery consulta(pConexao);
    consulta.SetSQL(" SELECT MON$REMOTE_ADDRESS as IP, MON$REMOTE_PROCESS as APP FROM MON$ATTACHMENTS  ");
    if (!Apara(pCondicao).empty()) consulta.AddSQL("\n WHERE " + pCondicao);
    for (std::size_t i = 0; i < pValores.size(); ++i)
        consulta.ParamByName("PROGRAMA" + std::to_string(i)).AsString(pValores[i]);
    consulta.Open();
    std::vector<std::string> linhas;
    for (; !consulta.Eof(); consulta.Next())
        linhas.push_back("Maquina: " + consulta.FieldByName("IP").AsString() +
                         " | Aplicativo: " + consulta.FieldByName("APP").AsString());
    return linhas;
}

// Numbers are taken as TDateTime day values, so 2.5 is half a day after 2. A Boolean fits no
// branch and raises. LigaValor deals with null before calling this.
TDateTime ComoData(const TValor& pValor) {
    if (const auto* dh = std::get_if<TValorDataHora>(&pValor)) return dh->Valor;
    if (const auto* i = std::get_if<std::int64_t>(&pValor)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&pValor)) return *d;
    TDateTime data = 0;
    if (const auto* s = std::get_if<std::string>(&pValor); s && TextoParaDataHora(*s, data)) return data;
    throw EConvertError("Valor não é uma data: \"" + funcoesbd::TResult(pValor).AsString() + "\".");
}

double ComoReal(const TValor& pValor) {
    // A text goes to the strict reader so that "abc" raises, where AsFloat would quietly give 0.
    if (const auto* s = std::get_if<std::string>(&pValor)) {
        double valor = 0;
        if (!funcoesbd::TextoParaReal(*s, valor)) throw EConvertError("Valor não é um número: \"" + *s + "\".");
        return valor;
    }
    return funcoesbd::TResult(pValor).AsFloat();
}

std::int32_t ComoInteiro(const TValor& pValor) {
    std::int32_t valor = 0;
    // Every kind of value goes through its text: the double 2.0 prints as "2" and binds as 2,
    // while 2.5 raises instead of being rounded. An integer beyond 32 bits raises too.
    const std::string texto = funcoesbd::TResult(pValor).AsString();
    if (!funcoesbd::TextoParaInteiro32(texto, valor))
        throw EConvertError("Valor não é um inteiro: \"" + texto + "\".");
    return valor;
}

void LigaValor(TParam& pParametro, const TValor& pValor, const std::string& pTipo) {
    // The letter is checked before the value, so an unknown letter leaves the parameter unbound
    // even for a null. With a known letter null clears the parameter, and an equality test against
    // it then matches no row.
    if (pTipo != "D" && pTipo != "F" && pTipo != "I" && pTipo != "S") return;
    if (std::holds_alternative<std::monostate>(pValor)) {
        pParametro.Clear();
    } else if (pTipo == "D") {
        pParametro.AsDate(ComoData(pValor));
    } else if (pTipo == "F") {
        pParametro.AsFloat(ComoReal(pValor));
    } else if (pTipo == "I") {
        pParametro.AsInteger(ComoInteiro(pValor));
    } else {
        pParametro.AsString(funcoesbd::TResult(pValor).AsString());
    }
}

funcoesbd::TResult ValorDoCampo(const TField& pCampo) {
    // Null is tested before the type so that it stays an empty TResult, which ExisteRegistro tells
    // apart from a value such as 0 or "".
    if (pCampo.IsNull()) return {};
    switch (pCampo.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: return funcoesbd::TResult(TValor(pCampo.AsLargeInt()));
        case TFieldType::ftFloat:
        case TFieldType::ftBCD: return funcoesbd::TResult(TValor(pCampo.AsFloat()));
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftTimeStamp: return funcoesbd::TResult(TValor(TValorDataHora{pCampo.AsDateTime()}));
        case TFieldType::ftBoolean: return funcoesbd::TResult(TValor(pCampo.AsBoolean()));
        default: return funcoesbd::TResult(TValor(pCampo.AsString()));
    }
}

// The table's columns in position order, checked for SQL text; empty for a
// blank name or a table without columns.
std::vector<std::string> Colunas(TSQLConnection* pConexao, const std::string& pTabela) {
    if (Apara(pTabela).empty()) return {};
    TSQLQuery consulta(pConexao);
    consulta.SetSQL(
        "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABELA "
        "ORDER BY RDB$FIELD_POSITION");
    // Firebird stores unquoted names in upper case; a table created under a quoted name with
    // lower-case letters is not found.
    consulta.ParamByName("TABELA").AsString(Maiusculas(pTabela));
    consulta.Open();
    std::vector<std::string> colunas;
    // The system tables pad names with blanks, so each is trimmed before it is checked and written
    // into SQL text and markers.
    for (; !consulta.Eof(); consulta.Next()) colunas.push_back(ExigeIdentificador(Apara(consulta.Fields(0).AsString())));
    return colunas;
}

}  // namespace

std::vector<std::string> TFuncoesBD::getUsuariosConectados(TSQLConnection* pConexao, const std::string& pCondicao) {
    return ListaConexoes(pConexao, pCondicao, {});
}

std::vector<std::string> TFuncoesBD::getUsuariosConectados(TSQLConnection* pConexao,
                                                           const std::vector<std::string>& pProgramasIgnorados) {
    std::string condicao;
    std::vector<std::string> valores;
    // Two paths give " UPPER(MON$REMOTE_PROCESS) <> :PROGRAMA0 AND  UPPER(MON$REMOTE_PROCESS) <>
    // :PROGRAMA1", with valores in the same order for ListaConexoes to bind. An attachment with a
    // null program makes the comparison unknown, which is why it drops out. An empty list leaves
    // the condition blank, hence no WHERE.
    for (std::size_t i = 0; i < pProgramasIgnorados.size(); ++i) {
        if (i > 0) condicao += " AND ";
        condicao += " UPPER(MON$REMOTE_PROCESS) <> :PROGRAMA" + std::to_string(i);
        valores.push_back(Maiusculas(pProgramasIgnorados[i]));
    }
    return ListaConexoes(pConexao, condicao, valores);
}

bool TFuncoesBD::ExecutaScript(TSQLConnection* pConexao, const std::string& pScript) {
    // Leaves before a query is built. No path returns false, so a failure shows only as an
    // exception.
    if (Apara(pScript).empty()) return true;
    TSQLQuery comando(pConexao);
    comando.SetSQL(pScript);
    comando.ExecSQL();
    return true;
}

bool TFuncoesBD::ExisteTabela(TSQLConnection* pConexao, const std::string& pTabela) {
    TSQLQuery consulta(pConexao);
    consulta.SetSQL(
        "SELECT COUNT(*) TOTAL\nFROM RDB$RELATIONS\nWHERE RDB$FLAGS=1\nAND RDB$RELATION_NAME = :TABELA");
    consulta.ParamByName("TABELA").AsString(Maiusculas(pTabela));
    consulta.Open();
    // COUNT(*) gives one row even when nothing matches, so the field is read without testing for
    // an empty result; ExisteCampo relies on this too.
    return consulta.FieldByName("TOTAL").AsInteger() > 0;
}

bool TFuncoesBD::ExisteCampo(TSQLConnection* pConexao, const std::string& pTabela, const std::string& pCampo) {
    TSQLQuery consulta(pConexao);
    consulta.SetSQL(
        "Select Count(*) As Total\nFrom Rdb$Relation_Fields\nWhere Rdb$Relation_Name = :Tabela\nAnd Rdb$Field_Name\n"
        "= :Campo");
    // A table that does not exist also counts 0, so false does not say whether the field or the
    // table is missing.
    consulta.ParamByName("Tabela").AsString(Maiusculas(pTabela));
    consulta.ParamByName("Campo").AsString(Maiusculas(pCampo));
    consulta.Open();
    return consulta.FieldByName("Total").AsInteger() > 0;
}

std::int32_t TFuncoesBD::RetornaValorGenerator(TSQLConnection* pConexao, const std::string& pGenerator,
                                               bool pNaoIncrementa) {
    return ComoExcecaoSimples([&] {
        if (Apara(pGenerator).empty()) throw Exception("Informe o nome do Genarator.");
        TSQLQuery consulta(pConexao);
        // The generator's name is an identifier and cannot be bound, so it is checked and joined
        // to the text. A step of 1 works outside transaction control: a rollback does not give the
        // number back.
        consulta.SetSQL("SELECT GEN_ID(" + ExigeIdentificador(pGenerator) + ", " + (pNaoIncrementa ? "0" : "1") +
                        ") AS VALOR FROM RDB$DATABASE ");
        consulta.Open();
        return consulta.IsEmpty() ? 0 : consulta.FieldByName("VALOR").AsInteger();
    });
}

funcoesbd::TResult TFuncoesBD::RetornaValorTabela(TSQLConnection* pConexao, const std::string& pTabela,
                                                  const std::string& pRetorno, const std::vector<std::string>& pParams,
                                                  const std::vector<TValor>& pValues,
                                                  const std::vector<std::string>& pTipos) {
    return ComoExcecaoSimples([&] {
        // Must come first, because the loops below index all three lists by the positions of
        // pParams.
        if (pParams.size() != pValues.size() || pParams.size() != pTipos.size())
            throw Exception("Quantidade de parâmetros, valores e tipos devem ser iguais.");
        std::string texto = "SELECT\n" + ExigeIdentificador(pRetorno) + "\nFROM\n" + ExigeIdentificador(pTabela);
        for (std::size_t i = 0; i < pParams.size(); ++i) {
            const std::string nome = ExigeIdentificador(pParams[i]);
            // Fields ID and TIPO give WHERE ID = :pID AND TIPO = :pTIPO, and the binding below
            // finds the markers by the same "p" prefix. Empty lists give no WHERE, so any row of
            // the table may answer.
            texto += (i == 0 ? "\nWHERE\n" : "\nAND ") + nome + " = :p" + nome;
        }
        TSQLQuery consulta(pConexao);
        consulta.SetSQL(texto);
        for (std::size_t i = 0; i < pParams.size(); ++i)
            LigaValor(consulta.ParamByName("p" + pParams[i]), pValues[i], pTipos[i]);
        consulta.Open();
        // There is no ORDER BY, so among several matches the server decides which row is first. A
        // null column and a missing row both come back as null.
        return consulta.IsEmpty() ? funcoesbd::TResult() : ValorDoCampo(consulta.FieldByName(pRetorno));
    });
}

bool TFuncoesBD::ExisteRegistro(TSQLConnection* pConexao, const std::string& pTabela,
                                const std::vector<std::string>& pParams, const std::vector<TValor>& pValues,
                                const std::vector<std::string>& pTipos) {
    if (pParams.empty()) throw Exception("Deve ser informado no mínimo um parâmetro.");
    // Reads back a field that the WHERE compares with "=", so it cannot be null in a matching row
    // and a null result means no match. Any other column could be null in a row that does exist.
    // The test above also keeps front() off an empty list, which would be undefined.
    const auto valor = RetornaValorTabela(pConexao, pTabela, pParams.front(), pParams, pValues, pTipos);
    return !std::holds_alternative<std::monostate>(valor.AsVariant());
}

std::unique_ptr<TConstraint> TFuncoesBD::getConstraint(TSQLConnection* pConexao, const std::string& pTabela,
                                                       TpConstraint pTipo) {
    if (Apara(pTabela).empty()) return nullptr;
    return ComoExcecaoSimples([&] { return TConstraintDao(pConexao).getConstraint(pTabela, pTipo); });
}

std::string TFuncoesBD::getSqlInsert(TSQLConnection* pConexao, const std::string& pTabela) {
    return ComoExcecaoSimples([&]() -> std::string {
        const auto colunas = Colunas(pConexao, pTabela);
        if (colunas.empty()) return {};
        std::vector<std::string> marcadores;
        for (const auto& coluna : colunas) marcadores.push_back(":" + coluna);
        return " INSERT INTO " + ExigeIdentificadorMaiusculo(pTabela) + " (" + JuntaNomes(colunas, ",") +
               ") VALUES (" + JuntaNomes(marcadores, ", ") + ")";
    });
}

std::string TFuncoesBD::getSqlUpdate(TSQLConnection* pConexao, const std::string& pTabela) {
    return ComoExcecaoSimples([&]() -> std::string {
        const auto colunas = Colunas(pConexao, pTabela);
        if (colunas.empty()) return {};
        std::vector<std::string> atribuicoes, chave;
        for (const auto& coluna : colunas) atribuicoes.push_back(" " + coluna + " = :" + coluna + " ");
        if (const auto pk = getConstraint(pConexao, pTabela, TpConstraint::tpPrimaryKey))
            for (const auto& campo : pk->CamposLista()) {
                // The key's markers repeat names already used in SET, so a row is looked up by the
                // same :A that its key is set to; the statement cannot give a row a new key.
                const std::string nome = ExigeIdentificadorMaiusculo(campo);
                chave.push_back(nome + " = :" + nome + " ");
            }
        const std::string tabela = ExigeIdentificadorMaiusculo(pTabela);
        // Without key fields, running this text changes every row of the table.
        if (chave.empty()) return " UPDATE " + tabela + " SET " + JuntaNomes(atribuicoes, ", ") + " ";
        return " UPDATE " + tabela + " SET " + JuntaNomes(atribuicoes, ", ") + " WHERE " + JuntaNomes(chave, " AND ");
    });
}

bool TFuncoesBD::VerificaVersaoFirebird(TSQLConnection* pConexao) {
    TSQLQuery versao(pConexao);
    versao.SetSQL("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') as VERSION from rdb$database");
    versao.Open();
    TSQLQuery estrutura(pConexao);
    estrutura.SetSQL("SELECT (MON$ODS_MAJOR ||'.'|| MON$ODS_MINOR) AS VERSAO FROM MON$DATABASE");
    estrutura.Open();
    // The order is server, structure, local. The structure query joins major and minor into a text
    // such as "11.2", the form compared there. An unreadable local version arrives as "" and fails
    // the first comparison once the server reports a version.
    funcoesbd::VerificaVersoes(versao.FieldByName("VERSION").AsString(), estrutura.FieldByName("VERSAO").AsString(),
                               RetornaVersaoFB());
    return true;
}

}  // namespace tv
