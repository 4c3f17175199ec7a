// The integration upkeep of TConstraintDao: key values for the new fields of
// a primary key in MVINTEGGERAL, and the three integration triggers rebuilt
// for the new key.
#include <algorithm>

#include "platform/Excecao.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"
#include "schema/ChamadaIntegracao.h"
#include "schema/ConstraintDao.h"
#include "schema/IdentificadorSQL.h"

namespace tv {

namespace {

std::string ColunaChave(std::size_t pPosicao) { return "CHAVE" + std::to_string(pPosicao); }

// pTrecho must not be empty: an empty text is found at every position and erases nothing, so the
// loop would not end.
std::string RemoveTodos(std::string pTexto, const std::string& pTrecho) {
    for (auto pos = pTexto.find(pTrecho); pos != std::string::npos; pos = pTexto.find(pTrecho, pos))
        pTexto.erase(pos, pTrecho.size());
    return pTexto;
}

// The call text ends in "; ", so each piece built here is a complete statement of a trigger body.
std::string Chamada(const std::string& pRecuo, const std::string& pAcao, const std::string& pTabela,
                    const std::string& pSlots) {
    return pRecuo + ChamadaIntegracao(pAcao, pTabela, pSlots);
}

std::string Linhas(const std::vector<std::string>& pLinhas) { return JuntaNomes(pLinhas, "\r"); }

// Body of the update trigger, chosen by table name. The action letters match the other two
// triggers: "I" for an insert, "A" for an update, "E" for a delete. pNovos and pAntigos are the
// ten-slot lists on the NEW and OLD records.
std::string CorpoAlteracaoConstraint(const std::string& T, const std::string& pNovos, const std::string& pAntigos) {
    const std::string quatro(4, ' '), sete(7, ' '), dez(10, ' ');
    // Nothing is logged when TURNO is '%' on either side of the update, or null, since a
    // comparison with null is not true. The inner IF has no BEGIN of its own and so governs just
    // the "E" call; the "A" call after it runs whenever the outer test holds. The fixed old key
    // has nine fields plus one empty literal, which makes the ten slots the procedure is given
    // elsewhere.
    if (T == "MVGERAL")
        return Linhas({quatro + "IF ((OLD.TURNO <> " + LiteralSQL("%") + ") AND (NEW.TURNO <> " + LiteralSQL("%") +
                           ")) THEN ",
                       sete + "BEGIN", sete + "IF (OLD.CODIGOAGENTE <> NEW.CODIGOAGENTE) THEN",
                       // This delete call's old key is fixed, whatever the new key is.
                       Chamada(dez, "E", "MVGERAL",
                               "OLD.CODEMPRESA, OLD.CODPROD, OLD.CODGRADE, OLD.DT_MOVIMENTO, OLD.TIPOAGENTE, "
                               "OLD.CODIGOAGENTE, OLD.TIPOMOV, OLD.DOCUMENTO, OLD.ID_ITEM," +
                                   LiteralSQL("")),
                       Chamada(sete, "A", T, pNovos), quatro + "END"});
    // Same shape as MVGERAL, with FLAGINTEGRACAO as the gate and CODCLIENTE as the field whose
    // change also logs a delete. Here the deleted key comes from pAntigos and so follows the new
    // key definition.
    if (T == "PEDIDOC" || T == "PEDIDOI" || T == "PEDIDOCCOMPL" || T == "PEDIDOICOMPL")
        return Linhas({quatro + "IF ((OLD.FLAGINTEGRACAO <> " + LiteralSQL("%") + ") AND (NEW.FLAGINTEGRACAO <> " +
                           LiteralSQL("%") + ")) THEN",
                       sete + "BEGIN", sete + "IF ( OLD.CODCLIENTE <> NEW.CODCLIENTE ) THEN",
                       Chamada(dez, "E", T, pAntigos), Chamada(sete, "A", T, pNovos), quatro + "END"});
    // Every update is logged as a delete of the old key followed by an insert of the new one.
    if (T == "OCITENS") return Linhas({Chamada(quatro, "E", T, pAntigos), Chamada(quatro, "I", T, pNovos)});
    return Chamada(quatro, "A", T, pNovos);
}

// The result is sent as a single statement, so the semicolons inside pCorpo need no change of
// terminator. pCorpo must bring its own semicolons.
std::string Trigger(const std::string& T, const std::string& pSufixo, const std::string& pMomento,
                    const std::string& pCorpo) {
    return Linhas({"CREATE TRIGGER " + T + pSufixo + " FOR " + T, "ACTIVE AFTER " + pMomento + " POSITION 0", "AS",
                   "BEGIN", pCorpo, "END"});
}

}  // namespace

// Checks names, sorts the new key K into added fields N and kept fields M, fills the log's key
// columns for N, then rebuilds the triggers. It must run before the key itself changes, because N
// is found by comparing K with the key still in place.
void TConstraintDao::atualizaIntegracaoNovosCamposPK(const std::string& pNomeTabela, const std::string& pCamposPK) {
    const std::string T = ExigeIdentificadorMaiusculo(pNomeTabela);
    // Unquoted names are upper-case in the system tables whatever case the
    // caller wrote them in.
    const std::vector<std::string> K = ExigeListaIdentificadores(Maiusculas(pCamposPK));

    if (!ExisteTrigger(T + "_INC", T) || !ExisteTrigger(T + "_ALT", T) || !ExisteTrigger(T + "_EXC", T)) return;
    if (K.empty()) return;

    const std::vector<std::string> N = RetornaNovosCamposPK(T, K);
    if (N.empty() || N.size() > SlotsChaveIntegracao) return;
    // M keeps the order of K, which the lookups by CHAVEi rely on. With old key (A, B) and K = (A,
    // B, C), N is {C}, M is {A, B}, and C's column is CHAVE2.
    std::vector<std::string> M;
    for (const auto& campo : K)
        if (std::find(N.begin(), N.end(), campo) == N.end()) M.push_back(campo);

    // The triggers are dropped before they are made again: without a
    // transaction of the caller's, a failure in between would leave the
    // table's changes unlogged, so the work then runs in one of its own.
    const bool transacaoPropria = !vConexao->InTransaction();
    if (transacaoPropria) vConexao->StartTransaction();
    try {
        for (const auto& F : N) {
            // The position is taken from K, not N, because N comes in the server's order. F came
            // from a query limited to the names in K, so the search finds it.
            const auto posicao = static_cast<std::size_t>(std::find(K.begin(), K.end(), F) - K.begin());
            // A field past the tenth has no key column to fill.
            if (posicao < SlotsChaveIntegracao) AtualizaChavesIntegracao(posicao, T, M, F);
        }
        RecriaTriggersIntegracao(T, K);
        if (transacaoPropria) vConexao->Commit();
    } catch (...) {
        // The transaction is looked up again because the failure may already have ended it. A
        // transaction opened by the caller is left open for the caller to undo.
        if (transacaoPropria && vConexao->InTransaction()) {
            try {
                vConexao->Rollback();
            } catch (...) {
                // The failure that got here is the one to report.
            }
        }
        throw;
    }
}

std::vector<std::string> TConstraintDao::RetornaNovosCamposPK(const std::string& pTabela,
                                                              const std::vector<std::string>& pCampos) {
    // One parameter per field, :CAMPO0, :CAMPO1 and so on. pCampos must not be empty, as "In ()"
    // is not valid SQL; the caller returns earlier in that case.
    std::vector<std::string> marcadores;
    for (std::size_t i = 0; i < pCampos.size(); ++i) marcadores.push_back(":CAMPO" + std::to_string(i));
    TSQLQuery consulta(vConexao);
    // The inner select marks each named column that exists in the table with 'S' if the primary
    // key's index holds it and 'N' if not; the outer one keeps the 'N' rows. For a table keyed on
    // A, asking for A, B and a nonexistent Z yields just B.
    consulta.SetSQL(
        "Select CAMPO\n"
        "FROM\n"
        "( Select Cast(r.rdb$Field_Name as Varchar(31)) As Campo,\n"
        "IIf ((SELECT ISEG.rdb$index_name\n"
        "FROM RDB$RELATION_CONSTRAINTS RCON,\n"
        "RDB$INDEX_SEGMENTS ISEG\n"
        "WHERE RCON.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'\n"
        "AND RCON.RDB$RELATION_NAME = r.rdb$relation_name\n"
        "AND RCON.RDB$INDEX_NAME = ISEG.RDB$INDEX_NAME\n"
        "AND ISEG.RDB$FIELD_NAME = r.rdb$Field_Name) Is Null,\n"
        "'N','S') AS CHAVEPRIMARIA\n"
        "From rdb$relation_fields r\n"
        "Where r.rdb$relation_name = :NomeTabela\n"
        "and r.rdb$field_name In (" +
        JuntaNomes(marcadores, ",") +
        ")) CAMPOS\n"
        "Where CHAVEPRIMARIA = 'N'");
    consulta.ParamByName("NomeTabela").AsString(pTabela);
    for (std::size_t i = 0; i < pCampos.size(); ++i) consulta.ParamByName("CAMPO" + std::to_string(i)).AsString(pCampos[i]);
    consulta.Open();
    std::vector<std::string> novos;
    for (; !consulta.Eof(); consulta.Next()) novos.push_back(Apara(consulta.FieldByName("CAMPO").AsString()));
    return novos;
}

void TConstraintDao::AtualizaChavesIntegracao(std::size_t pPosicao, const std::string& pTabela,
                                              const std::vector<std::string>& pMantidos, const std::string& pCampo) {
    const std::string coluna = ColunaChave(pPosicao);
    // The i-th kept field is taken to be logged in CHAVEi.
    const std::size_t mantidos = std::min(pMantidos.size(), SlotsChaveIntegracao);

    // Each distinct set of kept key values among the rows still to fill: the
    // update below fills every such row of that set at once.
    std::vector<std::string> colunasMantidas;
    for (std::size_t i = 0; i < mantidos; ++i) colunasMantidas.push_back(ColunaChave(i));
    TSQLQuery linhas(vConexao);
    // The constant LINHA keeps the select list valid when no field is kept. DISTINCT then returns
    // at most one row, and a single update covers all the rows to fill.
    linhas.SetSQL("SELECT DISTINCT 1 AS LINHA" + std::string(mantidos ? ", " : "") + JuntaNomes(colunasMantidas, ", ") +
                  " FROM MVINTEGGERAL WHERE MVINTEGGERAL.Tabela = :Tabela AND (MVINTEGGERAL." + coluna +
                  " = '' OR MVINTEGGERAL." + coluna + " IS NULL)");
    linhas.ParamByName("Tabela").AsString(pTabela);
    linhas.Open();

    // Repeats the select's test for an empty column, so a key value already logged is not
    // overwritten.
    std::string textoAtualizacao = "Update MvIntegGeral\nSet MvIntegGeral." + coluna +
                                   " = :ValorDefault\nWhere Tabela = :Tabela\n  And (MvIntegGeral." + coluna +
                                   " = ''\n   Or MvIntegGeral." + coluna + " Is Null) ";
    for (std::size_t i = 0; i < mantidos; ++i)
        textoAtualizacao += " AND (" + ColunaChave(i) + " = :" + ColunaChave(i) + ") ";
    // The text is the same for every set of values, so one query object is reused and just its
    // parameters change.
    TSQLQuery atualizacao(vConexao);
    atualizacao.SetSQL(textoAtualizacao);

    for (; !linhas.Eof(); linhas.Next()) {
        std::vector<std::string> valores;
        // With A and B kept and C going to CHAVE2, the sets (1, 10) and (1, 11) lead to two
        // updates, the first limited to CHAVE0 = 1 and CHAVE1 = 10.
        for (std::size_t i = 0; i < mantidos; ++i) valores.push_back(linhas.FieldByName(ColunaChave(i)).AsString());
        const std::string valor = RetornaValorCampo(pCampo, pTabela, pMantidos, valores);
        atualizacao.ParamByName("ValorDefault").AsString(valor);
        atualizacao.ParamByName("Tabela").AsString(pTabela);
        for (std::size_t i = 0; i < mantidos; ++i) atualizacao.ParamByName(ColunaChave(i)).AsString(valores[i]);
        atualizacao.ExecSQL();
    }
}

// Looks for the field's value in the table row that the kept key values point to, and falls back
// on the column's default. pValores[i] belongs to pMantidos[i], so pValores may not be the longer
// list. pTabela goes into the SQL as given; the public method has already checked it.
std::string TConstraintDao::RetornaValorCampo(const std::string& pCampo, const std::string& pTabela,
                                              const std::vector<std::string>& pMantidos,
                                              const std::vector<std::string>& pValores) {
    // A condition that is always true lets each field add its own " AND ..." and keeps the WHERE
    // valid when there are none.
    std::string condicao = " 1 = 1";
    for (std::size_t i = 0; i < pValores.size(); ++i)
        condicao += " AND " + ExigeIdentificador(pMantidos[i]) + " = :VALOR" + std::to_string(i);
    TSQLQuery consulta(vConexao);
    consulta.SetSQL(" Select " + ExigeIdentificador(pCampo) + " as Valor from " + pTabela + " Where " + condicao);
    for (std::size_t i = 0; i < pValores.size(); ++i)
        consulta.ParamByName("VALOR" + std::to_string(i)).AsString(pValores[i]);
    consulta.Open();
    if (!consulta.IsEmpty()) {
        const std::string valor = consulta.FieldByName("Valor").AsString();
        // An empty or null value does not return here but goes on to the default. A value found is
        // logged upper-cased and without apostrophes.
        if (!valor.empty()) return RemoveTodos(Maiusculas(valor), "'");
    }

    TSQLQuery padrao(vConexao);
    padrao.SetSQL(
        "Select r.RDB$DEFAULT_SOURCE AS ValorDefault From rdb$relation_fields r\n"
        "Where r.rdb$relation_name = :NomeTabela\n"
        "and r.rdb$field_name = :NomeCampo");
    padrao.ParamByName("NomeTabela").AsString(pTabela);
    padrao.ParamByName("NomeCampo").AsString(pCampo);
    padrao.Open();
    const std::string fonte = padrao.IsEmpty() ? std::string() : padrao.FieldByName("ValorDefault").AsString();
    // The source is upper-cased first so that a lower-case keyword is matched too: default 'n'
    // becomes DEFAULT 'N', then 'N' once the keyword and blanks are gone, then N. Without a
    // default the result is empty, and the log column is set to an empty text.
    return RemoveTodos(Maiusculas(Apara(RemoveTodos(Maiusculas(fonte), "DEFAULT"))), "'");
}

// Replaces the three triggers with ones that log the key in pCampos. Returns false, with the old
// triggers untouched, when there is no field name to log.
bool TConstraintDao::RecriaTriggersIntegracao(const std::string& pTabela, const std::vector<std::string>& pCampos) {
    const auto chaves = pCampos.begin() + static_cast<std::ptrdiff_t>(std::min(pCampos.size(), SlotsChaveIntegracao));
    // Also true for an empty list, so this test covers both no fields and nothing but empty names
    // among the first ten.
    if (std::all_of(pCampos.begin(), chaves, [](const std::string& c) { return c.empty(); })) return false;
    const std::string novos = SlotsIntegracao("NEW.", pCampos);
    // Built from the fields themselves: a field whose name holds "NEW"
    // stays the same field on the OLD record.
    const std::string antigos = SlotsIntegracao("OLD.", pCampos);
    const std::string& T = pTabela;
    try {
        // The old triggers go first because the new ones take the same names.
        Executa("DROP TRIGGER " + T + "_INC");
        Executa("DROP TRIGGER " + T + "_ALT");
        Executa("DROP TRIGGER " + T + "_EXC");
        // An insert trigger has just the NEW record and a delete trigger just the OLD one, so each
        // gets the matching list; the update body needs both.
        Executa(Trigger(T, "_INC", "INSERT", Chamada("    ", "I", T, novos)));
        Executa(Trigger(T, "_ALT", "UPDATE", CorpoAlteracaoConstraint(T, novos, antigos)));
        Executa(Trigger(T, "_EXC", "DELETE", Chamada("    ", "E", T, antigos)));
    } catch (const std::exception& e) {
        throw Exception("Falha ao atualizar as triggers do offline para a tabela " + T + ":\r" + e.what());
    }
    return true;
}

}  // namespace tv
