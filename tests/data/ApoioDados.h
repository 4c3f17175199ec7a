#pragma once
// Helpers of the data-layer tests: the lines this test wrote to the shared
// log, and the program's connection factory pointed at a test database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/Conexao.h"
#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "support/BancoTeste.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

// Marks this test's log lines with a version text of its own and reads them
// back as "LEVEL  : [class] text" (the class field unpadded).
class LogDoTeste {
public:
    LogDoTeste() {
        LogArquivo().AguardaEscritas();
        static std::atomic<int> contador{0};
        VersaoSistema = "dados-teste-" + std::to_string(::getpid()) + "-" + std::to_string(++contador);
        vMarca = " " + VersaoSistema + " ";
    }
    ~LogDoTeste() {
        LogArquivo().AguardaEscritas();
        DefineGlobaisDoPrograma();
    }

    std::vector<std::string> Linhas() const {
        LogArquivo().AguardaEscritas();
        const std::string log = LeArquivo(LogArquivo().NomeLog());
        std::vector<std::string> linhas;
        for (size_t inicio = 0; inicio < log.size();) {
            size_t fim = log.find("\r\n", inicio);
            if (fim == std::string::npos) fim = log.size();
            const std::string linha = log.substr(inicio, fim - inicio);
            if (const size_t pos = linha.find(vMarca); pos != std::string::npos) {
                std::string entrada = linha.substr(pos + vMarca.size() + 9);
                const size_t abre = entrada.find('['), fecha = entrada.find(']');
                if (abre != std::string::npos && fecha != std::string::npos) {
                    const size_t ultimo = entrada.find_last_not_of(' ', fecha - 1);
                    entrada.erase(ultimo + 1, fecha - ultimo - 1);
                }
                linhas.push_back(entrada);
            }
            inicio = fim + 2;
        }
        return linhas;
    }
    // The whole log text of this test's entries, to search for a secret.
    std::string Texto() const {
        std::string texto;
        for (const auto& linha : Linhas()) texto += linha + "\n";
        return texto;
    }

private:
    std::string vMarca;
};

// Points the program's connection factory (used by DAOs made without a
// connection, the lazy plan of a run and the session's rebuild) at pCaminho
// for the scope, and closes its shared connection at the end so the test
// database can be dropped.
class FabricaApontada {
public:
    explicit FabricaApontada(const std::string& pCaminho) {
        const TParametrosConexao login = LoginTeste(pCaminho);
        TConexao::get().DefineParametrosConexaoTemp(pCaminho, login.User_Name, login.Password);
    }
    ~FabricaApontada() {
        if (TSQLConnection* compartilhada = TConexao::get().getConn()) compartilhada->Close();
    }
    FabricaApontada(const FabricaApontada&) = delete;
    FabricaApontada& operator=(const FabricaApontada&) = delete;
};

// The first column of the first row of a select.
inline std::string Valor(TSQLConnection& pConexao, const std::string& pSQL) {
    TSQLQuery q(&pConexao);
    q.SetSQL(pSQL);
    q.Open();
    return q.IsEmpty() ? std::string("<nenhuma linha>") : q.Fields(0).AsString();
}

}  // namespace tv::teste
