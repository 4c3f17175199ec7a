/*
 * Prepares a real Firebird database to back up, and the means to check what a backup did with it.
 * The constructor fills the database, stores a plan that logs in to it and sets the work folder,
 * the gbak path and the archive key. NovaExecucao then gives a test a run of that plan to hand to
 * the steps. Afterwards the results can be read from three places: row counts of a database file,
 * the activity rows of the plan, and the calls recorded by the fake tools.
 */
#include "service/bo/ApoioProcessos.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "data/bo/AtividadeBO.h"
#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"
#include "platform/Relogio.h"
#include "platform/SqlConsulta.h"
#include "service/bo/ArquivosTrabalho.h"
#include "support/ProgramasDeTeste.h"

namespace tv::teste {

namespace {

void CriaErp(BancoTeste& pBanco) {
    pBanco.Executa("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), CIDADE VARCHAR(40))");
    pBanco.Executa(
        "CREATE TABLE MOVIMENTOS (ID INTEGER NOT NULL PRIMARY KEY, ID_CLIENTE INTEGER, DATA DATE, "
        "VALOR NUMERIC(15,2), HISTORICO VARCHAR(120))");
    // The loops run inside the server, one statement per table, which spares a round trip for each
    // row.
    pBanco.Executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(LinhasClientes) +
                   ") DO BEGIN INSERT INTO CLIENTES VALUES (:I, 'CLIENTE ' || :I, 'CIDADE ' || MOD(:I, 37)); "
                   "I = I + 1; END END");
    // Values derive from the row number, so the content is the same on each run: row 700 gets
    // client 1, date 2026-01-01 plus 100 days and value 875.
    pBanco.Executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(LinhasMovimentos) +
                   ") DO BEGIN INSERT INTO MOVIMENTOS VALUES (:I, MOD(:I, 700) + 1, DATE '2026-01-01' + MOD(:I, 300), "
                   ":I * 1.25, 'VENDA A PRAZO NUMERO ' || :I); I = I + 1; END END");
    // Closed so that this connection is not still attached when the backup steps open the file.
    pBanco.Conexao().Close();
}

}  // namespace

// Opens a connection of its own, so it can count the rows of whichever database file it is given.
// RDB$DATABASE holds a single row, which makes both counts arrive together.
std::pair<int, int> ContaLinhasErp(const std::string& pCaminho) {
    TSQLConnection conexao;
    conexao.Params() = LoginTeste(pCaminho);
    conexao.Open();
    TSQLQuery q(&conexao);
    q.SetSQL("SELECT (SELECT COUNT(*) FROM CLIENTES), (SELECT COUNT(*) FROM MOVIMENTOS) FROM RDB$DATABASE");
    q.Open();
    const std::pair<int, int> linhas{q.Fields(0).AsInteger(), q.Fields(1).AsInteger()};
    q.Close();
    conexao.Close();
    return linhas;
}

PassosBackup::PassosBackup() : pastaServidor(true, PastaDosBancosTeste()), tmp(pastaTrabalho / "TMP/") {
    ::chmod(pastaTrabalho.Caminho().c_str(), 0755);
    CriaErp(erp);
    const TParametrosConexao login = LoginTeste(erp.Caminho());
    // The plan carries the login the tests use themselves, with the password scrambled as a stored
    // plan password.
    planoErp = dados.Plano(erp.Caminho(), [&](TPlanoBackup& p) {
        p.EmpresaID = empresa;
        p.Descricao = "ERP da Padaria";
        p.UsuarioBD = login.User_Name;
        p.SenhaBD = TCriptografia::get().encriptaString(login.Password, 30);
        p.SenhaCriptografia = SenhaArquivo;
    });
    Define("DIRETORIOTMP", tmp);
    UsaGbak("/usr/bin/gbak");
    TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, definicao::ChaveArquivoBackup.Nome,
                                            "000102030405060708090A0B0C0D0E0F");
}

void PassosBackup::UsaGbak(const std::string& pCaminho) { Define("CAMINHOGBAK", pCaminho); }

void PassosBackup::UsaGbakFalso() { UsaGbak(ProgramaDeTeste("gbak")); }

std::unique_ptr<TExecucaoBackup> PassosBackup::NovaExecucao(int32_t pPlano) {
    auto execucao = std::make_unique<TExecucaoBackup>();
    // A plan id of 0 stands for the fixture's own plan. It is set before Backup() is called below,
    // which needs it to find the plan.
    execucao->ID_Backup = pPlano ? pPlano : planoErp;
    execucao->Inicio = Now();
    execucao->Status = TStatusExecucao::seBackup;
    // The backup and the archive share one identifier built from the plan's UniqueID and the start
    // time. The same start time is stored in the row, so names and row stay consistent.
    const std::string id = IdentificadorTrabalho(4321, execucao->Backup()->UniqueID, execucao->Inicio);
    execucao->NomeBackup = std::string(PrefixoBackup) + id + ".FBK";
    execucao->NomeArquivo = id + ".zip";
    execucao->ID = dados.Execucao(execucao->ID_Backup, execucao->Status, TStatusTransferencia::stNull,
                                  [&](TExecucaoBackup& e) { e.Inicio = execucao->Inicio; });
    return execucao;
}

std::vector<AtividadeLida> PassosBackup::Atividades(int32_t pPlano) {
    std::vector<AtividadeLida> lidas;
    auto lista = TAtividadeBO(&banco.Conexao()).RetornaAtividades(pPlano ? pPlano : planoErp, 0);
    if (!lista) return lidas;
    // Sorted by id, so tests can compare the activities in the order they were stored, whatever
    // order the query returns.
    std::sort(lista->begin(), lista->end(), [](const auto& a, const auto& b) { return a->Id < b->Id; });
    for (const auto& atividade : *lista) lidas.push_back({atividade->Acao, atividade->Tipo, atividade->Observacao});
    return lidas;
}

std::vector<Chamada> Chamadas(const std::string& pRegistro) {
    // One entry is open from the start and each "--" line closes it by opening the next. Two
    // recorded runs therefore give three entries, the last of them empty.
    std::vector<Chamada> chamadas(1);
    std::ifstream arquivo(pRegistro);
    for (std::string linha; std::getline(arquivo, linha);) {
        if (linha == "--")
            chamadas.emplace_back();
        else if (linha.starts_with("arg:"))
            chamadas.back().Argumentos.push_back(linha.substr(4));
        else if (linha.starts_with("ISC_USER:"))
            chamadas.back().Usuario = linha.substr(9);
        else if (linha.starts_with("ISC_PASSWORD:"))
            chamadas.back().Senha = linha.substr(13);
    }
    // Drops the entry still open at the end, which also discards a run not closed by "--". A file
    // that is absent or empty leaves just the initial entry, so the result is empty.
    chamadas.pop_back();
    return chamadas;
}

}  // namespace tv::teste
