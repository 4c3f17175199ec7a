#pragma once
// TAtualizadorBDService: brings the service's own database to the program's
// version. It creates the domains, builds or alters every table of the
// built-in XML data dictionary, runs the versioned data scripts not yet
// applied (each recorded in SCRIPTS, each step checking before it acts), and
// finally records the program version (VersaoSistema) in the settings row
// VERSAO_SISTEMA of CONFIGURACOES.
//
// The version is recorded only by a run in which no step reported an error:
// a failed update is retried at the next start, where every applied step is
// found done and skipped. A script that fails holds back the scripts after it
// until a later start, so that they always apply in order.
//
// A start killed in the middle of an update leaves nothing the next start
// does not finish: the structure step switches the system's ID triggers back
// on whatever an earlier run left, and a move of an old execution table is
// recorded only once its rows are in the current table and the old table and
// generator are gone.
//
// Deployment values the scripts write are settings (foundation/Definicoes.h;
// installation defaults in packaging/registry-defaults.json):
// EnderecoServidorPadrao, HostNuvemQVX, HostHistoricoVersoes and the stored
// administrator passwords SenhaAdminInicial, SenhaAdminScript2304,
// SenhaAdminScript2702. One update reads the settings once, when a script
// first needs one; a missing value fails the script that needs it, with the
// message naming the setting.
//
// Errors: every failure becomes a report (error callback, or a text of the
// background error list); only a failure to check or record a script, or to
// record the version, raises out of a run.
//
// One process-wide instance (created on first use, safely also when threads
// ask at once). The class operations re-point it to their connection and
// callbacks; they are not safe for two updates at once. The connection is
// not owned.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Definicoes.h"
#include "schema/AtualizacaoBDUtil.h"

namespace tv {

class TAtualizadorBDService : public TUtilsAtualizaBD {
public:
    // True when CONFIGURACOES is missing, holds no VERSAO_SISTEMA row, or its
    // value is a lower version (TFuncoes::VersaoEmNumero) than VersaoSistema.
    static bool VerificaVersaoBD(TSQLConnection* pConexao);
    // Empties both message lists and runs the update, collecting the
    // progress and error messages in them.
    static void ProcessaAtualizacaoEmSegundoPlano(TSQLConnection* pConexao, bool pSysIntegracao);
    // Runs the update with the caller's callbacks; the lists are untouched.
    static void ProcessaAtualizacao(TSQLConnection* pConexao, TCallBack pCallBack, TCallBackErro pCallBackErro,
                                    bool pSysIntegracao);
    // True when the last background run reported any error.
    static bool VerificaErroEmSegundoPlano();
    // The lists joined by "/", each item that holds a blank, a control
    // character, a double quote or "/" in double quotes (inner double quotes
    // doubled); "" for an empty list.
    static std::string RetornaMsgErroEmSegundoPlano();
    static std::string RetornaMsgInfoEmSegundoPlano();

private:
    TAtualizadorBDService();
    static TAtualizadorBDService& RetornaInstancia();

    bool BancoDesatualizado();
    void ExecutaAtualizacao();
    void AtualizaDominios();
    void ExtraiMetadataXML();
    void ValidaEstrutura();
    // Switches on every ID trigger of the system (<table>_BI0) found
    // inactive; a failure is reported under "Validação Estrutura".
    void ReativaTriggersID();
    // The tables whose ID the system's own BEFORE INSERT trigger (the
    // table's name + "_BI0") takes from a generator.
    static const std::vector<std::string>& TabelasComTriggerID();
    // Each script answers whether it completed (and was recorded).
    bool ExecutaScriptInicial();
    bool ExecutaScript2304();
    bool ExecutaScript2310();
    bool ExecutaScript2312();
    bool ExecutaScript2702();
    bool ExecutaScript2808();
    void AtualizaTabelaBackupsExecucao();
    void AtualizaTabelaRestoresExecucao();
    void AtualizaTempoTentativas();
    void AtualizaNumeroTentativas();
    void CriaGeneratorETrigger(const std::string& pTabela);
    void AtualizaVersaoSistema();
    void RegistraMsgInfoEmSegundoPlano(const std::string& pMensagem, int32_t pPainel);
    void RegistraMsgErroEmSegundoPlano(const std::string& pFuncao, const std::string& pErro);

    // The frame of a script or step: progress message, body, and on success
    // the record (GravaScript); answers whether the body completed. A failure
    // of the body is reported under pTitulo; pRelanca raises it again (the
    // steps inside script 2808).
    bool ExecutaPasso(const std::string& pNome, const std::string& pTitulo, bool pGrava, bool pRelanca,
                      const std::function<void()>& pCorpo);
    // Whether the table has a row whose column (or "||" expression) equals
    // pValor.
    bool ExisteRegistro(const std::string& pTabela, const std::string& pColuna, const std::string& pValor);
    // Sets a settings row by UPDATE OR INSERT unless it already holds pValor.
    void GravaConfiguracao(const std::string& pChave, const std::string& pValor, const std::string& pTitulo);
    // Inserts a settings row unless the key exists.
    void InsereConfiguracaoAusente(const std::string& pChave, const std::string& pValor);
    // Stores the administrator password of a script unless ADMIN holds it.
    void AtualizaSenhaAdmin(const TDefinicaoTexto& pDefinicao);
    // A setting from this update's snapshot, read on first use in the run.
    std::string Definicao(const TDefinicaoTexto& pDefinicao);
    std::string UrlHistoricoVersoes();

    struct TMigracaoTabela;
    // Moves what is left of one old table: its rows, the table, its
    // generator. Raises when the old table is there without the current one.
    void MigraTabela(const TMigracaoTabela& pMigracao);
    // The copy transaction of a move (see AtualizadorBDMigracao.cpp).
    void CopiaLinhas(const TMigracaoTabela& pMigracao);

    std::vector<std::string> vStringListMsgInfoEmSegundoPlano;
    std::vector<std::string> vStringListMsgErroEmSegundoPlano;
    std::optional<TDefinicoes> vDefinicoes;  // the settings of the run in progress
};

// The texts joined by pDelimitador (see RetornaMsgErroEmSegundoPlano). A
// text holding a blank or control character, a double quote or the
// delimiter is put between double quotes, its quotes doubled; a list of one
// empty text is "".
std::string TextoDelimitado(const std::vector<std::string>& pItens, char pDelimitador);

}  // namespace tv
