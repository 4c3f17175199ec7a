/*
 * Gives each test an updater working on the base class's connection and keeps a record of what it
 * reports: messages with their number in one list, error titles with their texts in another. The
 * constructor creates three domains through the updater itself and then wipes the record, so a
 * test begins with empty lists. Tests call the updater and compare the lists, then read the result
 * back from Firebird's system tables through the small query helpers.
 */
#pragma once
// Shared set-up of the DDL primitives' tests: a fresh database with the
// service's domains, an updater on it, and what its two callbacks received.
#include <gmock/gmock.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TesteSobreBanco.h"
#include "schema/AtualizacaoBDUtil.h"

namespace tv::teste {

class PrimitivasTeste : public TesteSobreBanco {
protected:
    using Mensagens = std::vector<std::pair<std::string, int>>;
    using Erros = std::vector<std::pair<std::string, std::string>>;

    // The callbacks write to vMensagens and vErros and may run as soon as the body below uses the
    // updater. The final false turns off the integration mode, in which foreign keys are skipped.
    PrimitivasTeste()
        : vUtil(&vBanco.Conexao(), [this](const std::string& m, int32_t p) { vMensagens.emplace_back(m, p); },
                [this](const std::string& f, const std::string& e) { vErros.emplace_back(f, e); }, false) {
        for (const auto& [nome, tipo, extra] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"INTEIRO", "INTEGER", "DEFAULT 0"},
                 {"VARCHAR10", "VARCHAR(10)", ""},
                 {"VARCHAR100", "VARCHAR(100)", ""}})
            vUtil.fbAtualizaEstruturaDominio(nome, tipo, extra);
        Limpa();
    }

    // Also resets the updater's own error flag, which is separate from the recorded list.
    void Limpa() {
        vMensagens.clear();
        vErros.clear();
        vUtil.LimpaErro();
    }
    // "NOT NULL" / "" and the default source of a column.
    std::string NotNull(const std::string& T, const std::string& F) {
        // The flag is null for a column that accepts nulls, hence the COALESCE. A column that does
        // not exist also gives "". Names must be given in upper case, as stored.
        return Valor("SELECT COALESCE(RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + T +
                     "' AND RDB$FIELD_NAME = '" + F + "'") == "1"
                   ? "NOT NULL"
                   : "";
    }
    std::string Padrao(const std::string& T, const std::string& F) {
        return Valor("SELECT RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + T +
                     "' AND RDB$FIELD_NAME = '" + F + "'");
    }
    std::string Dominio(const std::string& T, const std::string& F) {
        // System tables pad names with blanks, so the value is trimmed before comparing.
        return Valor("SELECT TRIM(RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + T +
                     "' AND RDB$FIELD_NAME = '" + F + "'");
    }
    std::vector<std::string> Titulos() const {
        std::vector<std::string> titulos;
        for (const auto& erro : vErros) titulos.push_back(erro.first);
        return titulos;
    }

    Mensagens vMensagens;
    Erros vErros;
    // Must stay declared after the two lists: members are built in order and destroyed in reverse,
    // so the lists exist for as long as the updater can call back.
    TUtilsAtualizaBD vUtil;
};

}  // namespace tv::teste
