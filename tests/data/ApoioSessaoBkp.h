#pragma once
// What the session tests share: the session fixture on a service database
// and a statement run on a connection of its own.
// Each test file that includes it gets its own copy (anonymous namespace).
#include "data/SessaoBkp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <functional>
#include <thread>

#include "data/bo/UsuarioBO.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/DadosServico.h"

namespace tv {
namespace {

using teste::BancoServico;

// Waits (up to ten seconds) until another attachment of the database is
// running a statement whose text holds pTrecho, as a read held by a lock is.
bool OutraConexaoExecuta(TSQLConnection& pConexao, const std::string& pTrecho) {
    for (int i = 0; i < 1000; ++i) {
        if (teste::Valor(pConexao, "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
                                   "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING '" + pTrecho + "'") != "0")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Sessao : public ::testing::Test {
protected:
    Sessao() {
        banco.Executa("DELETE FROM CONFIGURACOES");
        banco.Executa("DELETE FROM PARALOGIN");
    }
    void Linha(const std::string& pNome, const std::string& pValor) {
        TSQLQuery q(&banco.Conexao());
        q.SetSQL("UPDATE OR INSERT INTO CONFIGURACOES (NOMECONFIG, VALOR) VALUES (:N, :V) MATCHING (NOMECONFIG)");
        q.ParamByName("N").AsString(pNome);
        q.ParamByName("V").AsString(pValor);
        q.ExecSQL();
    }

    BancoServico banco;
};

}  // namespace
}  // namespace tv
