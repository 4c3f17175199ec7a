// The SQL layer against the local Firebird server, beside isql-fb doing the
// same work: inserts with bound values (a statement prepared once, a new
// query per row as the data layer does, each row in its own automatic
// transaction) and reads of a large table, whose peak memory must not grow
// with the number of rows.
//
// Needs the server's login in TIDEVAULT_FB_USER / TIDEVAULT_FB_PASSWORD
// (". scripts/firebird-login.sh"). TIDEVAULT_BENCH_MB: size of the large
// table (default 190: a million rows); the reads take a tenth of its rows
// and all of them, the inserts a fiftieth. The database lives in /dev/shm
// for the run and is dropped at the end. Memory is the process's peak
// resident set (VmHWM, reset before each measure through
// /proc/self/clear_refs); for isql-fb, the peak of the child process.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProgramaExterno.h"
#include "TamanhoBench.h"
#include "platform/ClientDataSet.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"

namespace {

using namespace tv;

std::string Ambiente(const char* pNome) {
    const char* valor = std::getenv(pNome);
    return valor ? valor : "";
}

// About 190 bytes a row: an integer, a timestamp, a NUMERIC and 170 characters.
const std::string Texto170(170, 'x');
const int LinhasGrandes = static_cast<int>(bench::MegabytesBench(190) * 1000 * 1000 / 190);
const int LinhasInseridas = LinhasGrandes / 50;

// One database for the whole run: INS for the inserts, GRANDE with
// LinhasGrandes rows for the reads.
class Banco {
public:
    static Banco& Get() {
        static Banco banco;
        return banco;
    }
    ~Banco() {
        try {
            vConexao->Close();
            vConexao->Open();
            vConexao->DropDatabase();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "banco %s não removido: %s\n", vCaminho.c_str(), e.what());
        }
        std::filesystem::remove_all(vPasta);
    }
    TParametrosConexao Parametros() const { return vConexao->Params(); }
    const std::string& Caminho() const { return vCaminho; }
    TSQLConnection& Conexao() { return *vConexao; }

private:
    Banco() {
        if (Ambiente("TIDEVAULT_FB_PASSWORD").empty())
            throw std::runtime_error("TIDEVAULT_FB_PASSWORD não definido: rode '. scripts/firebird-login.sh'");
        vPasta = "/dev/shm/tidevault-bench-" + std::to_string(::getpid());
        std::filesystem::create_directories(vPasta);
        ::chmod(vPasta.c_str(), 0777);
        vCaminho = vPasta + "/bench.fdb";
        TParametrosConexao parametros;
        parametros.Database = vCaminho;
        parametros.User_Name = Ambiente("TIDEVAULT_FB_USER");
        parametros.Password = Ambiente("TIDEVAULT_FB_PASSWORD");
        vConexao = std::make_unique<TSQLConnection>(parametros);
        vConexao->CreateDatabase();
        vConexao->ExecuteDirect(
            "CREATE TABLE INS (ID INTEGER, DATA TIMESTAMP, NUMERO NUMERIC(15,2), TEXTO VARCHAR(170))");
        vConexao->ExecuteDirect(
            "CREATE TABLE GRANDE (ID INTEGER, DATA TIMESTAMP, NUMERO NUMERIC(15,2), TEXTO VARCHAR(170))");
        vConexao->ExecuteDirect("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
                                std::to_string(LinhasGrandes) +
                                ") DO BEGIN INSERT INTO GRANDE VALUES (:I, TIMESTAMP '2024-01-01 10:00:00', "
                                ":I / 100.0, LPAD(:I, 170, 'x')); I = I + 1; END END");
    }

    std::string vPasta, vCaminho;
    std::unique_ptr<TSQLConnection> vConexao;
};

void EsvaziaIns() { Banco::Get().Conexao().ExecuteDirect("DELETE FROM INS"); }

// ---- Memory of this process --------------------------------------------------

long LeStatusKiB(const char* pCampo) {
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha))
        if (linha.rfind(pCampo, 0) == 0) return std::stol(linha.substr(std::string(pCampo).size()));
    return 0;
}

void ZeraPico() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs isql-fb on a script (its output discarded) and answers its peak
// resident set in KiB.
long RodaIsql(const std::string& pScript) {
    // The child's peak counts this process's memory at the spawn: the peak
    // is brought down to what this process holds now.
    ZeraPico();
    return bench::ExecutaPrograma({"/usr/bin/isql-fb", "-q", "-i", pScript, "localhost:" + Banco::Get().Caminho()},
                                  {"ISC_USER=" + Ambiente("TIDEVAULT_FB_USER"),
                                   "ISC_PASSWORD=" + Ambiente("TIDEVAULT_FB_PASSWORD")});
}

// ---- Inserts -------------------------------------------------------------------

void Vincula(TSQLQuery& pConsulta, int pId) {
    pConsulta.ParamByName("ID").AsInteger(pId);
    pConsulta.ParamByName("DATA").AsDateTime(45292.4166666667);
    pConsulta.ParamByName("NUMERO").AsCurrency(pId / 100.0);
    pConsulta.ParamByName("TEXTO").AsString(Texto170);
}

const char* SqlInsercao = "INSERT INTO INS (ID, DATA, NUMERO, TEXTO) VALUES (:ID, :DATA, :NUMERO, :TEXTO)";

template <class F>
void MedeInsercoes(benchmark::State& state, F&& pInsere) {
    for (auto _ : state) {
        EsvaziaIns();
        const auto inicio = std::chrono::steady_clock::now();
        pInsere();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    }
    state.counters["linhas/s"] =
        benchmark::Counter(static_cast<double>(LinhasInseridas) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_InsereIsql(benchmark::State& state) {
    const std::string script = "/tmp/tidevault-bench-" + std::to_string(::getpid()) + "-insere.sql";
    {
        std::ofstream saida(script);
        for (int i = 0; i < LinhasInseridas; ++i)
            saida << "INSERT INTO INS (ID, DATA, NUMERO, TEXTO) VALUES (" << i << ", '2024-01-01 10:00:00', " << i / 100
                  << "." << i % 100 << ", '" << Texto170 << "');\n";
        saida << "COMMIT;\n";
    }
    MedeInsercoes(state, [&] { RodaIsql(script); });
    std::filesystem::remove(script);
}
BENCHMARK(BM_InsereIsql)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_InsereComandoPreparadoUmaVez(benchmark::State& state) {
    TSQLConnection conexao(Banco::Get().Parametros());
    conexao.Open();
    MedeInsercoes(state, [&] {
        conexao.StartTransaction();
        TSQLQuery consulta(&conexao);
        consulta.SetSQL(SqlInsercao);
        for (int i = 0; i < LinhasInseridas; ++i) {
            Vincula(consulta, i);
            consulta.ExecSQL();
        }
        conexao.Commit();
    });
}
BENCHMARK(BM_InsereComandoPreparadoUmaVez)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// As the data layer inserts: a new query object for each row.
void BM_InsereConsultaNovaPorLinha(benchmark::State& state) {
    TSQLConnection conexao(Banco::Get().Parametros());
    conexao.Open();
    MedeInsercoes(state, [&] {
        conexao.StartTransaction();
        for (int i = 0; i < LinhasInseridas; ++i) {
            TSQLQuery consulta(&conexao);
            consulta.SetSQL(SqlInsercao);
            Vincula(consulta, i);
            consulta.ExecSQL();
        }
        conexao.Commit();
    });
}
BENCHMARK(BM_InsereConsultaNovaPorLinha)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Each row committed by itself, outside any explicit transaction.
void BM_InsereTransacaoAutomaticaPorLinha(benchmark::State& state) {
    TSQLConnection conexao(Banco::Get().Parametros());
    conexao.Open();
    MedeInsercoes(state, [&] {
        TSQLQuery consulta(&conexao);
        consulta.SetSQL(SqlInsercao);
        for (int i = 0; i < LinhasInseridas; ++i) {
            Vincula(consulta, i);
            consulta.ExecSQL();
        }
    });
}
BENCHMARK(BM_InsereTransacaoAutomaticaPorLinha)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- Reads of a large table ---------------------------------------------------------

std::string SqlLeitura(int64_t pLinhas) {
    return "SELECT ID, DATA, NUMERO, TEXTO FROM GRANDE ROWS " + std::to_string(pLinhas);
}

void RegistraMemoria(benchmark::State& state, long pAntesKiB, long pPicoKiB, int64_t pLinhas) {
    state.counters["pico_MiB"] = static_cast<double>(pPicoKiB) / 1024.0;
    state.counters["acrescimo_MiB"] = static_cast<double>(pPicoKiB - pAntesKiB) / 1024.0;
    state.counters["linhas/s"] =
        benchmark::Counter(static_cast<double>(pLinhas) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_LeConsulta(benchmark::State& state) {
    TSQLConnection conexao(Banco::Get().Parametros());
    conexao.Open();
    const long antes = LeStatusKiB("VmRSS:");
    ZeraPico();
    int64_t bytes = 0;
    for (auto _ : state) {
        TSQLQuery consulta(&conexao);
        consulta.SetSQL(SqlLeitura(state.range(0)));
        for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
            bytes += static_cast<int64_t>(consulta.Fields(3).AsString().size());
            benchmark::DoNotOptimize(consulta.Fields(0).AsInteger() + consulta.Fields(2).AsFloat() +
                                     consulta.Fields(1).AsDateTime());
        }
    }
    RegistraMemoria(state, antes, LeStatusKiB("VmHWM:"), state.range(0));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LeConsulta)->Arg(LinhasGrandes / 10)->Arg(LinhasGrandes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LeIsql(benchmark::State& state) {
    const std::string script = "/tmp/tidevault-bench-" + std::to_string(::getpid()) + "-le.sql";
    std::ofstream(script) << SqlLeitura(state.range(0)) << ";\n";
    long pico = 0;
    for (auto _ : state) pico = RodaIsql(script);
    state.counters["pico_MiB"] = static_cast<double>(pico) / 1024.0;
    state.counters["linhas/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(), benchmark::Counter::kIsRate);
    std::filesystem::remove(script);
}
BENCHMARK(BM_LeIsql)->Arg(LinhasGrandes / 10)->Arg(LinhasGrandes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole set kept in memory, as queries did before they streamed.
void BM_LeParaTabelaEmMemoria(benchmark::State& state) {
    TSQLConnection conexao(Banco::Get().Parametros());
    conexao.Open();
    const long antes = LeStatusKiB("VmRSS:");
    ZeraPico();
    for (auto _ : state) {
        TSQLQuery consulta(&conexao);
        consulta.SetSQL(SqlLeitura(state.range(0)));
        consulta.Open();
        TClientDataSet tabela;
        tabela.CarregaDe(consulta);
        benchmark::DoNotOptimize(tabela.RecordCount());
    }
    RegistraMemoria(state, antes, LeStatusKiB("VmHWM:"), state.range(0));
}
BENCHMARK(BM_LeParaTabelaEmMemoria)->Arg(LinhasGrandes / 10)->Arg(LinhasGrandes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
