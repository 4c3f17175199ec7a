/*
 * Reads, tests, creates and drops constraints by querying Firebird's system tables and sending
 * ALTER TABLE text over the caller's connection. Names and conditions pass the identifier or
 * condition checks before they are joined into a statement, while lookup values are bound as
 * parameters. Deletar asks Existe first, and both changing methods send their text through
 * Executa. The public constraint methods wrap a failure in an Exception that names the table or
 * constraint; ExisteTrigger and Executa let it pass unchanged.
 */
#include "schema/ConstraintDao.h"

#include "platform/Excecao.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"
#include "schema/IdentificadorSQL.h"

namespace tv {

namespace {

// A CHECK condition goes into "CHECK (...)" as it stands; it may not close
// that parenthesis early, end the statement or hide the rest of it in a
// comment. Text in quotes is skipped.
std::string ExigeCondicaoContida(const std::string& pCondicao) {
    // Count of parentheses opened and not yet closed; it may not drop below zero on the way and
    // must end at zero.
    int nivel = 0;
    for (std::size_t i = 0; i < pCondicao.size(); ++i) {
        const char c = pCondicao[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside a literal needs no case of its own: 'it''s' is skipped as two
            // adjacent quoted pieces.
            const std::size_t fim = pCondicao.find(c, i + 1);
            if (fim == std::string::npos) break;  // the server refuses it
            i = fim;
            continue;
        }
        const char seguinte = i + 1 < pCondicao.size() ? pCondicao[i + 1] : '\0';
        // The level is tested at each ")", not just at the end: "A > 0) OR (B > 0" has equal
        // numbers of both signs, yet its first ")" takes the level to -1 and is refused.
        if (c == ';' || c == '\0' || (c == '-' && seguinte == '-') || (c == '/' && seguinte == '*') ||
            (c == ')' && --nivel < 0))
            throw EIdentificadorSQL("Condição inválida para a constraint: \"" + pCondicao + "\".");
        if (c == '(') ++nivel;
    }
    // Catches what was left open, such as "(A > 0", which ends at level 1.
    if (nivel != 0) throw EIdentificadorSQL("Condição inválida para a constraint: \"" + pCondicao + "\".");
    return pCondicao;
}

}  // namespace

std::unique_ptr<TConstraint> TConstraintDao::getConstraint(const std::string& pTabela, TpConstraint pTipo) {
    try {
        TSQLQuery consulta(vConexao);
        // The join gives one row per key field, each repeating the index name, so the name can be
        // taken from the first row. The sort by position is what puts the fields in key order.
        consulta.SetSQL(
            "select r.rdb$index_name as indice, i.rdb$field_name as campo\n"
            "from     rdb$relation_constraints r, rdb$index_segments i\n"
            "where     r.rdb$relation_name=:TABELA and\n"
            "r.rdb$constraint_type='PRIMARY KEY'\n"
            "and\n"
            "r.rdb$index_name=i.rdb$index_name\n"
            "order by i.rdb$field_position");
        consulta.ParamByName("TABELA").AsString(Maiusculas(pTabela));
        consulta.Open();
        if (consulta.IsEmpty()) return nullptr;
        auto constraint = std::make_unique<TConstraint>(pTipo);
        // The system tables pad names with blanks; untrimmed, the name would not compare equal to
        // a plain one.
        constraint->SetNome(Apara(consulta.FieldByName("indice").AsString()));
        for (; !consulta.Eof(); consulta.Next()) constraint->AdicionaCampo(Apara(consulta.FieldByName("campo").AsString()));
        return constraint;
    } catch (const std::exception& e) {
        throw Exception("Erro ao obter constraint da tabela " + pTabela + ".\r" + e.what());
    }
}

bool TConstraintDao::Existe(const std::string& pNome) {
    try {
        TSQLQuery consulta(vConexao);
        consulta.SetSQL("SELECT count(*) as qtd FROM rdb$relation_constraints WHERE rdb$constraint_name = :NOME");
        consulta.ParamByName("NOME").AsString(Maiusculas(pNome));
        consulta.Open();
        // COUNT returns one row even when nothing matches, so the field can be read without an
        // IsEmpty test.
        return consulta.FieldByName("qtd").AsInteger() > 0;
    } catch (const std::exception& e) {
        throw Exception("Erro ao pesquisar existência da PK " + pNome + ".\r" + e.what());
    }
}

void TConstraintDao::criaConstraint(const std::string& pTabela, const std::string& pNomeConstraint,
                                    const std::string& pCampos, TpConstraint pTipoConstraint) {
    // Declared outside the try so that the handler can name the kind; it is still empty there if
    // RetornaTipoSQL itself raised.
    std::string tipoSQL;
    try {
        tipoSQL = RetornaTipoSQL(pTipoConstraint);
        // A condition is checked as a whole, since splitting it at commas would break calls and IN
        // lists; a field list is checked name by name and joined again.
        const std::string campos = pTipoConstraint == TpConstraint::tpCheck
                                       ? ExigeCondicaoContida(Maiusculas(pCampos))
                                       : JuntaNomes(ExigeListaIdentificadores(Maiusculas(pCampos)), ",");
        Executa("ALTER TABLE " + ExigeIdentificadorMaiusculo(pTabela) + " ADD CONSTRAINT " +
                                ExigeIdentificadorMaiusculo(pNomeConstraint) + " " + tipoSQL + " (" + campos + ") ");
    } catch (const std::exception& e) {
        throw Exception("Erro ao adicionar " + tipoSQL + " " + pNomeConstraint + " na tabela " + pTabela + "\r" +
                        e.what());
    }
}

void TConstraintDao::Deletar(const std::string& pTabela, const std::string& pNomeConstraint) {
    try {
        // Both names are checked before the lookup, so a malformed one raises even when there is
        // nothing to drop.
        const std::string tabela = ExigeIdentificadorMaiusculo(pTabela);
        const std::string nome = ExigeIdentificadorMaiusculo(pNomeConstraint);
        if (Existe(pNomeConstraint)) Executa("ALTER TABLE " + tabela + " DROP CONSTRAINT " + nome);
    } catch (const std::exception& e) {
        throw Exception("Não foi possível deletar constraint " + pNomeConstraint + " da tabela " + pTabela + ".\r" +
                        e.what());
    }
}

void TConstraintDao::Executa(const std::string& pSQL) {
    TSQLQuery comando(vConexao);
    comando.SetSQL(pSQL);
    comando.ExecSQL();
}

bool TConstraintDao::ExisteTrigger(const std::string& pNomeTrigger, const std::string& pNomeTabela) {
    TSQLQuery consulta(vConexao);
    consulta.SetSQL(
        "Select Count(*) As Existe\n"
        "From Rdb$Triggers\n"
        "Where Rdb$Trigger_name = :NOMETRIGGER\n"
        "  And Rdb$Relation_name = :NOMETABELA\n"
        "  And Rdb$Flags = 1");
    consulta.ParamByName("NOMETRIGGER").AsString(Maiusculas(pNomeTrigger));
    consulta.ParamByName("NOMETABELA").AsString(Maiusculas(pNomeTabela));
    consulta.Open();
    return consulta.FieldByName("Existe").AsInteger() > 0;
}

}  // namespace tv
