// A one-instance lock that cannot be taken ends the start with the code its
// fault calls for: 78 (the unit never restarts) only for what the operator
// must mend, 1 (restarted later, as for another instance) for what may
// pass by itself; a full file system where the lock belongs, made for real,
// is one of the latter.
#include <gtest/gtest.h>

#include "service/host/ApoioVerificacoesEntrada.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DescritorArquivo.h"
#include "service/host/TravaInstancia.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/SistemaArquivosCheio.h"

namespace tv {
namespace {

const std::string FinalizadaTrava = "\rA aplicação será finalizada.";

// The start's outcome with the lock's fault, and its Erro lines.
struct FimDaPartida {
    TDesfechoInicio Desfecho;
    std::vector<std::string> Erros;
};

FimDaPartida PartidaComTrava(AmbienteFalso& pAmbiente) {
    teste::CapturaLog log;
    FimDaPartida fim{VerificaEntrada(pAmbiente, "/opt/vault/"), {}};
    for (const auto& linha : log.Linhas("*"))
        if (linha.Nivel == "ERRO") fim.Erros.push_back(linha.Texto);
    return fim;
}

TEST(VerificacoesEntradaTravaTest, EachSystemErrorEndsTheStartWithTheCodeItsFaultCallsFor) {
    const std::string trava = "/opt/vault/log/ServicoVandoroTidevault.lock";
    const struct {
        int Erro;
        int Codigo;
    } casos[] = {
        // What stays as it is until the operator acts.
        {ELOOP, 78}, {EACCES, 78}, {EPERM, 78}, {ENOTDIR, 78}, {EISDIR, 78}, {ENAMETOOLONG, 78}, {EROFS, 78},
        // What may pass: a full disk or quota, an I/O error, no locks, no
        // descriptors or memory for now, a folder that went meanwhile.
        {ENOSPC, 1}, {EDQUOT, 1}, {EIO, 1}, {ENOLCK, 1}, {EMFILE, 1}, {ENFILE, 1}, {ENOMEM, 1}, {EAGAIN, 1},
        {EINTR, 1}, {ENOENT, 1}, {EOPNOTSUPP, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(DescricaoErro(caso.Erro));
        AmbienteFalso ambiente;
        ambiente.TravaLanca = ErroTravaInstancia(trava, caso.Erro);
        const FimDaPartida fim = PartidaComTrava(ambiente);
        EXPECT_FALSE(fim.Desfecho.Prossegue);
        EXPECT_EQ(fim.Desfecho.Codigo, caso.Codigo);
        const std::string motivo = caso.Erro == ELOOP ? "há um link simbólico no seu lugar." : DescricaoErro(caso.Erro);
        EXPECT_EQ(fim.Erros, std::vector<std::string>{"Não foi possível usar o arquivo de trava \"" + trava +
                                                      "\": " + motivo + FinalizadaTrava});
    }

    // Another instance, and a failure the lock's code did not foresee, may
    // pass as well.
    AmbienteFalso outra;
    outra.OutraInstancia = true;
    EXPECT_EQ(PartidaComTrava(outra).Desfecho.Codigo, 1);
    struct AmbienteQueLanca : AmbienteFalso {
        bool TomaInstancia() override { throw std::runtime_error("sem memória"); }
    } lanca;
    const FimDaPartida fim = PartidaComTrava(lanca);
    EXPECT_EQ(fim.Desfecho.Codigo, 1);
    EXPECT_EQ(fim.Erros, std::vector<std::string>{"sem memória" + FinalizadaTrava});
}

// No inode left in the folder of the lock (log/ on a full disk at the first
// start): the real open fails, and the start ends to be tried again.
TEST(VerificacoesEntradaTravaTest, AFullFileSystemWhereTheLockBelongsIsAFaultThatMayPass) {
    ASSERT_EQ(::geteuid(), 0u) << "the test mounts a file system of its own";
    teste::PastaTemporaria pasta;
    const std::string log = pasta / "log";
    std::filesystem::create_directories(log);
    const std::string trava = CaminhoTravaInstancia(pasta.Caminho());
    teste::SistemaArquivosCheio cheio(log);

    try {
        TomaTravaInstancia(trava);
        ADD_FAILURE() << "the lock was taken on a full file system";
    } catch (const ETravaInstancia& E) {
        EXPECT_FALSE(E.DoOperador());
        EXPECT_EQ(std::string(E.what()),
                  "Não foi possível usar o arquivo de trava \"" + trava + "\": " + DescricaoErro(ENOSPC));
    }

    struct AmbienteComTrava : AmbienteFalso {
        std::string Caminho;
        bool TomaInstancia() override { return TomaTravaInstancia(Caminho).Aberto(); }
    } ambiente;
    ambiente.Caminho = trava;
    const FimDaPartida fim = PartidaComTrava(ambiente);
    EXPECT_EQ(fim.Desfecho.Codigo, 1);
    EXPECT_EQ(fim.Erros, std::vector<std::string>{"Não foi possível usar o arquivo de trava \"" + trava + "\": " +
                                                  DescricaoErro(ENOSPC) + FinalizadaTrava});
}

}  // namespace
}  // namespace tv
