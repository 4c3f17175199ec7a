#pragma once
// Shared set-up of the update procedure's tests: the program's version, a
// registry store with the installation defaults, a fresh database, and the
// background run with its message lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "EsquemaBanco.h"
#include "foundation/GlobalVAR.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "schema/AtualizadorBD.h"
#include "support/BancoTeste.h"
#include "support/RegistroTeste.h"

namespace tv::teste {

class AtualizadorBDTeste : public ::testing::Test {
protected:
    AtualizadorBDTeste() { DefineGlobaisDoPrograma(); }

    // One background run on the fixture's database; answers the error text.
    std::string Atualiza() {
        TAtualizadorBDService::ProcessaAtualizacaoEmSegundoPlano(&vBanco.Conexao(), false);
        return TAtualizadorBDService::RetornaMsgErroEmSegundoPlano();
    }
    std::string Valor(const std::string& pSQL) {
        TSQLQuery q(&vBanco.Conexao());
        q.SetSQL(pSQL);
        q.Open();
        return q.Eof() ? "<sem linha>" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    }
    std::vector<std::string> Coluna(const std::string& pSQL) {
        TSQLQuery q(&vBanco.Conexao());
        q.SetSQL(pSQL);
        std::vector<std::string> valores;
        for (q.Open(); !q.Eof(); q.Next()) valores.push_back(q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString());
        return valores;
    }
    std::string Versao() { return Valor("SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'VERSAO_SISTEMA'"); }
    // The stored passwords appear in dumps as the setting they came from.
    static std::map<std::string, std::string> SubstituicoesSenhas() {
        std::map<std::string, std::string> mapa;
        for (const char* nome : {"SenhaAdminInicial", "SenhaAdminScript2304", "SenhaAdminScript2702"})
            mapa[DefinicaoAtualizador(nome)] = std::string("<") + nome + ">";
        return mapa;
    }

    RegistroTeste vRegistro;
    BancoTeste vBanco;
};

}  // namespace tv::teste
