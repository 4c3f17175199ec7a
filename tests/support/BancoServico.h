#pragma once
// A fresh service database at the program's version, for tests of the code
// that reads and writes it. A model database is built through the local
// server by the schema updater (the program's version set, the
// installation's registry defaults in a registry store of its own), once per
// build of the test binary: processes of the same binary share it (under a
// file lock, in /dev/shm/tidevault-modelos), and a rebuilt binary builds it
// anew. Every BancoServico is a copy of that model, made in a few
// milliseconds, dropped with its folder at the end of the scope. A
// database that cannot be dropped (a connection left open on it) fails the
// test. Building the model raises std::runtime_error with the updater's
// error text when the update fails.
//
//   BancoServico banco;
//   TSQLQuery q(&banco.Conexao());
//   q.SetSQL("SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'PORTAFTP'");
//
// Single-threaded use: create it on the test's own thread.
#include <string>

#include "support/BancoTeste.h"

namespace tv::teste {

class BancoServico : public BancoDescartavel {
public:
    BancoServico();

    // The model's file (built on first use).
    static const std::string& CaminhoModelo();
};

}  // namespace tv::teste
