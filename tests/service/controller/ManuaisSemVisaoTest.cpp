// A manual run under a service login that sees only its own attachments
// (neither SYSDBA, the database's owner nor a holder of RDB$ADMIN): the
// desktop program attached under another login is not listed, so its
// absence is never certain. Such a run is kept, with one Alerta line that
// says why, until its row has stood unchanged for a day; then it ends
// failed, once, also when two schedule ticks overlap. A login that sees
// every attachment ends it at once (ManuaisInterrompidosTest).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "foundation/Conexao.h"
#include "platform/SqlConsulta.h"
#include "service/controller/ApoioFilas.h"
#include "service/controller/ProgramaCompanheiro.h"
#include "support/CapturaLog.h"
#include "support/UsuarioFirebirdTeste.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;
using TS = TStatusExecucao;
using TT = TStatusTransferencia;

const std::string Interrompido = "O backup manual foi interrompido";

class ManuaisSemVisaoTest : public FilasDeBackup {
protected:
    ManuaisSemVisaoTest() {
        // The service's own connections (the controllers', the session's)
        // use that login from here on; the test's stay SYSDBA's.
        const TParametrosConexao login = usuario.Login();
        TConexao::get().DefineParametrosConexaoTemp(banco.Caminho(), login.User_Name, login.Password);
    }
    ~ManuaisSemVisaoTest() override { LiberaControladores(); }

    // A manual run in the backup stage, as the desktop program writes it.
    int32_t Manual() {
        return dados.Execucao(planoPortao, TS::seBackup, TT::stNull, [](TExecucaoBackup& e) {
            e.Backup_Manual = true;
            e.Observacao = "Realizando backup...";
        });
    }
    // The controller's lines of pNivel that hold pTrecho.
    static int Linhas(CapturaLog& pCaptura, const std::string& pNivel, const std::string& pTrecho) {
        int linhas = 0;
        for (const auto& l : pCaptura.Linhas("TBackupController"))
            linhas += l.Nivel == pNivel && l.Texto.find(pTrecho) != std::string::npos;
        return linhas;
    }
    // The cloud's failed-status records of the plan's runs.
    int FalhasNaNuvem() const {
        int falhas = 0;
        for (const auto& corpo : nuvem.Logs())
            falhas += corpo.at("log").value("observacao", "").starts_with(Interrompido);
        return falhas;
    }

    UsuarioFirebirdTeste usuario{banco.Conexao()};
};

// What the login's view says agrees with what the server shows it: SYSDBA
// sees another login's attachment, the plain login does not.
TEST_F(ManuaisSemVisaoTest, TheViewOfTheAttachmentsIsTheServersOwnRule) {
    CompanheiroFalso programa(banco.Parametros());  // attached as SYSDBA
    const auto outros = [](TSQLConnection& pConexao) {
        return Valor(pConexao, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER <> CURRENT_USER");
    };
    TSQLConnection administrador(banco.Parametros());
    administrador.Open();
    const TVisaoAnexos sysdba = VisaoDosAnexos(administrador);
    EXPECT_TRUE(sysdba.VeTodos);
    EXPECT_NE(outros(administrador), "0");
    EXPECT_TRUE(CompanheiroConectado(administrador));

    TSQLConnection comum(usuario.Login());
    comum.Open();
    const TVisaoAnexos visao = VisaoDosAnexos(comum);
    EXPECT_FALSE(visao.VeTodos);
    EXPECT_EQ(visao.Usuario, usuario.Nome());
    EXPECT_EQ(outros(comum), "0");
    EXPECT_FALSE(CompanheiroConectado(comum)) << "its program runs, yet the login cannot see it";
}

TEST_F(ManuaisSemVisaoTest, AManualRunIsKeptUntilItsRowStoodUnchangedForADayWithOneAlerta) {
    const auto smtp = LigaAvisos();
    CompanheiroFalso programa(banco.Parametros());  // running, under another login
    const int32_t manual = Manual();
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    CapturaLog captura;

    backup->VerificaFilaBackup();
    relogio->AvancaContinuo(23h);
    backup->VerificaFilaBackup();
    EXPECT_EQ(Execucao(manual)->Status, TS::seBackup) << "its program may well be running";
    EXPECT_EQ(Linhas(captura, "ALERTA", usuario.Nome()), 1) << captura.Texto();
    EXPECT_EQ(Linhas(captura, "ALERTA", "RDB$ADMIN"), 1);
    EXPECT_EQ(Linhas(captura, "ERRO", Interrompido), 0);

    // The program moves on to compression: the day counts from there.
    banco.Executa("UPDATE BACKUPS_EXECUCAO SET STATUS = 3, OBSERVACAO = 'Realizando compactação do backup...' "
                  "WHERE ID = " + std::to_string(manual));
    relogio->AvancaContinuo(2h);
    backup->VerificaFilaBackup();
    relogio->AvancaContinuo(23h);
    backup->VerificaFilaBackup();
    EXPECT_EQ(Execucao(manual)->Status, TS::seCompactacao);
    EXPECT_TRUE(smtp->Mensagens().empty());

    relogio->AvancaContinuo(1h);
    backup->VerificaFilaBackup();
    const auto linha = Execucao(manual);
    EXPECT_EQ(linha->Status, TS::seErro);
    EXPECT_EQ(linha->Status_Transf, TT::stErro);
    EXPECT_TRUE(linha->Observacao.starts_with(Interrompido + ": a execução ficou 24 horas sem mudança"))
        << linha->Observacao;
    EXPECT_NE(linha->Observacao.find(RetornaDescricaoStatusExecucao(TS::seCompactacao)), std::string::npos);
    EXPECT_EQ(Linhas(captura, "ERRO", Interrompido), 1);
    EXPECT_EQ(Linhas(captura, "ALERTA", usuario.Nome()), 1) << "one Alerta for the run's whole wait";
    EXPECT_EQ(CorposRecebidos(*smtp).size(), 1u) << "the failure notice";
    EXPECT_EQ(FalhasNaNuvem(), 1);

    backup->VerificaFilaBackup();
    EXPECT_EQ(CorposRecebidos(*smtp).size(), 1u);
}

// The program seen attached under the service's own login (which the login
// does see) is alive: the run's day counts from the last time it was seen.
TEST_F(ManuaisSemVisaoTest, TheDayCountsFromTheLastTimeItsProgramWasSeen) {
    const int32_t manual = Manual();
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    relogio->AvancaContinuo(20h);
    {
        CompanheiroFalso programa(usuario.Login());
        backup->VerificaFilaBackup();
    }
    relogio->AvancaContinuo(20h);
    backup->VerificaFilaBackup();
    EXPECT_EQ(Execucao(manual)->Status, TS::seBackup);
    relogio->AvancaContinuo(4h);
    backup->VerificaFilaBackup();
    EXPECT_EQ(Execucao(manual)->Status, TS::seErro);
}

// Two ticks at once on a run past the bound: the one that reserved it ends
// it, the other leaves it alone and goes on with its own work (it neither
// ends it again nor waits for the first).
TEST_F(ManuaisSemVisaoTest, TwoOverlappingTicksEndTheRunOnce) {
    const auto smtp = LigaAvisos();
    const int32_t manual = Manual();
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    CapturaLog captura;
    backup->VerificaFilaBackup();
    ASSERT_EQ(Execucao(manual)->Status, TS::seBackup) << "kept for the day";
    relogio->AvancaContinuo(25h);

    // The row held by another transaction: the first tick's end of the run
    // waits on it, with the run reserved.
    TSQLConnection trava(banco.Parametros());
    trava.Open();
    trava.StartTransaction();
    trava.ExecuteDirect("UPDATE BACKUPS_EXECUCAO SET OBSERVACAO = OBSERVACAO WHERE ID = " + std::to_string(manual));
    auto primeiro = std::async(std::launch::async, [&] { backup->VerificaFilaBackup(); });
    // Whatever happens below, the row is let go before the first tick is
    // waited for.
    struct Solta {
        TSQLConnection& Conexao;
        ~Solta() {
            if (Conexao.InTransaction()) Conexao.Rollback();
        }
    } solta{trava};
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (Linhas(captura, "ERRO", Interrompido) == 0 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(Linhas(captura, "ERRO", Interrompido), 1) << captura.Texto();

    auto segundo = std::async(std::launch::async, [&] { backup->VerificaFilaBackup(); });
    const bool segundoTerminou = segundo.wait_for(30s) == std::future_status::ready;
    EXPECT_TRUE(segundoTerminou) << "the second tick waited for the run the first one holds";
    trava.Rollback();
    primeiro.get();
    segundo.get();

    EXPECT_EQ(Execucao(manual)->Status, TS::seErro);
    EXPECT_EQ(Linhas(captura, "ERRO", Interrompido), 1) << captura.Texto();
    EXPECT_EQ(CorposRecebidos(*smtp).size(), 1u);
    EXPECT_EQ(FalhasNaNuvem(), 1);
}

}  // namespace
}  // namespace tv::teste
