#pragma once
// A fresh service database at the program's version, for tests of the code
// that reads and writes it. The first BancoServico of a test binary builds a
// model database through the local server with the schema updater (the
// program's version set, the installation's registry defaults in a registry
// store of its own); every BancoServico is a copy of that model, made in a
// few milliseconds, dropped with its folder at the end of the scope. A
// database that cannot be dropped (a connection left open on it) fails the
// test. Building the model raises std::runtime_error with the updater's
// error text when the update fails.
//
//   BancoServico banco;
//   TSQLQuery q(&banco.Conexao());
//   q.SetSQL("SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'PORTAFTP'");
//
// Single-threaded use: create it on the test's own thread.
#include <memory>
#include <string>

#include "platform/SqlConexao.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

class BancoServico {
public:
    BancoServico();
    ~BancoServico();
    BancoServico(const BancoServico&) = delete;
    BancoServico& operator=(const BancoServico&) = delete;

    // The database file, without host.
    const std::string& Caminho() const { return vCaminho; }
    TParametrosConexao Parametros() const;
    // The helper's own connection, open.
    TSQLConnection& Conexao() { return vConexao; }
    // Another open connection, owned by the caller (close it before the
    // helper ends).
    std::unique_ptr<TSQLConnection> NovaConexao() const;
    void Executa(const std::string& pSQL);

    // The model's file (built on first use).
    static const std::string& CaminhoModelo();

private:
    PastaTemporaria vPasta;
    std::string vCaminho;
    TSQLConnection vConexao;
};

}  // namespace tv::teste
