// TUtilsAtualizaBD: upkeep of an ERP database's integration objects (the
// triggers T_INC, T_ALT and T_EXC that log into MVINTEGGERAL, the key
// sequences of that table and the switch PARATLM.INTEGGERAL), and the
// switching of a table's triggers around a data change. Everything here acts
// only on objects that exist; the service database has none of them.
#include <exception>
#include <vector>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "schema/AtualizacaoBDInterno.h"
#include "schema/AtualizacaoBDUtil.h"
#include "schema/ChamadaIntegracao.h"
#include "schema/ConstraintDao.h"
#include "schema/PontosAtualizacao.h"
#include "schema/TextoSQL.h"

namespace tv {

namespace {

// Regenerates the triggers that log a table's changes by key, repairs the key order of rows
// already logged, and switches triggers off and on for data changes. AtualizaTriggersOffline runs
// after a primary key is created and builds the bodies from its columns. PDesativaTriggers returns
// the names it switched off, and the caller owes that list to PReativaTriggers whether its work
// succeeds or fails. The switching commits trigger by trigger, so a rollback does not undo it.
constexpr const char* CRIntegracao = "\r";

std::string CorpoAlteracao(const std::string& pTabela, const std::string& pNovos, const std::string& pAntigos) {
    // The inner IF has no BEGIN of its own, so it governs only the E call: the old key is logged
    // as removed when CODIGOAGENTE changes, while the A call follows either way. A NULL TURNO on
    // either side makes the outer condition unknown, and nothing is logged.
    if (pTabela == "MVGERAL")
        return JuntaNomes({"BEGIN", "IF ((OLD.TURNO <> '%') AND (NEW.TURNO <> '%')) THEN ", "BEGIN",
                           "IF (OLD.CODIGOAGENTE <> NEW.CODIGOAGENTE) THEN ",
                           ChamadaIntegracao("E", "MVGERAL", pAntigos), ChamadaIntegracao("A", "MVGERAL", pNovos),
                           "END", "END "},
                          CRIntegracao);
    // The same shape with FLAGINTEGRACAO as the gate and CODCLIENTE as the column whose change
    // logs the old key as removed.
    if (pTabela == "PEDIDOC" || pTabela == "PEDIDOI" || pTabela == "PEDIDOCCOMPL" || pTabela == "PEDIDOICOMPL")
        return JuntaNomes({"BEGIN", "IF ((OLD.FLAGINTEGRACAO <> '%') AND (NEW.FLAGINTEGRACAO <> '%')) THEN", "BEGIN",
                           "IF ( OLD.CODCLIENTE <> NEW.CODCLIENTE ) THEN", ChamadaIntegracao("E", pTabela, pAntigos),
                           ChamadaIntegracao("A", pTabela, pNovos), "END", "END "},
                          CRIntegracao);
    // Logs an update as a removal of the old key and an insertion of the new one, without
    // conditions.
    if (pTabela == "OCITENS")
        return JuntaNomes(
            {"BEGIN", ChamadaIntegracao("E", pTabela, pAntigos), ChamadaIntegracao("I", pTabela, pNovos), "END "}, CRIntegracao);
    return JuntaNomes({"BEGIN", ChamadaIntegracao("A", pTabela, pNovos), "END"}, CRIntegracao);
}

// One repair per table. The lengths in the WHERE recognise the old order and stop a second
// rotation: ENCERRA rows with key lengths 4, 6, 2 become 2, 4, 6, which the same statement no
// longer selects.
struct TSequenciaChaves {
    const char* Tabela;
    const char* SQL;
    // The title under which ExecutaSQL reports a failure of the statement.
    const char* Titulo;
};

// The key columns of older log rows of these tables stand in another order
// than their current key; the SET lists rotate them (every right-hand side
// reads the value from before the update).
const TSequenciaChaves SequenciasChaves[] = {
    {"ENCERRA",
     "UPDATE MVINTEGGERAL SET MVINTEGGERAL.CHAVE0 = MVINTEGGERAL.CHAVE2, MVINTEGGERAL.CHAVE1 = MVINTEGGERAL.CHAVE0, "
     "MVINTEGGERAL.CHAVE2 = MVINTEGGERAL.CHAVE1 WHERE MVINTEGGERAL.TABELA = 'ENCERRA' AND "
     "STRLEN(MVINTEGGERAL.CHAVE0) = 4 AND STRLEN(MVINTEGGERAL.CHAVE1) = 6 AND STRLEN(MVINTEGGERAL.CHAVE2) = 2",
     "Falha ao atualizar sequencia Encerra na MVINTEGGERAL."},
    {"VENDPDV",
     "UPDATE MVINTEGGERAL SET MVINTEGGERAL.CHAVE0 = MVINTEGGERAL.CHAVE5, MVINTEGGERAL.CHAVE1 = MVINTEGGERAL.CHAVE0, "
     "MVINTEGGERAL.CHAVE2 = MVINTEGGERAL.CHAVE1, MVINTEGGERAL.CHAVE3 = MVINTEGGERAL.CHAVE2, "
     "MVINTEGGERAL.CHAVE4 = MVINTEGGERAL.CHAVE3, MVINTEGGERAL.CHAVE5 = MVINTEGGERAL.CHAVE4, "
     "MVINTEGGERAL.CHAVE6 = MVINTEGGERAL.CHAVE6 WHERE MVINTEGGERAL.TABELA = 'VENDPDV' AND "
     "STRLEN(MVINTEGGERAL.CHAVE0) = 4 AND STRLEN(MVINTEGGERAL.CHAVE1) = 6 AND STRLEN(MVINTEGGERAL.CHAVE2) = 3 AND "
     "STRLEN(MVINTEGGERAL.CHAVE3) = 6 AND STRLEN(MVINTEGGERAL.CHAVE4) = 4 AND STRLEN(MVINTEGGERAL.CHAVE5) = 2 AND "
     "(STRLEN(MVINTEGGERAL.CHAVE6) = 1 OR STRLEN(MVINTEGGERAL.CHAVE6) = 2)",
     "Falha ao atualizar sequencia VENDPDV na MVINTEGGERAL."},
    {"MVGERAL",
     "UPDATE MVINTEGGERAL SET MVINTEGGERAL.CHAVE0 = MVINTEGGERAL.CHAVE0, MVINTEGGERAL.CHAVE1 = MVINTEGGERAL.CHAVE4, "
     "MVINTEGGERAL.CHAVE2 = MVINTEGGERAL.CHAVE5, MVINTEGGERAL.CHAVE3 = MVINTEGGERAL.CHAVE7, "
     "MVINTEGGERAL.CHAVE4 = MVINTEGGERAL.CHAVE1, MVINTEGGERAL.CHAVE5 = MVINTEGGERAL.CHAVE2, "
     "MVINTEGGERAL.CHAVE6 = MVINTEGGERAL.CHAVE3, MVINTEGGERAL.CHAVE7 = MVINTEGGERAL.CHAVE6 WHERE "
     "MVINTEGGERAL.TABELA = 'MVGERAL' AND STRLEN(MVINTEGGERAL.CHAVE0) = 2 AND STRLEN(MVINTEGGERAL.CHAVE1) = 6 AND "
     "STRLEN(MVINTEGGERAL.CHAVE2) = 4 AND STRLEN(MVINTEGGERAL.CHAVE4) = 1 AND STRLEN(MVINTEGGERAL.CHAVE6) = 2 AND "
     "(STRLEN(MVINTEGGERAL.CHAVE8) = 1 OR STRLEN(MVINTEGGERAL.CHAVE8) = 2)",
     "Falha ao atualizar sequencia MVGERAL na MVINTEGGERAL."},
};

}  // namespace

void TUtilsAtualizaBD::AtualizaTriggersOffline(const std::string& pTabela, const std::string& pCampos) {
    std::vector<std::string> campos;
    // Split by comma and then by blank, so "EMPRESA, CODIGO" gives two clean names and the empty
    // piece before CODIGO is skipped. Columns beyond SlotsChaveIntegracao are left out, as the log
    // has no slot for them.
    for (const std::string& pedaco : SeparaLista(pCampos))
        for (const std::string& nome : SeparaLista(pedaco, ' '))
            if (!nome.empty() && campos.size() < SlotsChaveIntegracao) campos.push_back(nome);
    if (campos.empty()) return;
    try {
        ExigeIdentificador(pTabela);
        for (const std::string& campo : campos) ExigeIdentificador(campo);
        IniciaTransacao();
        // Both prefixes are needed: an insert has only NEW values, a delete only OLD ones, and an
        // update may log either.
        const std::string novos = SlotsIntegracao("NEW.", campos);
        const std::string antigos = SlotsIntegracao("OLD.", campos);
        struct TTriggerIntegracao {
            std::string Nome;
            TTipoTrigger Tipo;
            std::string Corpo;
        };
        // CorpoAlteracao and the repair list compare the table name exactly, so pTabela must come
        // in upper case for its special cases to apply.
        const TTriggerIntegracao triggers[] = {
            {pTabela + "_INC", TTipoTrigger::ttAfterInsert,
             JuntaNomes({"BEGIN", ChamadaIntegracao("I", pTabela, novos), "END"}, CRIntegracao)},
            {pTabela + "_EXC", TTipoTrigger::ttAfterDelete,
             JuntaNomes({"BEGIN", ChamadaIntegracao("E", pTabela, antigos), "END"}, CRIntegracao)},
            {pTabela + "_ALT", TTipoTrigger::ttAfterUpdate, CorpoAlteracao(pTabela, novos, antigos)},
        };
        // A table without these triggers stays without them; those found are rewritten whole,
        // whatever their present body.
        for (const auto& trigger : triggers)
            if (VerificaExistencia(trigger.Nome, pTabela, TTipoVerificacao::tvTrigger))
                fbAtualizaTrigger(pTabela, trigger.Nome, trigger.Tipo, trigger.Corpo);
        for (const auto& sequencia : SequenciasChaves)
            if (pTabela == sequencia.Tabela && VerificaExistencia("", "MVINTEGGERAL", TTipoVerificacao::tvTabela))
                ExecutaSQL(sequencia.SQL, sequencia.Titulo, true);
        // The statements above have committed themselves; this closes a transaction still open
        // when none of them ran.
        ConfirmaTransacao();
    } catch (const std::exception& e) {
        RegistraErro("AtualizaTriggersOffline", std::string("Erro ao atualizar triggers o Offline: ") + e.what());
        throw;
    }
}

// Called by the primary key method before it drops a key whose columns have changed.
void TUtilsAtualizaBD::AtualizaIntegracaoCamposPK(const std::string& pTabela, const std::string& pCampos) {
    TConstraintDao(vConexao).atualizaIntegracaoNovosCamposPK(pTabela, pCampos);
}

// ---- PARATLM.INTEGGERAL and trigger switching ---------------------------------------------

void TUtilsAtualizaBD::PTrataIntegracao(int32_t pValor) {
    // A database without this column is left alone, so fbAtualizaDados can call this without
    // knowing which kind it works on.
    if (!VerificaExistencia("INTEGGERAL", "PARATLM", TTipoVerificacao::tvCampo)) return;
    try {
        TSQLQuery q(vConexao);
        // There is no WHERE, so the value goes to all rows of PARATLM.
        q.SetSQL("Update ParaTlm Set IntegGeral = " + std::to_string(pValor));
        IniciaTransacao();
        q.ExecSQL();
        ConfirmaTransacao();
    } catch (const std::exception& e) {
        RegistraErro("PTrataIntegracao TAB: ParaTlm", std::string("Exceção: ") + e.what());
        throw;
    }
}

// Returns only the triggers this call switched off. If one of them fails, those already off are
// switched back on before the error is raised, so the caller then has nothing to restore.
std::vector<std::string> TUtilsAtualizaBD::PDesativaTriggers(const std::string& pTabela) {
    // Only the triggers that are active now are switched off (and later back
    // on): one the operator left inactive stays inactive.
    TSQLQuery q(vConexao);
    q.SetSQL(
        " Select RDB$Triggers.RDB$Trigger_Name As NomeTrigger From RDB$Triggers Where "
        "RDB$Triggers.RDB$Relation_Name = :pTabela And Rdb$Flags = 1 "
        "And Coalesce(RDB$Triggers.RDB$Trigger_Inactive, 0) = 0 ");
    // The catalogue holds unquoted names in upper case, so the parameter must match that.
    q.ParamByName("pTabela").AsString(MaiusculasAscii(pTabela));
    std::vector<std::string> triggers;
    // The names are all read before the first ALTER, because AlteraEstadoTrigger commits and a
    // commit can close a cursor still being read.
    for (q.Open(); !q.Eof(); q.Next()) triggers.push_back(Apara(q.FieldByName("NomeTrigger").AsString()));
    std::vector<std::string> desativados;
    try {
        for (const std::string& trigger : triggers) {
            AlteraEstadoTrigger(trigger, false);
            desativados.push_back(trigger);
        }
    } catch (const std::exception&) {
        SemFalhaAdicional([&] { PReativaTriggers(desativados); });
        throw;
    }
    // Passed only when something was really switched off, with the changes already committed.
    if (!desativados.empty()) PassaPeloPonto(PontosAtualizacao::TriggersDesligados, MaiusculasAscii(pTabela));
    return desativados;
}

void TUtilsAtualizaBD::PReativaTriggers(const std::vector<std::string>& pTriggers) {
    // One trigger that cannot be switched back on (reported) does not keep
    // the others off.
    std::exception_ptr primeiraFalha;
    for (const std::string& trigger : pTriggers) {
        try {
            AlteraEstadoTrigger(trigger, true);
        } catch (...) {
            // Only the first failure is kept for the caller; later ones have been reported by
            // AlteraEstadoTrigger and go no further.
            if (!primeiraFalha) primeiraFalha = std::current_exception();
        }
    }
    if (primeiraFalha) std::rethrow_exception(primeiraFalha);
}

// Works with its own query and commits at once, so the new state holds for the statements that
// follow and survives their rollback.
void TUtilsAtualizaBD::AlteraEstadoTrigger(const std::string& pTrigger, bool pAtiva) {
    ComRelato(*this, "PAtivaTriggers TAB:" + pTrigger, [&] {
        ExigeIdentificador(pTrigger);
        TSQLQuery q(vConexao);
        q.SetSQL(" Alter Trigger " + pTrigger + (pAtiva ? " Active " : " Inactive "));
        IniciaTransacao();
        q.ExecSQL();
        ConfirmaTransacao();
    });
}

}  // namespace tv
