/*
 * Turns a Firebird database into text that can be compared as plain strings. DumpEsquema walks the
 * system tables one section at a time, appending to a single stream, and keeps the table names so
 * that the rows can be dumped last through DumpLinhas. Small helpers trim the padded system names,
 * spell out type codes and join one-column queries with commas. Names are ordered in SQL and rows
 * are sorted here, so the order in which the server stores rows does not reach the text.
 * SemCaixaDoAs works on a finished dump.
 */
#include "EsquemaBanco.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"

namespace tv::teste {

namespace {

// Trims the names that the system tables pad with blanks. At the end any byte up to the space
// goes, tabs and line ends included; at the start only spaces go. The cast protects accented
// letters: where char is signed, a byte above 127 is negative and would count as lower than a
// space.
std::string Apara(std::string pTexto) {
    while (!pTexto.empty() && static_cast<unsigned char>(pTexto.back()) <= ' ') pTexto.pop_back();
    std::size_t inicio = 0;
    while (inicio < pTexto.size() && pTexto[inicio] == ' ') ++inicio;
    return pTexto.substr(inicio);
}

// The current row of q must carry the aliases TIPO, TAMANHO, SUBTIPO and SEGMENTO. The domain
// query and the table field query both select them under these names so that they can share this
// function.
std::string Tipo(TSQLQuery& q) {
    const int tipo = q.FieldByName("TIPO").AsInteger();
    // Both queries take the length in characters and fall back to the length in bytes, so a
    // VARCHAR(40) in a four-byte character set prints as 40 and not as 160.
    const int tamanho = q.FieldByName("TAMANHO").AsInteger();
    switch (tipo) {
        case 7: return "SMALLINT";
        case 8: return "INTEGER";
        case 10: return "FLOAT";
        case 12: return "DATE";
        case 13: return "TIME";
        case 14: return "CHAR(" + std::to_string(tamanho) + ")";
        case 16: return "BIGINT";
        case 27: return "DOUBLE PRECISION";
        case 35: return "TIMESTAMP";
        case 37: return "VARCHAR(" + std::to_string(tamanho) + ")";
        case 261:
            return "BLOB SUB_TYPE " + q.FieldByName("SUBTIPO").AsString() + " SEGMENT SIZE " +
                   q.FieldByName("SEGMENTO").AsString();
    }
    // A code without a case is printed as its number, so two databases that differ in such a type
    // still dump differently.
    return "tipo " + std::to_string(tipo);
}

// Joins the first column of the result in the order the SQL gives. It opens a query of its own, so
// callers may use it while they are still looping over another query on the same connection.
std::string Lista(TSQLConnection& c, const std::string& pSQL) {
    TSQLQuery q(&c);
    q.SetSQL(pSQL);
    std::string lista;
    for (q.Open(); !q.Eof(); q.Next()) lista += (lista.empty() ? "" : ",") + Apara(q.Fields(0).AsString());
    return lista;
}

// For example "AS\r\nBEGIN" becomes the two lines "|AS|" and "|BEGIN|", each indented by four
// blanks. An empty source still gives one line, "||".
std::string Fonte(const std::string& pFonte) {
    // Carriage returns and line feeds both end a line; "|" marks where each
    // line ends, so trailing blanks stay visible.
    std::string texto = "    |";
    for (std::size_t i = 0; i < pFonte.size(); ++i) {
        const char c = pFonte[i];
        if (c == '\r' || c == '\n') {
            texto += "|\n    |";
            // A carriage return with its line feed is one line end. Without this skip the pair
            // would add an empty line, and sources that differ only in line ends would dump
            // differently.
            if (c == '\r' && i + 1 < pFonte.size() && pFonte[i + 1] == '\n') ++i;
        } else {
            texto += c;
        }
    }
    return texto + "|\n";
}

const char* TipoTrigger(int pTipo) {
    // The trigger code is the index, so the "?" at position 0 keeps the other texts aligned with
    // codes 1 to 6.
    static const char* Tipos[] = {"?", "BEFORE INSERT", "AFTER INSERT", "BEFORE UPDATE",
                                  "AFTER UPDATE", "BEFORE DELETE", "AFTER DELETE"};
    return pTipo >= 1 && pTipo <= 6 ? Tipos[pTipo] : "?";
}

}  // namespace

std::string DumpLinhas(TSQLConnection& c, const std::string& pTabela,
                       const std::map<std::string, std::string>& pSubstituicoes) {
    TSQLQuery q(&c);
    // The table name goes into the statement unquoted, so it must be one the server accepts as a
    // plain identifier.
    q.SetSQL("SELECT * FROM " + pTabela);
    q.Open();
    std::vector<std::string> linhas;
    for (; !q.Eof(); q.Next()) {
        std::string linha;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const TField& campo = q.Fields(i);
            // Quotes around real values keep a text that reads <null> apart from an actual NULL.
            std::string valor = campo.IsNull() ? "<null>" : "'" + campo.AsString() + "'";
            // The whole text of a value must equal a key for it to be replaced. The placeholder is
            // written without quotes, and a NULL is not looked up at all.
            if (!campo.IsNull())
                if (const auto achado = pSubstituicoes.find(campo.AsString()); achado != pSubstituicoes.end())
                    valor = achado->second;
            linha += (i ? " " : "") + campo.FieldName() + "=" + valor;
        }
        linhas.push_back(linha);
    }
    // The SELECT has no ORDER BY, so the finished lines are sorted as text. This comes after the
    // replacement, so a replaced value does not influence the order either.
    std::sort(linhas.begin(), linhas.end());
    std::string texto;
    for (const auto& linha : linhas) texto += "  " + linha + "\n";
    return texto;
}

std::string DumpEsquema(TSQLConnection& c, const TOpcoesDump& pOpcoes) {
    std::ostringstream saida;

    saida << "== Dominios\n";
    {
        TSQLQuery q(&c);
        // A column declared with a plain type gets an implicit domain whose name starts with RDB$
        // and is numbered by the server. Those are left out here because the numbers depend on
        // creation order; their types appear on the columns instead.
        q.SetSQL(
            "SELECT RDB$FIELD_NAME NOME, RDB$FIELD_TYPE TIPO, COALESCE(RDB$CHARACTER_LENGTH, RDB$FIELD_LENGTH) "
            "TAMANHO, RDB$FIELD_SUB_TYPE SUBTIPO, RDB$SEGMENT_LENGTH SEGMENTO, RDB$DEFAULT_SOURCE PADRAO, "
            "RDB$NULL_FLAG NULO FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$FIELD_NAME NOT "
            "STARTING WITH 'RDB$' ORDER BY RDB$FIELD_NAME");
        for (q.Open(); !q.Eof(); q.Next()) {
            saida << Apara(q.FieldByName("NOME").AsString()) << " " << Tipo(q);
            if (!q.FieldByName("PADRAO").IsNull()) saida << " " << Apara(q.FieldByName("PADRAO").AsString());
            if (q.FieldByName("NULO").AsInteger() == 1) saida << " NOT NULL";
            saida << "\n";
        }
    }

    // Collected once and used twice: for the structure now and for the rows at the end. Views are
    // left out by the test on RDB$VIEW_BLR.
    std::vector<std::string> tabelas;
    {
        TSQLQuery q(&c);
        q.SetSQL(
            "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS "
            "NULL ORDER BY RDB$RELATION_NAME");
        for (q.Open(); !q.Eof(); q.Next()) tabelas.push_back(Apara(q.Fields(0).AsString()));
    }
    for (const std::string& tabela : tabelas) {
        saida << "\n== Tabela " << tabela << "\n";
        TSQLQuery q(&c);
        q.SetSQL(
            "SELECT RF.RDB$FIELD_NAME NOME, RF.RDB$FIELD_SOURCE DOMINIO, RF.RDB$NULL_FLAG NULO, RF.RDB$DEFAULT_SOURCE "
            "PADRAO, F.RDB$FIELD_TYPE TIPO, COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) TAMANHO, "
            "F.RDB$FIELD_SUB_TYPE SUBTIPO, F.RDB$SEGMENT_LENGTH SEGMENTO FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS "
            "F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = '" +
            tabela + "' ORDER BY RF.RDB$FIELD_NAME");
        for (q.Open(); !q.Eof(); q.Next()) {
            // An implicit RDB$ domain is expanded to its type, while a domain created by name is
            // printed by that name, since its definition is already in the first section.
            const std::string dominio = Apara(q.FieldByName("DOMINIO").AsString());
            saida << "  " << Apara(q.FieldByName("NOME").AsString()) << " "
                  << (dominio.rfind("RDB$", 0) == 0 ? Tipo(q) : dominio);
            if (q.FieldByName("NULO").AsInteger() == 1) saida << " NOT NULL";
            if (!q.FieldByName("PADRAO").IsNull()) saida << " " << Apara(q.FieldByName("PADRAO").AsString());
            saida << "\n";
        }
        TSQLQuery k(&c);
        // NOT NULL constraints are skipped because the field lines above already show them.
        k.SetSQL(
            "SELECT RDB$CONSTRAINT_NAME NOME, RDB$CONSTRAINT_TYPE TIPO, RDB$INDEX_NAME INDICE FROM "
            "RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = '" +
            tabela + "' AND RDB$CONSTRAINT_TYPE <> 'NOT NULL' ORDER BY RDB$CONSTRAINT_NAME");
        for (k.Open(); !k.Eof(); k.Next()) {
            const std::string indice = Apara(k.FieldByName("INDICE").AsString());
            saida << "  " << Apara(k.FieldByName("TIPO").AsString()) << " " << Apara(k.FieldByName("NOME").AsString())
                  << " (" << Lista(c, "SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = '" + indice +
                                          "' ORDER BY RDB$FIELD_POSITION")
                  << ")\n";
        }
        TSQLQuery i(&c);
        // An index that backs a constraint was printed with that constraint, so only the remaining
        // ones are listed. Their fields follow the position within the index, because that order
        // is part of what an index is.
        i.SetSQL(
            "SELECT I.RDB$INDEX_NAME NOME, I.RDB$UNIQUE_FLAG UNICO, I.RDB$INDEX_TYPE DESCENDENTE, "
            "I.RDB$INDEX_INACTIVE INATIVO FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = '" +
            tabela +
            "' AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
            "ORDER BY I.RDB$INDEX_NAME");
        for (i.Open(); !i.Eof(); i.Next()) {
            const std::string nome = Apara(i.FieldByName("NOME").AsString());
            saida << "  INDEX " << nome << " ("
                  << Lista(c, "SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = '" + nome +
                                  "' ORDER BY RDB$FIELD_POSITION")
                  << ")";
            if (i.FieldByName("UNICO").AsInteger() == 1) saida << " UNIQUE";
            if (i.FieldByName("DESCENDENTE").AsInteger() == 1) saida << " DESCENDING";
            if (i.FieldByName("INATIVO").AsInteger() == 1) saida << " INACTIVE";
            saida << "\n";
        }
    }

    saida << "\n== Generators\n";
    {
        TSQLQuery q(&c);
        q.SetSQL(
            "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY "
            "RDB$GENERATOR_NAME");
        std::vector<std::string> nomes;
        for (q.Open(); !q.Eof(); q.Next()) nomes.push_back(Apara(q.Fields(0).AsString()));
        for (const auto& nome : nomes) {
            saida << nome;
            // GEN_ID with a step of 0 reads the value without advancing it, so taking a dump
            // leaves the generators as they were. RDB$DATABASE has a single row, so Lista returns
            // just the number.
            if (pOpcoes.ValoresGeradores)
                saida << " = " << Lista(c, "SELECT GEN_ID(" + nome + ", 0) FROM RDB$DATABASE");
            saida << "\n";
        }
    }

    saida << "\n== Triggers\n";
    {
        TSQLQuery q(&c);
        q.SetSQL(
            "SELECT RDB$TRIGGER_NAME NOME, RDB$RELATION_NAME TABELA, RDB$TRIGGER_TYPE TIPO, RDB$TRIGGER_SEQUENCE "
            "POSICAO, RDB$TRIGGER_INACTIVE INATIVO, RDB$FLAGS FLAGS, RDB$TRIGGER_SOURCE FONTE FROM RDB$TRIGGERS WHERE "
            "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$TRIGGER_NAME");
        for (q.Open(); !q.Eof(); q.Next()) {
            saida << Apara(q.FieldByName("NOME").AsString()) << " ON " << Apara(q.FieldByName("TABELA").AsString())
                  << " " << TipoTrigger(q.FieldByName("TIPO").AsInteger()) << " POSITION "
                  << q.FieldByName("POSICAO").AsInteger()
                  << (q.FieldByName("INATIVO").AsInteger() == 1 ? " INACTIVE" : " ACTIVE") << " FLAGS "
                  << q.FieldByName("FLAGS").AsInteger() << "\n"
                  << Fonte(q.FieldByName("FONTE").AsString());
        }
    }

    if (pOpcoes.Linhas)
        for (const std::string& tabela : tabelas)
            saida << "\n== Linhas " << tabela << "\n" << DumpLinhas(c, tabela, pOpcoes.Substituicoes);
    return saida.str();
}

std::string SemCaixaDoAs(std::string pDump) {
    // The pattern and its replacement are both 10 characters long. The replacement does not
    // contain the pattern, so each pass removes one match and the loop ends.
    for (std::size_t p; (p = pDump.find("    |as |\n")) != std::string::npos;) pDump.replace(p, 10, "    |AS |\n");
    return pDump;
}

}  // namespace tv::teste
