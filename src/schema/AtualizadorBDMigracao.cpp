// TAtualizadorBDService: the moves of the execution tables of earlier
// versions (BACKUP_EXECUCAO, RESTAURACOES, RESTORIES_EXECUCAO) into their
// current tables.
//
// A move never empties the current table and never loses an old row. One
// transaction copies every old row that is not there yet, keeping its ID
// (with the table's triggers switched off, since the ID trigger would
// replace it), raises the current generator above every ID, gives an old row
// whose ID a different row already holds a new ID from it, and empties the
// old table. Only then is the old table dropped, and then its generator. A
// move that stopped before its commit left nothing behind; one that stopped
// after it finds no old row to copy again, and one that stopped after the
// drop of the table finds the generator and drops it.
//
// A move is recorded only when nothing of the old table is left: an old
// table whose current table does not exist yet (a structure step that
// failed) fails the move, and its rows wait for the next start.
#include <algorithm>

#include "platform/Excecao.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "schema/AtualizacaoBDInterno.h"
#include "schema/AtualizadorBD.h"
#include "schema/PontosAtualizacao.h"
#include "schema/TextoSQL.h"

namespace tv {

struct TAtualizadorBDService::TMigracaoTabela {
    std::string Origem;
    std::string Destino;
    std::string GeneratorOrigem;
    // The columns copied as they are (ID first).
    std::vector<std::string> Colunas;
    // Columns of the current table that the old one lacks, with their values.
    std::vector<std::pair<std::string, std::string>> Novas;
    // The columns that tell whether two rows are the same run.
    std::vector<std::string> Identidade;
    std::string TituloCopia;
    std::string TituloExclusaoTabela;
    std::string TituloExclusaoSequencia;
};

namespace {

std::string Junta(const std::vector<std::string>& pItens, const std::string& pPrefixo = "") {
    std::string texto;
    for (std::size_t i = 0; i < pItens.size(); ++i) texto += (i ? ", " : "") + pPrefixo + pItens[i];
    return texto;
}

const std::vector<std::string> ColunasBackups = {
    "ID",           "ID_BACKUP",          "ID_DESTINO",         "STATUS",         "ID_AGENDAMENTO",
    "DATA_INICIO",  "DATA_CONCLUSAO",     "OBSERVACAO",         "NOMEARQUIVO",    "TAMANHO_ARQUIVO",
    "LINK_DIRETO",  "SENHA_CRIPTOGRAFIA", "BACKUP_MANUAL",      "STATUS_TRANSF",  "ID_BACKUP_CLOUD",
    "UPLOAD_PARCIAL_PART", "UPLOAD_PARCIAL_TOTAL", "MD5"};

const std::vector<std::string> ColunasRestores = {"ID",           "ID_BACKUP",   "ID_RESTORE_CLOUD", "STATUS",
                                                  "STATUS_TRANSF", "DATA_INICIO", "DATA_FIM",         "NOME_ARQUIVO",
                                                  "NOME_BANCO",    "OBSERVACAO"};

}  // namespace

void TAtualizadorBDService::AtualizaTabelaBackupsExecucao() {
    MigraTabela({"BACKUP_EXECUCAO", "BACKUPS_EXECUCAO", "GEN_BACKUP_EXECUCAO", ColunasBackups,
                 {{"TENTATIVA", "0"}, {"HORATENTATIVA", "''"}},
                 {"ID_BACKUP", "ID_DESTINO", "STATUS", "DATA_INICIO", "DATA_CONCLUSAO", "NOMEARQUIVO", "MD5"},
                 "Falha ao atualizar a tabela BACKUP_EXECUCAO -> BACKUPS_EXECUCAO",
                 "Falha ao deletar a tabela antiga BACKUP_EXECUCAO",
                 "Falha ao deletar a sequência da tabela antiga BACKUP_EXECUCAO"});
}

void TAtualizadorBDService::AtualizaTabelaRestoresExecucao() {
    // Both old names are moved when both are there: the step is recorded
    // only once, so rows left in either would stay behind for good.
    for (const std::string origem : {"RESTAURACOES", "RESTORIES_EXECUCAO"})
        MigraTabela({origem, "RESTORES_EXECUCAO", "GEN_" + origem, ColunasRestores, {},
                     {"ID_BACKUP", "ID_RESTORE_CLOUD", "STATUS", "DATA_INICIO", "DATA_FIM", "NOME_ARQUIVO",
                      "NOME_BANCO"},
                     "Falha ao atualizar a tabela " + origem + " -> RESTORES_EXECUCAO",
                     "Falha ao deletar a tabela antiga " + origem,
                     "Falha ao deletar a sequência da tabela antiga " + origem});
}

void TAtualizadorBDService::MigraTabela(const TMigracaoTabela& pMigracao) {
    const std::string& origem = pMigracao.Origem;
    const std::string generator = "GEN_" + pMigracao.Destino;
    if (VerificaExistencia("", origem, TTipoVerificacao::tvTabela)) {
        if (!VerificaExistencia("", pMigracao.Destino, TTipoVerificacao::tvTabela))
            throw Exception("Tabela " + pMigracao.Destino + " inexistente: as linhas de " + origem +
                            " não foram movidas.");
        CopiaLinhas(pMigracao);
        ExecutaSQL("DROP TABLE " + origem, pMigracao.TituloExclusaoTabela, false);
        PassaPeloPonto(PontosAtualizacao::TabelaAntigaExcluida, origem);
    }
    if (VerificaExistencia(pMigracao.GeneratorOrigem, "", TTipoVerificacao::tvGenerator)) {
        // The current generator goes on after the old one (already so when
        // the rows were just copied).
        fbAtualizaGenerator(generator, 0);
        AjustaValorGenerator(generator, ContaLinhas("SELECT GEN_ID(" + pMigracao.GeneratorOrigem +
                                                    ", 0) AS VALOR FROM RDB$DATABASE"));
        ExecutaSQL("DROP SEQUENCE " + pMigracao.GeneratorOrigem, pMigracao.TituloExclusaoSequencia, false);
    }
}

void TAtualizadorBDService::CopiaLinhas(const TMigracaoTabela& pMigracao) {
    const std::string& origem = pMigracao.Origem;
    const std::string& destino = pMigracao.Destino;
    const std::string generator = "GEN_" + destino;

    std::string mesmaExecucao;
    for (const std::string& coluna : pMigracao.Identidade)
        mesmaExecucao += " AND N." + coluna + " IS NOT DISTINCT FROM O." + coluna;
    std::vector<std::string> novas, valoresNovas;
    for (const auto& [coluna, valor] : pMigracao.Novas) {
        novas.push_back(coluna);
        valoresNovas.push_back(valor);
    }
    const std::string extras = novas.empty() ? "" : ", " + Junta(novas);
    const std::string valoresExtras = novas.empty() ? "" : ", " + Junta(valoresNovas);
    const std::vector<std::string> semID(pMigracao.Colunas.begin() + 1, pMigracao.Colunas.end());

    // Rows whose ID is free keep it.
    const std::string copiaComID = "INSERT INTO " + destino + " (" + Junta(pMigracao.Colunas) + extras + ") SELECT " +
                                   Junta(pMigracao.Colunas, "O.") + valoresExtras + " FROM " + origem +
                                   " O WHERE NOT EXISTS (SELECT 1 FROM " + destino + " N WHERE N.ID = O.ID)";
    // Rows whose ID a different run holds come in under a new ID; a row
    // already there with its ID (an earlier copy) is not copied again.
    const std::string copiaNovoID = "INSERT INTO " + destino + " (ID, " + Junta(semID) + extras +
                                    ") SELECT GEN_ID(" + generator + ", 1), " + Junta(semID, "O.") + valoresExtras +
                                    " FROM " + origem + " O WHERE NOT EXISTS (SELECT 1 FROM " + destino +
                                    " N WHERE N.ID = O.ID" + mesmaExecucao + ") ORDER BY O.ID";

    fbAtualizaGenerator(generator, 0);
    const std::vector<std::string> desativados = PDesativaTriggers(destino);
    try {
        IniciaTransacao();
        TSQLQuery q(vConexao);
        auto executa = [&](const std::string& pSQL) {
            q.SetSQL(pSQL);
            q.ExecSQL();
        };
        executa(copiaComID);
        int64_t maior = ContaLinhas("SELECT COALESCE(MAX(ID), 0) FROM " + destino);
        if (VerificaExistencia(pMigracao.GeneratorOrigem, "", TTipoVerificacao::tvGenerator))
            maior = std::max(maior, ContaLinhas("SELECT GEN_ID(" + pMigracao.GeneratorOrigem +
                                                ", 0) AS VALOR FROM RDB$DATABASE"));
        if (ContaLinhas("SELECT GEN_ID(" + generator + ", 0) FROM RDB$DATABASE") < maior)
            executa("SET GENERATOR " + generator + " TO " + std::to_string(maior));
        executa(copiaNovoID);
        // Every old row is now in the current table: the old one is emptied
        // in the same transaction, so a later run has nothing left to copy.
        executa("DELETE FROM " + origem);
        ConfirmaTransacao();
        PassaPeloPonto(PontosAtualizacao::LinhasMovidas, origem);
    } catch (const std::exception& e) {
        RegistraErro(pMigracao.TituloCopia, std::string("Exceção: ") + e.what());
        SemFalhaAdicional([&] { PReativaTriggers(desativados); });
        throw;
    }
    // Back on before anything else can fail: a later run switches off (and
    // on) only the triggers it finds active.
    PReativaTriggers(desativados);
    CriaGeneratorETrigger(destino);
}

}  // namespace tv
