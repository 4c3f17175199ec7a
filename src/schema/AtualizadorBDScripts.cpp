// TAtualizadorBDService: the versioned data scripts. Every statement is
// guarded by a check of what it would write, so a script that failed half way
// runs again cleanly at the next update.
#include "schema/AtualizadorBD.h"

#include "schema/TextoSQL.h"

namespace tv {

namespace {

// Trigger bodies break their lines with a lone carriage return, statements with CR LF; to the SQL
// parser both are plain white space.
constexpr const char* CRScripts = "\r";
constexpr const char* QuebraLinha = "\r\n";

// The cloud address the scripts derive from a host of the deployment.
std::string UrlNuvem(const std::string& pHost) { return "http://" + pHost + ":2020/qvxcloud"; }

// Yields the body of an ID trigger: for GEN_LOGS it is begin New.ID = Gen_Id(GEN_LOGS,1); end;.
// The assignment has no condition, so an ID given in an INSERT is replaced while the trigger is
// active.
std::string CorpoTriggerID(const std::string& pGenerator) {
    return std::string("begin ") + CRScripts + "   New.ID = Gen_Id(" + pGenerator + ",1); " + CRScripts + "end; ";
}

// The tables of script INICIAL whose ID trigger and generator are named
// after them.
const char* const TabelasIDInicial[] = {"EMAILS_NOTIFICACAO", "USUARIOS",         "USUARIOS_PERMISSOES",
                                        "BACKUPS",            "DESTINOS",         "AGENDAMENTOS",
                                        "BACKUPS_EXECUCAO",   "RESTORES_EXECUCAO", "ATIVIDADES",
                                        "LOGS"};

}  // namespace

// Built once, on the first call: the ten tables of script INICIAL plus EMPRESA and FERIADOS. Those
// two are kept out of TabelasIDInicial because their generators start at 1 and the one of FERIADOS
// is GEN_FERIADO, not the name CriaGeneratorETrigger would derive. A new table with a _BI0 ID
// trigger must be added here too.
const std::vector<std::string>& TAtualizadorBDService::TabelasComTriggerID() {
    static const std::vector<std::string> tabelas = [] {
        std::vector<std::string> lista(std::begin(TabelasIDInicial), std::end(TabelasIDInicial));
        lista.insert(lista.end(), {"EMPRESA", "FERIADOS"});
        return lista;
    }();
    return tabelas;
}

// The generator comes first because the trigger body refers to it. Script INICIAL calls this for
// its tables, and CopiaLinhas again for the current table after a move.
void TAtualizadorBDService::CriaGeneratorETrigger(const std::string& pTabela) {
    fbAtualizaGenerator("GEN_" + pTabela, 0);
    fbAtualizaTrigger(pTabela, pTabela + "_BI0", TTipoTrigger::ttBeforeInsert, CorpoTriggerID("GEN_" + pTabela));
}

// Forces the value, unlike InsereConfiguracaoAusente: MATCHING(NOMECONFIG) overwrites the row of
// an existing key and inserts a missing one. A row whose VALOR is NULL never passes the check,
// since the concatenation is then NULL, and so gets written.
void TAtualizadorBDService::GravaConfiguracao(const std::string& pChave, const std::string& pValor,
                                              const std::string& pTitulo) {
    if (ExisteRegistro("CONFIGURACOES", "NOMECONFIG||VALOR", pChave + pValor)) return;
    ExecutaSQL(std::string("UPDATE OR INSERT INTO") + QuebraLinha + "CONFIGURACOES(" + QuebraLinha + "NOMECONFIG," +
                   QuebraLinha + "VALOR)" + QuebraLinha + "VALUES(" + LiteralSQL(pChave) + ", " + LiteralSQL(pValor) +
                   ")" + QuebraLinha + "MATCHING(NOMECONFIG)",
               pTitulo, true);
}

// Looks at the key alone, so a value already stored, even an empty one, is kept. Use it for
// defaults the user may change.
void TAtualizadorBDService::InsereConfiguracaoAusente(const std::string& pChave, const std::string& pValor) {
    if (!ExisteRegistro("CONFIGURACOES", "NOMECONFIG", pChave))
        fbAtualizaDados("I", "CONFIGURACOES", "NOMECONFIG,VALOR", LiteralSQL(pChave) + ", " + LiteralSQL(pValor));
}

// Used for both PARALOGIN (script INICIAL) and URLHISTORICOVERSAO (script 2310), so the two get
// the same address within one update.
std::string TAtualizadorBDService::UrlHistoricoVersoes() {
    return "http://" + Definicao(definicao::HostHistoricoVersoes) + ":2020/HistVersClie/services/IwsHistVersCliePort?wsdl";
}

// Compares name and password in one expression, then writes the setting's text as it stands. It
// changes an existing user and adds none: the ADMIN row comes from script INICIAL, which is why
// the script order matters.
void TAtualizadorBDService::AtualizaSenhaAdmin(const TDefinicaoTexto& pDefinicao) {
    const std::string senha = Definicao(pDefinicao);
    if (!ExisteRegistro("USUARIOS", "NOME||SENHA", "ADMIN" + senha))
        fbAtualizaDados("A", "USUARIOS", "SENHA=" + LiteralSQL(senha), "NOME=" + LiteralSQL("ADMIN"));
}

bool TAtualizadorBDService::ExecutaScriptInicial() {
    return ExecutaPasso("ATUALIZANDO SCRIPT INICIAL", "Script Inicial", true, false, [&] {
        // The triggers must exist before the inserts below, which name no ID column and rely on
        // them to fill it.
        for (const char* tabela : TabelasIDInicial) CriaGeneratorETrigger(tabela);

        // The password setting is read only when ADMIN is missing, so a database that already has
        // the user does not need SenhaAdminInicial here.
        if (!ExisteRegistro("USUARIOS", "NOME", "ADMIN"))
            fbAtualizaDados("I", "USUARIOS", "NOME,SENHA",
                            LiteralSQL("ADMIN") + ", " + LiteralSQL(Definicao(definicao::SenhaAdminInicial)));

        // The permissions go to user ID 1, the ID ADMIN receives when it is the first row numbered
        // by GEN_USUARIOS from 0. Each is checked on its own, as in "1ACESSO_LOG", so a run that
        // stopped half way adds just the ones still absent.
        for (const char* permissao : {"CADASTRAR_NOVO_PLANO", "EDITAR_PLANO", "EXCLUIR_PLANO", "REALIZAR_BACKUP_MANUAL",
                                      "REALIZAR_RESTORE", "ACESSO_CONFIGURACOES", "ACESSO_LOG", "CADASTRO_USUARIO",
                                      "GERENCIA_SERVICO"})
            if (!ExisteRegistro("USUARIOS_PERMISSOES", "ID_USUARIO||FUNCIONALIDADE", std::string("1") + permissao))
                fbAtualizaDados("I", "USUARIOS_PERMISSOES", "ID_USUARIO,FUNCIONALIDADE,PERMISSAO",
                                LiteralSQL("1") + ", " + LiteralSQL(permissao) + ", " + LiteralSQL("1"));

        // One host feeds ENDERECOFTP, URLQVXCLOUD and the path of the cloud destination below.
        const std::string servidor = Definicao(definicao::EnderecoServidorPadrao);
        // Defaults for absent keys only. The empty texts still create their rows, and URLQVXCLOUD
        // is provisional: script 2304 overwrites it with an address built from HostNuvemQVX.
        const std::pair<std::string, std::string> configuracoes[] = {
            {"ALERTABKPPARALISADOCICLO", "1"},
            {"ALERTAELIMINARBKPANTIGO", "1"},
            {"ALERTAESPACO", "1"},
            {"ALERTATEMPOUPQVX", "1"},
            {"ALERTAUPLOADQVX", "0"},
            {"BACKUPUSUARIOSDESCONECTADOS", "0"},
            {"CAMINHOGBAK", "/usr/bin/gbak"},
            {"EMAIL_CRIPTOGRAFIASSL", ""},
            {"EMAIL_EMAILREMENTE", ""},
            {"EMAIL_EMAILREMETENTE", ""},
            {"EMAIL_NOMEREMETENTE", ""},
            {"EMAIL_PORTA", "587"},
            {"EMAIL_SENHA", ""},
            {"EMAIL_SERVIDORSMTP", ""},
            {"EMAIL_USUARIO", ""},
            {"ENDERECOFTP", servidor},
            {"INICIARCOMWINDOWS", "1"},
            {"PERCENTUALESPACO", "10"},
            {"PORTAFTP", "21"},
            {"TEMPOUPQVX", "10"},
            {"URLQVXCLOUD", UrlNuvem(servidor)},
            {"UPLOADHTTP", "1"},
        };
        for (const auto& [chave, valor] : configuracoes) InsereConfiguracaoAusente(chave, valor);

        // Any destination of TIPO 3 counts as present, so one whose description or path was edited
        // does not get a second row beside it.
        if (!ExisteRegistro("DESTINOS", "TIPO", "3"))
            fbAtualizaDados("I", "DESTINOS", "DESCRICAO,TIPO,CAMINHO,PORTA",
                            LiteralSQL("QVX CLOUD SERVER") + ", " + LiteralSQL("3") + ", " + LiteralSQL(servidor) + ", " +
                                LiteralSQL("21"));

        // Created and raised to 1 in two commits: a start killed between them
        // finds the generator at 0, so it is raised whenever it is lower.
        fbAtualizaGenerator("GEN_EMPRESA", 1);
        // With the generator raised to 1, the first ID this trigger hands out is 2.
        fbAtualizaTrigger("EMPRESA", "EMPRESA_BI0", TTipoTrigger::ttBeforeInsert,
                          std::string("begin") + CRScripts + "   New.ID = Gen_Id(GEN_EMPRESA,1);" + CRScripts + "end");

        const std::string historico = UrlHistoricoVersoes();
        // No WHERE clause: the address goes into every row of PARALOGIN.
        ExecutaSQL(std::string("UPDATE PARALOGIN") + QuebraLinha + "SET PARALOGIN.WSQVXVERSAOCLIENTE" + " = " +
                       LiteralSQL(historico),
                   "Falha ao atualizar link de histórico de versão.", true);
        // Must follow the UPDATE: once that has set all rows, finding no row with the address
        // means the table was empty, and only then is one inserted.
        if (!ExisteRegistro("PARALOGIN", "WSQVXVERSAOCLIENTE", historico))
            fbAtualizaDados("I", "PARALOGIN", "WSQVXVERSAOCLIENTE", LiteralSQL(historico));
    });
}

bool TAtualizadorBDService::ExecutaScript2304() {
    return ExecutaPasso("ATUALIZANDO SCRIPT 2304", "Script 2304", true, false, [&] {
        AtualizaSenhaAdmin(definicao::SenhaAdminScript2304);
        // Replaces whatever address is stored, including the default from script INICIAL.
        GravaConfiguracao("URLQVXCLOUD", UrlNuvem(Definicao(definicao::HostNuvemQVX)),
                          "Falha ao atualizar URL de acesso ao Tide Vault.");
    });
}

// These values are forced, so an existing "0" in either e-mail option becomes "1". Since the
// script is recorded on success, a choice made afterwards is not reset.
bool TAtualizadorBDService::ExecutaScript2310() {
    return ExecutaPasso("ATUALIZANDO SCRIPT 2310", "Script 2310", true, false, [&] {
        GravaConfiguracao("URLHISTORICOVERSAO", UrlHistoricoVersoes(),
                          "Falha ao atualizar URL de acesso ao Histórico de Versão.");
        GravaConfiguracao("ENVIAEMAILNOTIFICACAO", "1", "Falha ao inserir ENVIAEMAILNOTIFICACAO.");
        GravaConfiguracao("ENVIAEMAILSUCESSO", "1", "Falha ao inserir ENVIAEMAILSUCESSO.");
    });
}

bool TAtualizadorBDService::ExecutaScript2312() {
    return ExecutaPasso("ATUALIZANDO SCRIPT 2312", "Script 2312", true, false, [&] {
        fbAtualizaGenerator("GEN_FERIADO", 1);  // as GEN_EMPRESA in script INICIAL
        // The trigger carries the table's name although its generator is the singular GEN_FERIADO,
        // which keeps it within the <table>_BI0 pattern that ReativaTriggersID relies on.
        fbAtualizaTrigger("FERIADOS", "FERIADOS_BI0", TTipoTrigger::ttBeforeInsert,
                          std::string("begin") + CRScripts + "   New.ID = Gen_Id(GEN_FERIADO,1);" + CRScripts + "end");
        // Data is text with dots, which Firebird reads day first: "10.04.2020" is 10 April. Ano
        // goes only into the error title, as in "Falha ao inserir Feriado de Natal 2019".
        struct TFeriadoInicial {
            const char* Nome;
            const char* Data;
            const char* Ano;
        };
        static const TFeriadoInicial Feriados[] = {
            {"Natal", "25.12.2019", "2019"},
            {"Reveillon", "01.01.2020", "2020"},
            {"Carnaval", "25.02.2020", "2020"},
            {"Paixao de Cristo", "10.04.2020", "2020"},
            {"Tiradentes", "21.04.2020", "2020"},
            {"Dia do Trabalho", "01.05.2020", "2020"},
            {"Corpus Christi", "11.06.2020", "2020"},
            {"Independencia do Brasil", "07.09.2020", "2020"},
            {"Nossa Sra. Aparecida", "12.10.2020", "2020"},
            {"Finados", "02.11.2020", "2020"},
            {"Proclamacao da Republica", "15.11.2020", "2020"},
            {"Natal", "25.12.2020", "2020"},
        };
        // The date alone decides: Natal goes in twice, for 2019 and 2020, while a date already
        // registered under another name is skipped.
        for (const TFeriadoInicial& feriado : Feriados)
            if (!ExisteRegistro("FERIADOS", "DATA", feriado.Data))
                ExecutaSQL(std::string("INSERT INTO FERIADOS(NOME, DATA) ") + QuebraLinha + "VALUES(" +
                               LiteralSQL(feriado.Nome) + ", " + LiteralSQL(feriado.Data) + ")",
                           std::string("Falha ao inserir Feriado de ") + feriado.Nome + " " + feriado.Ano, true);
        // Applies to every backup without a check; it writes constants, so repeating it gives the
        // same result.
        ExecutaSQL("UPDATE BACKUPS SET REALIZARESTORE = 1, VERIFICADADOS = 1",
                   "Erro ao ativar parametros obrigatorios nos Backups cadastrados.", true);
    });
}

// Running after 2304, this leaves its own setting as the ADMIN password when both scripts apply in
// one update.
bool TAtualizadorBDService::ExecutaScript2702() {
    return ExecutaPasso("ATUALIZANDO SCRIPT 2702", "Script 2702", true, false,
                        [&] { AtualizaSenhaAdmin(definicao::SenhaAdminScript2702); });
}

// The script as a whole is not recorded (pGrava false); its four update steps are, each under its
// own name. A failing step is raised again, which skips the rest of the body and makes the outer
// ExecutaPasso answer false. Whatever lies between the steps can run again and so depends on its
// own checks.
bool TAtualizadorBDService::ExecutaScript2808() {
    return ExecutaPasso("ATUALIZANDO SCRIPT 2808", "Script 2808", false, false, [&] {
        // The name tested here must be the very text passed to ExecutaPasso, under which the step
        // is recorded; if they differed, the step would stay pending for good.
        if (ScriptPendente("ATUALIZA TABELA BACKUPS_EXECUCAO"))
            ExecutaPasso("ATUALIZA TABELA BACKUPS_EXECUCAO", "Script atualiza tabela BACKUPS_EXECUCAO", true, true,
                         [&] { AtualizaTabelaBackupsExecucao(); });
        if (ScriptPendente("ATUALIZA TABELA RESTORES_EXECUCAO"))
            ExecutaPasso("ATUALIZA TABELA RESTORES_EXECUCAO", "Script atualiza tabela RESTORES_EXECUCAO", true, true,
                         [&] { AtualizaTabelaRestoresExecucao(); });
        InsereConfiguracaoAusente("ATUALIZA_FERIADO_NACIONAL", "0");
        InsereConfiguracaoAusente("ANO_FERIADO_NACIONAL", "");
        // The check looks at the key only, while the deletion also asks for a value: a row whose
        // VALOR is NULL stays.
        for (const char* chave : {"VERSAO_TIDEVAULT_CONFLUXO", "VERSAO_SERVICO_TIDEVAULT_CONFLUXO"})
            if (ExisteRegistro("CONFIGURACOES", "NOMECONFIG", chave))
                fbAtualizaDados("D", "CONFIGURACOES", "",
                                "CONFIGURACOES.NOMECONFIG = " + LiteralSQL(chave) +
                                    " AND CONFIGURACOES.VALOR IS NOT NULL");
        // Being recorded, the limit is applied once; a higher value entered later is not lowered
        // by this step.
        if (ScriptPendente("ATUALIZA TEMPO TENTATIVAS BACKUP"))
            ExecutaPasso("ATUALIZA TEMPO TENTATIVAS BACKUP",
                         "Falha ao atualizar o tempo de tentativas na tabela BACKUPS. ", true, true,
                         [&] { AtualizaTempoTentativas(); });
        InsereConfiguracaoAusente("PERMITE_BKP_FERIADO", "0");
        if (ScriptPendente("ATUALIZA NUMERO TENTATIVAS BACKUP"))
            ExecutaPasso("ATUALIZA NUMERO TENTATIVAS BACKUP",
                         "Falha ao atualizar o número de tentativas na tabela BACKUPS. ", true, true,
                         [&] { AtualizaNumeroTentativas(); });
    });
}

// Caps the column at 5: 8 becomes 5, while 3 and NULL stay as they are. No error title is passed,
// since ExecutaPasso reports a failure under the step's own.
void TAtualizadorBDService::AtualizaTempoTentativas() {
    ExecutaNaQueryAtualizacao(std::string("UPDATE BACKUPS") + QuebraLinha + "SET TEMPOTENTATIVAS = 5" + QuebraLinha +
                   "WHERE TEMPOTENTATIVAS > 5");
}

// Raises only an exact 0 to 1; other values and NULL are untouched.
void TAtualizadorBDService::AtualizaNumeroTentativas() {
    ExecutaNaQueryAtualizacao(std::string("UPDATE BACKUPS") + QuebraLinha + "SET TENTATIVAS = 1" + QuebraLinha +
                   "WHERE TENTATIVAS = 0");
}

}  // namespace tv
