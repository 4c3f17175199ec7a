// An older service database reaches the same schema as a fresh one with
// every old row kept; the execution tables of earlier versions move into
// their current ones; the dictionary file written during the structure step
// follows no link and does not stay behind.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "AtualizadorBDFixture.h"
#include "BancoAntigo.h"
#include "schema/RecursoMetadataXML.h"
#include "support/BancoServico.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

using ::testing::ElementsAre;


using AtualizadorBDMigracaoTest = AtualizadorBDTeste;

// Order matters here: the row dump comes before the INSERT that adds a run, and the second-start
// check comes last, because it compares the database with itself as all earlier steps left it. A
// new expectation that writes to the database must respect that.
TEST_F(AtualizadorBDMigracaoTest, AnOldDatabaseReachesTheSameSchemaWithoutLosingRows) {
    MontaEsquemaAntigo(vBanco);
    // Answers true while an update is due. The same call after the update must answer false.
    ASSERT_TRUE(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()));

    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Versao(), "v.29.07ze0");

    // Generator values and rows are left out because the migrated database keeps its old ones and
    // cannot match a fresh database there. They are checked one by one further down.
    TOpcoesDump soEsquema;
    soEsquema.ValoresGeradores = false;
    soEsquema.Linhas = false;
    BancoServico novo;
    EXPECT_EQ(SemCaixaDoAs(DumpEsquema(vBanco.Conexao(), soEsquema)), DumpEsquema(novo.Conexao(), soEsquema));

    // Every old run, with its ID; the one whose ID a later run held under a
    // new ID above the old generator. Copied rows take the domain default of
    // the column added since; rows that were already there keep NULL.
    EXPECT_EQ(DumpLinhas(vBanco.Conexao(), "BACKUPS_EXECUCAO"),
              DumpLinhas(novo.Conexao(), "BACKUPS_EXECUCAO") +
                  "  ID='1' ID_BACKUP='1' ID_DESTINO='1' STATUS='7' DATA_INICIO='2024-01-05 10:00:00' "
                  "NOMEARQUIVO='a1.zip' ID_AGENDAMENTO=<null> DATA_CONCLUSAO=<null> OBSERVACAO='primeira' "
                  "TAMANHO_ARQUIVO='1024' LINK_DIRETO=<null> SENHA_CRIPTOGRAFIA=<null> BACKUP_MANUAL=<null> "
                  "STATUS_TRANSF=<null> ID_BACKUP_CLOUD=<null> UPLOAD_PARCIAL_PART=<null> UPLOAD_PARCIAL_TOTAL=<null> "
                  "MD5='abc' TENTATIVA='0' HORATENTATIVA='' RETORNADO_FILA_BACKUP='0'\n"
                  "  ID='2' ID_BACKUP='1' ID_DESTINO='1' STATUS='1' DATA_INICIO='2024-02-01 09:00:00' "
                  "NOMEARQUIVO='novo.zip' ID_AGENDAMENTO=<null> DATA_CONCLUSAO=<null> OBSERVACAO=<null> "
                  "TAMANHO_ARQUIVO=<null> LINK_DIRETO=<null> SENHA_CRIPTOGRAFIA=<null> BACKUP_MANUAL=<null> "
                  "STATUS_TRANSF=<null> ID_BACKUP_CLOUD=<null> UPLOAD_PARCIAL_PART=<null> UPLOAD_PARCIAL_TOTAL=<null> "
                  "MD5=<null> TENTATIVA=<null> HORATENTATIVA=<null> RETORNADO_FILA_BACKUP=<null>\n"
                  "  ID='3' ID_BACKUP='1' ID_DESTINO='1' STATUS='7' DATA_INICIO='2024-01-07 10:00:00' "
                  "NOMEARQUIVO='a3.zip' ID_AGENDAMENTO=<null> DATA_CONCLUSAO=<null> OBSERVACAO=<null> "
                  "TAMANHO_ARQUIVO=<null> LINK_DIRETO=<null> SENHA_CRIPTOGRAFIA=<null> BACKUP_MANUAL=<null> "
                  "STATUS_TRANSF=<null> ID_BACKUP_CLOUD=<null> UPLOAD_PARCIAL_PART=<null> UPLOAD_PARCIAL_TOTAL=<null> "
                  "MD5=<null> TENTATIVA=<null> HORATENTATIVA=<null> RETORNADO_FILA_BACKUP=<null>\n"
                  "  ID='58' ID_BACKUP='1' ID_DESTINO='1' STATUS='6' DATA_INICIO='2024-01-06 10:00:00' "
                  "NOMEARQUIVO='a2.zip' ID_AGENDAMENTO=<null> DATA_CONCLUSAO=<null> OBSERVACAO='segunda' "
                  "TAMANHO_ARQUIVO=<null> LINK_DIRETO=<null> SENHA_CRIPTOGRAFIA=<null> BACKUP_MANUAL=<null> "
                  "STATUS_TRANSF=<null> ID_BACKUP_CLOUD=<null> UPLOAD_PARCIAL_PART=<null> UPLOAD_PARCIAL_TOTAL=<null> "
                  "MD5=<null> TENTATIVA='0' HORATENTATIVA='' RETORNADO_FILA_BACKUP='0'\n");
    // New runs continue after every old ID.
    vBanco.Executa("INSERT INTO BACKUPS_EXECUCAO (ID_BACKUP, ID_DESTINO, STATUS) VALUES (1, 1, 0)");
    // The INSERT above gives no ID, so the table's trigger takes one from the generator. The
    // highest kept ID is 58, so 59 shows that the generator was raised past the moved rows.
    EXPECT_EQ(Valor("SELECT MAX(ID) FROM BACKUPS_EXECUCAO"), "59");
    // In SQL, joining with NULL gives NULL, so without COALESCE a row with no OBSERVACAO would
    // lose its whole text. Restore 4 has none and reads "4:40:r4.zip:-".
    EXPECT_THAT(Coluna("SELECT ID || ':' || ID_RESTORE_CLOUD || ':' || NOME_ARQUIVO || ':' || COALESCE(OBSERVACAO, '-') "
                       "FROM RESTORES_EXECUCAO ORDER BY ID"),
                ElementsAre("3:30:r3.zip:ok", "4:40:r4.zip:-"));
    // A step of 0 reads the generator without advancing it. It must stand at 4, the highest
    // restore ID moved, so that the next restore gets 5.
    EXPECT_EQ(Valor("SELECT GEN_ID(GEN_RESTORES_EXECUCAO, 0) FROM RDB$DATABASE"), "4");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('BACKUP_EXECUCAO', "
                    "'RESTAURACOES')"),
              "0");
    // Dropping a table in Firebird does not drop the generator that fed it, so the two old
    // generators need a check of their own.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME IN ('GEN_BACKUP_EXECUCAO', "
                    "'GEN_RESTAURACOES')"),
              "0");

    // The other old rows, completed with today's columns and defaults.
    EXPECT_EQ(DumpLinhas(vBanco.Conexao(), "USUARIOS", SubstituicoesSenhas()),
              "  ID='1' NOME='ADMIN' SENHA=<SenhaAdminScript2702> ATIVO='1'\n"
              "  ID='2' NOME='OPERADOR' SENHA='222' ATIVO='1'\n");
    // The columns are joined without separators: ID 1, NOME "Empresa Um", CNPJ 12.345.678/0001-90
    // and CODIGOQVX 5.
    EXPECT_EQ(Valor("SELECT ID || NOME || CNPJ || CODIGOQVX FROM EMPRESA"), "1Empresa Um12.345.678/0001-905");
    // One digit for each of the seven columns: ID 1, EMPRESAID 1, TENTATIVAS 1, TEMPOTENTATIVAS 5,
    // REALIZARESTORE 1, VERIFICADADOS 1, ALERTAEXCLUSAOANTIGOS 0. A column left NULL would turn
    // the whole value into NULL and fail the comparison.
    EXPECT_EQ(Valor("SELECT ID || EMPRESAID || TENTATIVAS || TEMPOTENTATIVAS || REALIZARESTORE || VERIFICADADOS || "
                    "ALERTAEXCLUSAOANTIGOS FROM BACKUPS"),
              "1115110");
    EXPECT_EQ(Valor("SELECT IP || HOSTNAME || WSQVXVERSAOCLIENTE FROM PARALOGIN"),
              "10.0.0.1srvhttp://127.0.0.1:2020/HistVersClie/services/IwsHistVersCliePort?wsdl");
    // Four names are asked for and three rows expected: VERSAO_TIDEVAULT_CONFLUXO must have no row
    // after the update.
    EXPECT_THAT(Coluna("SELECT NOMECONFIG || '=' || VALOR FROM CONFIGURACOES WHERE NOMECONFIG IN ('URLQVXCLOUD', "
                       "'ENVIAEMAILSUCESSO', 'PORTAFTP', 'VERSAO_TIDEVAULT_CONFLUXO') ORDER BY 1"),
                ElementsAre("ENVIAEMAILSUCESSO=1", "PORTAFTP=2121", "URLQVXCLOUD=http://antigo:2020/qvxcloud"));

    // And a second start finds nothing to do.
    const std::string depois = DumpEsquema(vBanco.Conexao());
    EXPECT_FALSE(TAtualizadorBDService::VerificaVersaoBD(&vBanco.Conexao()));
    EXPECT_EQ(Atualiza(), "");
    // Unlike the comparison with the fresh database, this dump is taken without soEsquema's
    // exclusions, so a second run that touched a row or advanced a generator would show up too.
    EXPECT_EQ(DumpEsquema(vBanco.Conexao()), depois);
}

// The old restores table also existed as RESTORIES_EXECUCAO. The move must treat it like
// RESTAURACOES: keep the row and its ID, raise the generator and drop the table.
TEST_F(AtualizadorBDMigracaoTest, TheRestoresMoveAcceptsTheOldMisspelledName) {
    vBanco.Executa("CREATE TABLE RESTORIES_EXECUCAO (ID INTEGER NOT NULL, ID_BACKUP INTEGER, ID_RESTORE_CLOUD INTEGER, "
                   "STATUS INTEGER, STATUS_TRANSF INTEGER, DATA_INICIO TIMESTAMP, DATA_FIM TIMESTAMP, NOME_ARQUIVO "
                   "VARCHAR(100), NOME_BANCO VARCHAR(100), OBSERVACAO BLOB SUB_TYPE 1)");
    // The ID is given explicitly, as this table has no trigger to fill it. A value other than 1
    // tells a kept ID from a newly numbered one.
    vBanco.Executa("INSERT INTO RESTORIES_EXECUCAO (ID, ID_RESTORE_CLOUD, NOME_ARQUIVO) VALUES (8, 80, 'r8.zip')");
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Valor("SELECT ID || ':' || NOME_ARQUIVO FROM RESTORES_EXECUCAO"), "8:r8.zip");
    EXPECT_EQ(Valor("SELECT GEN_ID(GEN_RESTORES_EXECUCAO, 0) FROM RDB$DATABASE"), "8");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RESTORIES_EXECUCAO'"), "0");
}

// Two runs on the same database: the first fails in the move and must leave everything ready for a
// retry, the second succeeds once the old table has the missing columns.
TEST_F(AtualizadorBDMigracaoTest, AFailingMoveNeitherLosesNorDuplicatesRows) {
    vBanco.Executa("CREATE TABLE BACKUP_EXECUCAO (ID INTEGER NOT NULL, ID_BACKUP INTEGER, ID_DESTINO INTEGER, "
                   "STATUS INTEGER, NOMEARQUIVO VARCHAR(100))");
    vBanco.Executa("INSERT INTO BACKUP_EXECUCAO VALUES (1, 1, 1, 7, 'a1.zip')");
    // The old table lacks columns the move copies: it fails, and keeps its rows.
    std::string erros = Atualiza();
    // One failure is reported at three levels: the table's move, the script step around it and
    // script 2808 as a whole. Only the beginning of each message is compared, because the
    // exception's own text follows.
    EXPECT_NE(erros.find("\"Falha ao atualizar a tabela BACKUP_EXECUCAO -> BACKUPS_EXECUCAO - Exceção: "),
              std::string::npos)
        << erros;
    EXPECT_NE(erros.find("\"Script atualiza tabela BACKUPS_EXECUCAO - Exceção: "), std::string::npos);
    EXPECT_NE(erros.find("\"Script 2808 - Exceção: "), std::string::npos);
    // No version is recorded after a failed script, so the next start still sees an update to do.
    EXPECT_EQ(Versao(), "<sem linha>");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM BACKUP_EXECUCAO"), "1");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM BACKUPS_EXECUCAO"), "0");
    // In Firebird's system table 0 means the trigger is active. If the failed move left it off,
    // later inserts without an ID would no longer get one from the generator.
    EXPECT_EQ(Valor("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'BACKUPS_EXECUCAO_BI0'"),
              "0");

    // Together with the five columns created above, these thirteen give the old table what the
    // copy reads. TENTATIVA, HORATENTATIVA and RETORNADO_FILA_BACKUP are not needed: the retry
    // succeeds without them.
    const char* colunas[] = {"ID_AGENDAMENTO INTEGER", "DATA_INICIO TIMESTAMP", "DATA_CONCLUSAO TIMESTAMP",
                             "OBSERVACAO BLOB SUB_TYPE 1", "TAMANHO_ARQUIVO DOUBLE PRECISION",
                             "LINK_DIRETO VARCHAR(500)", "SENHA_CRIPTOGRAFIA VARCHAR(500)", "BACKUP_MANUAL INTEGER",
                             "STATUS_TRANSF INTEGER", "ID_BACKUP_CLOUD INTEGER", "UPLOAD_PARCIAL_PART INTEGER",
                             "UPLOAD_PARCIAL_TOTAL INTEGER", "MD5 VARCHAR(32)"};
    for (const char* coluna : colunas) vBanco.Executa(std::string("ALTER TABLE BACKUP_EXECUCAO ADD ") + coluna);
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Versao(), "v.29.07ze0");
    // LIST joins all rows into one text, so a row copied twice would read "1:a1.zip,1:a1.zip" and
    // fail.
    EXPECT_EQ(Valor("SELECT LIST(ID || ':' || NOMEARQUIVO) FROM BACKUPS_EXECUCAO"), "1:a1.zip");
}

TEST_F(AtualizadorBDMigracaoTest, TheMoveWaitsForTheCurrentTableWhenTheStructureFails) {
    // A complete update comes first because EnvelheceAte2702 works backwards from a current
    // database to a v.27.02 one.
    ASSERT_EQ(Atualiza(), "");
    EnvelheceAte2702(vBanco);
    // A company an older version saved without CNPJ: the column cannot take
    // its NOT NULL, and the structure step stops before the current
    // execution tables exist.
    vBanco.Executa("ALTER TABLE EMPRESA ALTER COLUMN CNPJ DROP NOT NULL");
    vBanco.Executa("INSERT INTO EMPRESA (NOME) VALUES ('Sem CNPJ')");

    const std::string erros = Atualiza();
    EXPECT_NE(erros.find("\"Validação Estrutura - Falha na validação: "), std::string::npos) << erros;
    // The first move fails, and script 2808 ends there.
    EXPECT_NE(erros.find("\"Script atualiza tabela BACKUPS_EXECUCAO - Exceção: Tabela BACKUPS_EXECUCAO inexistente"),
              std::string::npos)
        << erros;
    // The old version stays recorded, which keeps the update due for the next start.
    EXPECT_EQ(Versao(), "v.27.02");
    // A recorded script is not run again, so a move noted here despite its failure would strand
    // the old rows. The space after ATUALIZA keeps names such as "ATUALIZANDO SCRIPT INICIAL" out
    // of the match.
    EXPECT_THAT(Coluna("SELECT SCRIPT FROM SCRIPTS WHERE SCRIPT STARTING WITH 'ATUALIZA '"), ::testing::IsEmpty());
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM BACKUP_EXECUCAO"), "3");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RESTAURACOES"), "2");

    // Filling the missing CNPJ lets the column take its NOT NULL, so the same update can now get
    // past the structure step and reach the moves.
    vBanco.Executa("UPDATE EMPRESA SET CNPJ = '98.765.432/0001-10' WHERE CNPJ IS NULL");
    EXPECT_EQ(Atualiza(), "");
    EXPECT_EQ(Versao(), "v.29.07ze0");
    EXPECT_THAT(Coluna("SELECT ID || ':' || NOMEARQUIVO FROM BACKUPS_EXECUCAO ORDER BY ID"),
                ElementsAre("1:a1.zip", "2:a2.zip", "3:a3.zip"));
    EXPECT_THAT(Coluna("SELECT ID || ':' || NOME_ARQUIVO FROM RESTORES_EXECUCAO ORDER BY ID"),
                ElementsAre("1:r1.zip", "2:r2.zip"));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('BACKUP_EXECUCAO', "
                    "'RESTAURACOES')"),
              "0");
    // One record for each move, runs and restores. Both are written only now that the rows have
    // arrived.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM SCRIPTS WHERE SCRIPT STARTING WITH 'ATUALIZA TABELA '"), "2");
}

TEST_F(AtualizadorBDMigracaoTest, AMoveThatFailsAfterTheCopyTurnsTheTablesTriggersBackOn) {
    // The current table carries a trigger of the operator's; the old table's
    // rows copy well, but the ID trigger cannot be made afterwards (another
    // table's trigger holds its name). Script INICIAL, which would fail on
    // that name first and hold back the move, ran long ago.
    vBanco.Executa("CREATE TABLE SCRIPTS (SCRIPT VARCHAR(60) NOT NULL, CONSTRAINT PK_SCRIPTS PRIMARY KEY (SCRIPT))");
    // This row marks the script as already run, so the update skips it.
    vBanco.Executa("INSERT INTO SCRIPTS VALUES ('ATUALIZANDO SCRIPT INICIAL')");
    // Only the four required columns are created. The structure step adds the others, such as
    // NOMEARQUIVO, before the rows are copied.
    vBanco.Executa("CREATE TABLE BACKUPS_EXECUCAO (ID INTEGER NOT NULL, ID_BACKUP INTEGER NOT NULL, ID_DESTINO "
                   "INTEGER NOT NULL, STATUS INTEGER NOT NULL)");
    // The body is empty because only the trigger's on or off state is checked at the end.
    vBanco.Executa("CREATE TRIGGER BACKUPS_EXECUCAO_AUDITORIA FOR BACKUPS_EXECUCAO AFTER INSERT AS BEGIN END");
    vBanco.Executa("CREATE TABLE OUTRA (ID INTEGER)");
    // Trigger names are unique in the whole database, not per table, so this one blocks the
    // creation of the ID trigger on BACKUPS_EXECUCAO.
    vBanco.Executa("CREATE TRIGGER BACKUPS_EXECUCAO_BI0 FOR OUTRA BEFORE INSERT AS BEGIN END");
    vBanco.Executa(CriaTabelaBackupExecucao);
    vBanco.Executa("INSERT INTO BACKUP_EXECUCAO (ID, ID_BACKUP, ID_DESTINO, STATUS, NOMEARQUIVO) VALUES "
                   "(1, 1, 1, 7, 'a1.zip')");

    const std::string erros = Atualiza();
    EXPECT_NE(erros.find("\"Script atualiza tabela BACKUPS_EXECUCAO - Exceção: "), std::string::npos) << erros;
    EXPECT_EQ(Versao(), "<sem linha>");
    // The row is already in the current table, which places the failure after the copy and not
    // before it.
    EXPECT_EQ(Valor("SELECT LIST(ID || ':' || NOMEARQUIVO) FROM BACKUPS_EXECUCAO"), "1:a1.zip");
    // The move switches off the table's other triggers as well, so the operator's own must be
    // active again (0) even though the move ended in an error.
    EXPECT_EQ(Valor("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = "
                    "'BACKUPS_EXECUCAO_AUDITORIA'"),
              "0");
}

namespace {

// Runs the test in a folder of its own as the process's current folder.
class PastaCorrente {
public:
    // Failures are reported with ADD_FAILURE because GoogleTest's fatal assertions cannot be used
    // in a constructor or destructor. The test then goes on in whatever folder is current.
    PastaCorrente() {
        char anterior[PATH_MAX];
        // If getcwd fails, vAnterior stays empty and the chdir in the destructor fails and reports
        // it.
        if (::getcwd(anterior, sizeof anterior)) vAnterior = anterior;
        if (::chdir(vPasta.Caminho().c_str()) != 0) ADD_FAILURE() << "chdir";
    }
    // The destructor's body runs before the members are destroyed, so the process has left the
    // temporary folder by the time vPasta goes.
    ~PastaCorrente() {
        if (::chdir(vAnterior.c_str()) != 0) ADD_FAILURE() << "chdir de volta";
    }
    std::string operator/(const std::string& pNome) const { return vPasta / pNome; }

private:
    PastaTemporaria vPasta;
    std::string vAnterior;
};

}  // namespace

TEST_F(AtualizadorBDMigracaoTest, TheDictionaryIsWrittenInTheCurrentFolderOnlyDuringTheStructure) {
    PastaCorrente pasta;
    // A file left from before must be replaced during the run and be gone after it, not kept or
    // read.
    EscreveArquivo(pasta / "METADATA.XML", "<velho/>");
    std::string duranteAEstrutura;
    // Called directly instead of through Atualiza, because the progress callback is the only
    // chance to look at the file while the structure step is running.
    TAtualizadorBDService::ProcessaAtualizacao(
        &vBanco.Conexao(),
        [&](const std::string& pMensagem, int32_t) {
            // The copy is taken when the step reports the table SCRIPTS. If that message never
            // came, the string would stay empty and the comparison below would fail.
            if (pMensagem == "Validando Estrutura: SCRIPTS") duranteAEstrutura = LeArquivo(pasta / "METADATA.XML");
        },
        [](const std::string& f, const std::string& e) { ADD_FAILURE() << f << e; }, false);
    EXPECT_EQ(duranteAEstrutura, std::string(RecursoMetadataXML()));
    EXPECT_FALSE(std::filesystem::exists(pasta / "METADATA.XML"));
}

// Here METADATA.XML is a link to a file with other content. The update must neither write through
// it nor depend on what it holds.
TEST_F(AtualizadorBDMigracaoTest, TheDictionaryFollowsNoLinkAndReadsNoNamesFromTheFile) {
    PastaCorrente pasta;
    EscreveArquivo(pasta / "alvo.txt", "conteúdo do operador");
    std::filesystem::create_symlink(pasta / "alvo.txt", pasta / "METADATA.XML");
    EXPECT_EQ(Atualiza(), "");
    // Writing through the link would have replaced this text with the dictionary.
    EXPECT_EQ(LeArquivo(pasta / "alvo.txt"), "conteúdo do operador");
    // is_symlink looks at the link itself, whereas exists would follow it to alvo.txt.
    EXPECT_FALSE(std::filesystem::is_symlink(pasta / "METADATA.XML"));
    EXPECT_EQ(Versao(), "v.29.07ze0");
}

}  // namespace tv::teste
