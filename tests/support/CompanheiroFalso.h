#pragma once
// A stand-in for the companion desktop program (VandoroTidevault) attached
// to a database: a real process whose executable is named VandoroTidevault
// (a copy of the helper program anexo_firebird in a folder of its own), so
// the server lists its attachment with that program's path, as it lists the
// real one's. Made attached (the server lists it); Encerra ends the process
// and waits until the server no longer lists it; the destructor ends it too.
//
// Single-threaded use: make it on the test's own thread.
#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/ProcessoFilho.h"
#include "platform/SqlConexao.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

class CompanheiroFalso {
public:
    // Attached to the database of pBanco (its Database a path of the local
    // server) with pBanco's login.
    explicit CompanheiroFalso(const TParametrosConexao& pBanco);
    ~CompanheiroFalso();
    CompanheiroFalso(const CompanheiroFalso&) = delete;
    CompanheiroFalso& operator=(const CompanheiroFalso&) = delete;

    // The program's path as the server shows it.
    const std::string& Caminho() const { return vCaminho; }
    // How many attachments of the program the server lists now.
    int AnexosListados();
    // Ends the program; returns once the server no longer lists it.
    void Encerra();

private:
    PastaTemporaria vPasta;
    std::string vCaminho;
    std::unique_ptr<TSQLConnection> vMonitor;  // reads the server's list
    std::unique_ptr<TProcessoFilho> vProcesso;
};

}  // namespace tv::teste
