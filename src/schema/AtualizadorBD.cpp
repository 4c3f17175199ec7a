// TAtualizadorBDService: the class operations, the order of an update, the
// domains, the structure from the data dictionary, the version record and
// the background message lists.
#include "schema/AtualizadorBD.h"

#include <fcntl.h>
#include <unistd.h>

#include "foundation/Funcoes.h"
#include "foundation/GlobalVAR.h"
#include "platform/DescritorArquivo.h"
#include "platform/SqlConsulta.h"
#include "schema/AtualizacaoBDInterno.h"
#include "schema/DominiosBD.h"
#include "schema/MetaDataReader.h"
#include "schema/RecursoMetadataXML.h"
#include "schema/TextoSQL.h"

namespace tv {

namespace {

// Written into the process's current folder during the structure step and
// removed after it; the structure is read from the program's own copy.
constexpr const char* ArquivoMetadata = "METADATA.XML";
constexpr int TentativasEstrutura = 3;

}  // namespace

// ---- Instance and class operations ------------------------------------------

TAtualizadorBDService::TAtualizadorBDService() : TUtilsAtualizaBD(nullptr, {}, {}, false) {}

TAtualizadorBDService& TAtualizadorBDService::RetornaInstancia() {
    static TAtualizadorBDService* instancia = new TAtualizadorBDService();
    return *instancia;
}

bool TAtualizadorBDService::VerificaVersaoBD(TSQLConnection* pConexao) {
    TAtualizadorBDService& instancia = RetornaInstancia();
    instancia.Reaponta(pConexao, {}, {}, false);
    return instancia.BancoDesatualizado();
}

void TAtualizadorBDService::ProcessaAtualizacaoEmSegundoPlano(TSQLConnection* pConexao, bool pSysIntegracao) {
    TAtualizadorBDService& instancia = RetornaInstancia();
    instancia.vStringListMsgInfoEmSegundoPlano.clear();
    instancia.vStringListMsgErroEmSegundoPlano.clear();
    instancia.Reaponta(
        pConexao,
        [&instancia](const std::string& pMensagem, int32_t pPainel) {
            instancia.RegistraMsgInfoEmSegundoPlano(pMensagem, pPainel);
        },
        [&instancia](const std::string& pFuncao, const std::string& pErro) {
            instancia.RegistraMsgErroEmSegundoPlano(pFuncao, pErro);
        },
        pSysIntegracao);
    instancia.ExecutaAtualizacao();
}

void TAtualizadorBDService::ProcessaAtualizacao(TSQLConnection* pConexao, TCallBack pCallBack,
                                                TCallBackErro pCallBackErro, bool pSysIntegracao) {
    TAtualizadorBDService& instancia = RetornaInstancia();
    instancia.Reaponta(pConexao, std::move(pCallBack), std::move(pCallBackErro), pSysIntegracao);
    instancia.ExecutaAtualizacao();
}

bool TAtualizadorBDService::VerificaErroEmSegundoPlano() {
    return !RetornaInstancia().vStringListMsgErroEmSegundoPlano.empty();
}

std::string TAtualizadorBDService::RetornaMsgErroEmSegundoPlano() {
    return TextoDelimitado(RetornaInstancia().vStringListMsgErroEmSegundoPlano, '/');
}

std::string TAtualizadorBDService::RetornaMsgInfoEmSegundoPlano() {
    return TextoDelimitado(RetornaInstancia().vStringListMsgInfoEmSegundoPlano, '/');
}

void TAtualizadorBDService::RegistraMsgInfoEmSegundoPlano(const std::string& pMensagem, int32_t pPainel) {
    if (pPainel == 0) vStringListMsgInfoEmSegundoPlano.push_back(pMensagem + " - ");
    else if (pPainel == 1) vStringListMsgInfoEmSegundoPlano.push_back(" - " + pMensagem);
    else vStringListMsgInfoEmSegundoPlano.push_back(" - ");
}

void TAtualizadorBDService::RegistraMsgErroEmSegundoPlano(const std::string& pFuncao, const std::string& pErro) {
    vStringListMsgErroEmSegundoPlano.push_back(pFuncao + " - " + pErro);
}

std::string TextoDelimitado(const std::vector<std::string>& pItens, char pDelimitador) {
    if (pItens.size() == 1 && pItens.front().empty()) return "\"\"";
    std::string texto;
    for (std::size_t i = 0; i < pItens.size(); ++i) {
        const std::string& item = pItens[i];
        bool aspas = false;
        for (const char c : item)
            if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == pDelimitador) aspas = true;
        if (i) texto += pDelimitador;
        if (!aspas) {
            texto += item;
            continue;
        }
        texto += '"';
        for (const char c : item) texto += c == '"' ? std::string("\"\"") : std::string(1, c);
        texto += '"';
    }
    return texto;
}

std::string TAtualizadorBDService::Definicao(const TDefinicaoTexto& pDefinicao) {
    if (!vDefinicoes) vDefinicoes.emplace(TDefinicoes::Le());
    return vDefinicoes->Texto(pDefinicao);
}

// ---- Order of an update --------------------------------------------------------

bool TAtualizadorBDService::BancoDesatualizado() {
    if (!VerificaExistencia("", "CONFIGURACOES", TTipoVerificacao::tvTabela)) return true;
    if (!ExisteRegistro("CONFIGURACOES", "NOMECONFIG", "VERSAO_SISTEMA")) return true;
    const std::string versao = ObtemValor("CONFIGURACOES", "VALOR", " NOMECONFIG = " + LiteralSQL("VERSAO_SISTEMA"));
    return TFuncoes::VersaoEmNumero(versao) < TFuncoes::VersaoEmNumero(VersaoSistema);
}

void TAtualizadorBDService::ExecutaAtualizacao() {
    // The settings are read anew by each run, and nothing of an earlier
    // failed run counts against this one.
    vDefinicoes.reset();
    try {
        ZeraErrosRegistrados();
        LimpaErro();
        CriaQueryAtualizacao();
        AtualizaDominios();
        for (int tentativa = 1;; ++tentativa) {
            ValidaEstrutura();
            if (!PossuiErro() || tentativa == TentativasEstrutura) break;
            LimpaErro();
        }
        struct TScript {
            const char* Nome;
            bool (TAtualizadorBDService::*Executa)();
        };
        static const TScript Scripts[] = {
            {"ATUALIZANDO SCRIPT INICIAL", &TAtualizadorBDService::ExecutaScriptInicial},
            {"ATUALIZANDO SCRIPT 2304", &TAtualizadorBDService::ExecutaScript2304},
            {"ATUALIZANDO SCRIPT 2310", &TAtualizadorBDService::ExecutaScript2310},
            {"ATUALIZANDO SCRIPT 2312", &TAtualizadorBDService::ExecutaScript2312},
            {"ATUALIZANDO SCRIPT 2702", &TAtualizadorBDService::ExecutaScript2702},
            {"ATUALIZANDO SCRIPT 2808", &TAtualizadorBDService::ExecutaScript2808},
        };
        // A failed script holds back the later ones until a later start: run
        // after it, they would be overwritten by its retry (two scripts
        // setting the same password).
        for (const TScript& script : Scripts)
            if (ScriptPendente(script.Nome) && !(this->*script.Executa)()) break;
        // A run that reported any error leaves the version as it was, so
        // that the next start tries again.
        if (QuantidadeErrosRegistrados() == 0) AtualizaVersaoSistema();
    } catch (...) {
        SemFalhaAdicional([&] { CancelaTransacao(); });
        throw;
    }
}

void TAtualizadorBDService::AtualizaDominios() {
    try {
        for (const TDominioBD& dominio : DominiosBD())
            fbAtualizaEstruturaDominio(dominio.Nome, dominio.Tipo, dominio.Extra);
    } catch (const std::exception& e) {
        RegistraErro("Estrutura Dominios", std::string("Exceção: ") + e.what());
    }
}

// ---- Structure -----------------------------------------------------------------------

void TAtualizadorBDService::ExtraiMetadataXML() {
    // Unlinking removes a link itself, never what it points to; the new file
    // is then created only where no name exists, without following links.
    ::unlink(ArquivoMetadata);
    TDescritorArquivo arquivo =
        TDescritorArquivo::Abre(ArquivoMetadata, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (!arquivo.Aberto()) return;
    const std::string_view conteudo = RecursoMetadataXML();
    if (!arquivo.EscreveTudo(conteudo.data(), conteudo.size()) || !arquivo.Fecha()) ::unlink(ArquivoMetadata);
}

void TAtualizadorBDService::ValidaEstrutura() {
    ExtraiMetadataXML();
    try {
        const IXMLTabelasType tabelas = CarregaDicionarioDeDadosEmbutido().Tabelas();
        for (int t = 0; t < tabelas.Count(); ++t) {
            const IXMLTabelaType tabela = tabelas.Items(t);
            const std::string nome = tabela.Nome();

            std::string listaPK;
            const IXMLPKType pk = tabela.PK();
            for (int i = 0; i < pk.Count(); ++i) listaPK += (i ? "," : "") + pk.Items(i).Nome();
            const std::string nomePK = listaPK.empty() ? "" : RetornaNomePK(nome);

            std::string listaUNQ;
            const IXMLUNQSType unqs = tabela.UNQS();
            for (int i = 0; i < unqs.Count(); ++i) listaUNQ += (i ? "," : "") + unqs.Items(i).Campos();

            Informa("Validando Estrutura: " + nome, 0);

            const IXMLCamposType campos = tabela.Campos();
            for (int i = 0; i < campos.Count(); ++i) {
                const IXMLCampoType campo = campos.Items(i);
                const std::string nomeCampo = campo.Nome();
                // A key field in place is left alone: changing it would
                // touch the key built on it.
                const bool chave =
                    (!listaPK.empty() && listaPK.find(nomeCampo) != std::string::npos && !nomePK.empty()) ||
                    (!listaUNQ.empty() && listaUNQ.find(nomeCampo) != std::string::npos);
                if (chave && VerificaExistencia(nomeCampo, nome, TTipoVerificacao::tvCampo)) continue;
                AtualizaCampoTabela(nome, nomeCampo, campo.Dominio(), IIF(campo.Obrigatorio() == "S", "NOT NULL", ""),
                                    campo.Valor_Defaut(), "", "");
            }

            if (!listaPK.empty()) {
                const std::string padrao = "PK_" + MaiusculasAscii(nome);
                const std::string nomeConstraint =
                    nomePK.empty() || MaiusculasAscii(nomePK) == padrao ? padrao : nomePK;
                fbAtualizaEstruturaConstraint("PK", nomeConstraint, listaPK, nome, "", "", true);
            }
            for (int i = 0; i < unqs.Count(); ++i)
                fbAtualizaEstruturaConstraint("UNQ", "UNQ_" + nome, unqs.Items(i).Campos(), nome, "", "", true);

            const IXMLIndicesType indices = tabela.Indices();
            for (int i = 0; i < indices.Count(); ++i)
                fbAtualizaEstruturaIndex(indices.Items(i).Nome(), nome, indices.Items(i).Campos(), false, false);
        }
    } catch (const std::exception& e) {
        RegistraErro("Validação Estrutura", std::string("Falha na validação: ") + e.what());
    }
    ::unlink(ArquivoMetadata);
    ReativaTriggersID();
}

void TAtualizadorBDService::ReativaTriggersID() {
    // A data change switches a table's active triggers off and back on in
    // separate commits; a start killed between the two left them off, and
    // the next one, which switches only the triggers it finds active, would
    // leave them so: every new row would then take ID 0. The ID triggers are
    // the system's own, so they are switched on whatever is found; an
    // operator's trigger is left as it is.
    try {
        std::string tabelas;
        for (const std::string& tabela : TabelasComTriggerID())
            tabelas += (tabelas.empty() ? "" : ", ") + LiteralSQL(tabela);
        TSQLQuery q(vConexao);
        q.SetSQL("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1 AND "
                 "TRIM(RDB$TRIGGER_NAME) = TRIM(RDB$RELATION_NAME) || '_BI0' AND TRIM(RDB$RELATION_NAME) IN (" +
                 tabelas + ")");
        std::vector<std::string> inativos;
        for (q.Open(); !q.Eof(); q.Next()) inativos.push_back(q.Fields(0).AsString());
        q.Close();
        PReativaTriggers(inativos);
    } catch (const std::exception& e) {
        RegistraErro("Validação Estrutura", std::string("Falha na validação: ") + e.what());
    }
}

// ---- Version record ----------------------------------------------------------------------

void TAtualizadorBDService::AtualizaVersaoSistema() {
    if (ExisteRegistro("CONFIGURACOES", "NOMECONFIG", "VERSAO_SISTEMA")) {
        const std::string atual = ObtemValor("CONFIGURACOES", "VALOR", " NOMECONFIG = " + LiteralSQL("VERSAO_SISTEMA"));
        if (TFuncoes::VersaoEmNumero(atual) < TFuncoes::VersaoEmNumero(VersaoSistema))
            fbAtualizaDados("A", "CONFIGURACOES", "VALOR=" + LiteralSQL(VersaoSistema),
                            "NOMECONFIG=" + LiteralSQL("VERSAO_SISTEMA"));
    } else {
        fbAtualizaDados("I", "CONFIGURACOES", "NOMECONFIG,VALOR",
                        LiteralSQL("VERSAO_SISTEMA") + ", " + LiteralSQL(VersaoSistema));
    }
}

// ---- Shared steps ---------------------------------------------------------------------------

bool TAtualizadorBDService::ExisteRegistro(const std::string& pTabela, const std::string& pColuna,
                                           const std::string& pValor) {
    return VerificaExistencia(pColuna, pTabela, TTipoVerificacao::tvRegistro, pValor);
}

bool TAtualizadorBDService::ExecutaPasso(const std::string& pNome, const std::string& pTitulo, bool pGrava,
                                         bool pRelanca, const std::function<void()>& pCorpo) {
    Informa(pNome, 0);
    try {
        pCorpo();
    } catch (const std::exception& e) {
        RegistraErro(pTitulo, std::string("Exceção: ") + e.what());
        if (pRelanca) throw;
        return false;
    }
    GravaScript(pNome, pGrava);
    return true;
}

}  // namespace tv
