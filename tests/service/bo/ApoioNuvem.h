#pragma once
// The ground of the cloud rules' tests: a service database holding a
// company whose cloud account the fake cloud knows (with a storage plan of
// 100 MB), a plan of that company, a work folder, and a clock that records
// the pauses of the rules. Notices are off unless a test turns them on
// towards a real SMTP server (LigaAvisos).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/model/BackupExecucao.h"
#include "fakes/ServidorNuvemFalso.h"
#include "fakes/ServidorSmtpFalso.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/DadosServico.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"
#include "support/RelogioComPausas.h"

namespace tv::teste {

// The company of the fixture and its cloud account.
inline const std::string CnpjNuvem = "12345678000190";
inline const std::string UsuarioNuvem = "conta-padaria";
inline const std::string SenhaNuvem = "S3nha-da-Nuvem!";
inline const std::string SenhaArquivo = "Segredo-do-Arquivo-42";
inline const std::string SenhaUpload = "Upload-S3creto";

// What an upload whose connection the server reset fails with: what
// happened, blaming no one's inactivity.
inline const std::string TextoReinicio =
    "Não foi possível realizar upload: Conexão reiniciada pelo servidor ou por um equipamento da rede, verifique a "
    "estabilidade da conexão.";

class RegrasNuvem : public ::testing::Test {
protected:
    RegrasNuvem();

    // Sets a settings row and makes the session read the settings again.
    void Define(const std::string& pNome, const std::string& pValor);
    // A local company with its own cloud account (password stored scrambled),
    // known to the fake cloud with a storage plan of pPlanoMB (0: no plan).
    int32_t EmpresaNaNuvem(const std::string& pCnpj, const std::string& pUsuario, const std::string& pSenha,
                           double pPlanoMB = 100);
    // A backup registered at the cloud for the company and plan, of pKB
    // kilobytes (the space it takes too), made at pData ("YYYY-MM-DD HH:NN:SS").
    void BackupNaNuvem(const std::string& pCnpj, const std::string& pUniqueID, const std::string& pNome,
                       const std::string& pData, double pKB);
    // Names of the backups the cloud lists for the company, in its order.
    std::vector<std::string> NomesNaNuvem(const std::string& pCnpj = CnpjNuvem) const;
    // A run of the fixture's plan, stored, with its archive pNome.
    std::unique_ptr<TExecucaoBackup> Execucao(const std::string& pNome = "backup.qvx");
    // Writes pConteudo as pNome into the work folder; with pNaNuvem the cloud
    // holds the same file.
    void Arquivo(const std::string& pNome, const std::string& pConteudo, bool pNaNuvem);
    // Turns the notices on, towards a real SMTP server started here (plain
    // SMTP) and one recipient.
    std::unique_ptr<ServidorSmtpFalso> LigaAvisos();
    // The decoded bodies of the notices pServidor received.
    static std::vector<std::string> CorposRecebidos(const ServidorSmtpFalso& pServidor);
    // How many requests reached the route.
    size_t Pedidos(const std::string& pCaminho) const { return nuvem.Requisicoes(pCaminho).size(); }

    RegistroTeste registro;
    GuardaRelogioComPausas relogio;
    BancoServico banco;
    FabricaApontada fabrica{banco.Caminho()};
    DadosServico dados{banco.Conexao()};
    PastaTemporaria trabalho;
    ServidorNuvemFalso nuvem;
    int32_t empresa = 0, plano = 0;
};

}  // namespace tv::teste
