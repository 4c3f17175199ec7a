#pragma once
// Shared set-up of the DDL primitives' tests: a fresh database with the
// service's domains, an updater on it, and what its two callbacks received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "schema/AtualizacaoBDUtil.h"
#include "support/BancoTeste.h"

namespace tv::teste {

class PrimitivasTeste : public ::testing::Test {
protected:
    using Mensagens = std::vector<std::pair<std::string, int>>;
    using Erros = std::vector<std::pair<std::string, std::string>>;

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

    void Limpa() {
        vMensagens.clear();
        vErros.clear();
        vUtil.LimpaErro();
    }
    // The first column of the first row as text ("<sem linha>", "<null>").
    std::string Valor(const std::string& pSQL) {
        TSQLQuery q(&vBanco.Conexao());
        q.SetSQL(pSQL);
        q.Open();
        return q.Eof() ? "<sem linha>" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    }
    // Every row's first column, in the statement's order.
    std::vector<std::string> Coluna(const std::string& pSQL) {
        TSQLQuery q(&vBanco.Conexao());
        q.SetSQL(pSQL);
        std::vector<std::string> valores;
        for (q.Open(); !q.Eof(); q.Next()) valores.push_back(q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString());
        return valores;
    }
    // "NOT NULL" / "" and the default source of a column.
    std::string NotNull(const std::string& T, const std::string& F) {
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
        return Valor("SELECT TRIM(RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + T +
                     "' AND RDB$FIELD_NAME = '" + F + "'");
    }
    std::vector<std::string> Titulos() const {
        std::vector<std::string> titulos;
        for (const auto& erro : vErros) titulos.push_back(erro.first);
        return titulos;
    }

    BancoTeste vBanco;
    Mensagens vMensagens;
    Erros vErros;
    TUtilsAtualizaBD vUtil;
};

}  // namespace tv::teste
