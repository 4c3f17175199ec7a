/*
 * Gives tests a Firebird database that lives as long as an object does. A base class picks the
 * folder, prepares the login and drops the database in its destructor; derived classes create or
 * copy the file. The login comes from the environment, and a missing password raises before any
 * connection is tried.
 */
#include "support/BancoTeste.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/SqlConsulta.h"

namespace tv::teste {

// An empty result means /dev/shm is missing, not writable or short of space. The limit is
// inclusive: 131072 free blocks of 4096 bytes are exactly 512 MiB and still qualify.
std::string PastaDosBancosTeste() {
    // A small /dev/shm (a container's 64 MB) would fill up under a parallel
    // run: the databases then go to TMPDIR.
    constexpr unsigned long long EspacoMinimo = 512ull * 1024 * 1024;
    struct statvfs dados {};
    if (::access("/dev/shm", W_OK) != 0 || ::statvfs("/dev/shm", &dados) != 0) return "";
    return static_cast<unsigned long long>(dados.f_bavail) * dados.f_frsize >= EspacoMinimo ? "/dev/shm" : "";
}

TParametrosConexao LoginTeste(const std::string& pCaminho) {
    const char* usuario = std::getenv("TIDEVAULT_FB_USER");
    const char* senha = std::getenv("TIDEVAULT_FB_PASSWORD");
    if (!senha || !*senha)
        throw std::runtime_error(
            "TIDEVAULT_FB_PASSWORD não definido: rode '. scripts/firebird-login.sh' antes dos testes");
    TParametrosConexao parametros;
    parametros.Database = pCaminho;
    parametros.User_Name = usuario && *usuario ? usuario : "SYSDBA";
    parametros.Password = senha;
    return parametros;
}

std::string Valor(TSQLConnection& pConexao, const std::string& pSQL) {
    TSQLQuery q(&pConexao);
    q.SetSQL(pSQL);
    q.Open();
    return q.IsEmpty() ? std::string("<nenhuma linha>") : q.Fields(0).AsString();
}

// Asks the connection for its own attachment id, then deletes that id from Firebird's monitoring
// table through a second connection, which outlives the deletion. Any count other than one row
// raises, so a test never goes on with the attachment still up.
std::int64_t DerrubaAnexo(TSQLConnection& pConexao) {
    std::int64_t id = 0;
    {
        TSQLQuery consulta(&pConexao);
        consulta.SetSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        consulta.Open();
        id = consulta.Fields(0).AsLargeInt();
    }
    TSQLConnection outra(pConexao.Params());
    outra.Open();
    TSQLQuery remocao(&outra);
    remocao.SetSQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
    remocao.ParamByName("ID").AsLargeInt(id);
    remocao.ExecSQL();
    if (remocao.RowsAffected() != 1) throw std::runtime_error("anexo " + std::to_string(id) + " não derrubado");
    return id;
}

// Each member is built from the one before: folder, path, login. The database itself is not
// created here.
BancoDescartavel::BancoDescartavel(const std::string& pNomeArquivo)
    : vPasta(true, PastaDosBancosTeste()), vCaminho(vPasta / pNomeArquivo), vConexao(LoginTeste(vCaminho)) {}

BancoDescartavel::~BancoDescartavel() {
    std::error_code erro;
    if (!std::filesystem::exists(vCaminho, erro)) return;  // never made: nothing to drop
    try {
        // Also after a test dropped the attachment or restarted the server.
        if (!vConexao.VerificaLigacao()) vConexao.Open();
        vConexao.DropDatabase();
    } catch (const std::exception& e) {
        // Reported as a test failure because an exception leaving a destructor would end the
        // process.
        ADD_FAILURE() << "Banco de teste " << vCaminho << " não removido: " << e.what();
    }
}

std::unique_ptr<TSQLConnection> BancoDescartavel::NovaConexao() const {
    auto conexao = std::make_unique<TSQLConnection>(Parametros());
    conexao->Open();
    return conexao;
}

void BancoDescartavel::Executa(const std::string& pSQL) { vConexao.ExecuteDirect(pSQL); }

// If creation throws, the base destructor still runs, and returns early when no file was made.
BancoTeste::BancoTeste(int pTamanhoPagina) : BancoDescartavel("teste.fdb") { vConexao.CreateDatabase(pTamanhoPagina); }

}  // namespace tv::teste
