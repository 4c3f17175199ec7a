/*
 * Asks the Firebird system tables about VERSOESCAB before reading it, so a database without the
 * table or its columns yields "" instead of an SQL error.
 */
#include "service/ws/CaminhoVersoes.h"

#include "platform/SqlConsulta.h"
#include "platform/Texto.h"

namespace tv::ws {

std::string LeCaminhoVersoes(TSQLConnection& pConexao) {
    TSQLQuery consulta(&pConexao);
    consulta.SetSQL("SELECT COUNT(*) AS QTD FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :TABELA AND RDB$FLAGS = 1");
    consulta.ParamByName("TABELA").AsString("VERSOESCAB");
    consulta.Open();
    if (consulta.FieldByName("QTD").AsInteger() == 0) return {};
    consulta.SetSQL(
        "SELECT COUNT(*) AS QTD FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABELA "
        "AND RDB$FIELD_NAME IN ('CAMINHOVERSOES', 'CAMINHOVALIDO')");
    consulta.ParamByName("TABELA").AsString("VERSOESCAB");
    consulta.Open();
    // Both names must be found: a count of 1 means one column is missing, and the SELECT below
    // would fail.
    if (consulta.FieldByName("QTD").AsInteger() != 2) return {};
    consulta.SetSQL("SELECT CAMINHOVERSOES, CAMINHOVALIDO FROM VERSOESCAB");
    consulta.Open();
    // Eof is tested first, so no field of an empty table is read.
    if (consulta.Eof() || Apara(consulta.FieldByName("CAMINHOVALIDO").AsString()) != "1") return {};
    std::string caminho = Apara(consulta.FieldByName("CAMINHOVERSOES").AsString());
    if (caminho.empty()) return {};
    if (caminho.back() != '/') caminho += '/';
    return caminho;
}

}  // namespace tv::ws
