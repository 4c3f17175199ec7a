#include "data/dao/ConfiguracoesDAO.h"

#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"

namespace tv {

namespace {

const char* const ChaveEmailsComErro = "EMAILSCOMERRO";

// Reads the counter row; false when there is none.
bool LeContador(TSQLConnection* pConexao, int32_t& pValor) {
    TSQLQuery qry(pConexao);
    qry.SetSQL("SELECT VALOR  FROM CONFIGURACOES WHERE NOMECONFIG = :NOMECONFIG");
    qry.ParamByName("NOMECONFIG").AsString(ChaveEmailsComErro);
    qry.Open();
    if (qry.IsEmpty()) return false;
    pValor = qry.FieldByName("VALOR").AsInteger();
    return true;
}

void Executa(TSQLConnection* pConexao, const std::string& pTexto) {
    TSQLQuery qry(pConexao);
    qry.SetSQL(pTexto);
    qry.ExecSQL();
}

// Adds one to the counter in the database itself, so that no increment made
// meanwhile by another connection (another thread, or the companion program)
// is written over. False when the row is gone.
bool SomaUmAoContador(TSQLConnection* pConexao, int32_t& pValor) {
    TSQLQuery qry(pConexao);
    qry.SetSQL("UPDATE CONFIGURACOES SET VALOR = CAST(VALOR AS INTEGER) + 1 WHERE NOMECONFIG = :NOMECONFIG\n"
               "RETURNING VALOR");
    qry.ParamByName("NOMECONFIG").AsString(ChaveEmailsComErro);
    qry.ExecSQL();
    if (qry.RowsAffected() == 0) return false;
    pValor = qry.FieldByName("VALOR").AsInteger();
    return true;
}

// Firebird refuses a write to a row that a concurrent transaction changed
// (first status code isc_deadlock, "update conflicts with concurrent
// update"), or holds locked without waiting (isc_lock_conflict), and an
// insert of a key another connection inserted first (isc_unique_key_violation):
// the operation is safe to repeat, and repeating it sees the other's work.
bool ConflitoConcorrente(const ESQLError& pErro) {
    constexpr std::int64_t Impasse = 335544336, ConflitoDeBloqueio = 335544345, ChaveRepetida = 335544665;
    return pErro.GdsCode() == Impasse || pErro.GdsCode() == ConflitoDeBloqueio || pErro.GdsCode() == ChaveRepetida;
}

// Enough for every caller of a busy machine to get its turn: each conflict
// means another caller's increment went through.
constexpr int MaximoTentativasContador = 1000;

}  // namespace

TConfiguracoesDAO::TConfiguracoesDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "CONFIGURACOES", {{"NOMECONFIG", "Nome"}, {"VALOR"}}, false) {}

TListaObjetos<TConfiguracoes> TConfiguracoesDAO::RetornaConfiguracoes() {
    TListaObjetos<TConfiguracoes> lista;
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT * FROM CONFIGURACOES");
    qry.Open();
    for (; !qry.Eof(); qry.Next()) {
        auto configuracao = std::make_unique<TConfiguracoes>();
        configuracao->Nome = qry.FieldByName("NOMECONFIG").AsString();
        configuracao->Valor = qry.FieldByName("VALOR").AsString();
        lista.push_back(std::move(configuracao));
    }
    return lista;
}

bool TConfiguracoesDAO::Atualiza(const TConfiguracoes& pObjeto) {
    TSQLQuery qry(vConexao);
    qry.SetSQL("UPDATE OR INSERT INTO\nCONFIGURACOES(\nNOMECONFIG,\nVALOR)\nVALUES(:NOMECONFIG,\n:VALOR)\n"
               "MATCHING(NOMECONFIG)");
    qry.ParamByName("NOMECONFIG").AsString(pObjeto.Nome);
    qry.ParamByName("VALOR").AsString(pObjeto.Valor);
    qry.ExecSQL();
    return true;
}

bool TConfiguracoesDAO::AtualizaCampoValor(const std::string& pCampoConfiguracoes, const std::string& pCampoValor) {
    TSQLQuery qry(vConexao);
    qry.SetSQL("UPDATE CONFIGURACOES\nSET VALOR = :PVALOR");
    qry.ParamByName("PVALOR").AsString(pCampoValor);
    TCondicao("NOMECONFIG = :PNOMECONFIG").Parametro("PNOMECONFIG", pCampoConfiguracoes).Aplica(qry);
    qry.ExecSQL();
    return true;
}

bool TConfiguracoesDAO::AtualizaParamFeriadoNacional() {
    TSQLQuery qry(vConexao);
    qry.SetSQL("UPDATE CONFIGURACOES\nSET VALOR = :ANOATUAL\nWHERE NOMECONFIG = 'ANO_FERIADO_NACIONAL'");
    qry.ParamByName("ANOATUAL").AsString(std::to_string(DecodeDateTime(Now()).Ano));
    qry.ExecSQL();
    return true;
}

std::string TConfiguracoesDAO::RetornaCampoValor(const std::string& pNomeConfig) {
    if (pNomeConfig.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT VALOR\nFROM CONFIGURACOES");
    TCondicao("NOMECONFIG = :PNOMECONFIG").Parametro("PNOMECONFIG", pNomeConfig).Aplica(qry);
    qry.Open();
    return qry.IsEmpty() ? std::string() : qry.FieldByName("VALOR").AsString();
}

int32_t TConfiguracoesDAO::RetornaEmailsNaoEnviados() {
    int32_t valor = 0;
    try {
        if (!LeContador(vConexao, valor)) {
            Executa(vConexao, "INSERT INTO CONFIGURACOES VALUES('EMAILSCOMERRO', '0')");
            return 0;
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro em RetornaEmailsNaoEnviados.\rMotivo: ") + E.what());
    }
    return valor;
}

int32_t TConfiguracoesDAO::IncrementaEmailsNaoEnviados() {
    int32_t valor = 0;
    try {
        for (int tentativa = 1;; ++tentativa) {
            try {
                int32_t novo = 0;
                if (LeContador(vConexao, valor) && SomaUmAoContador(vConexao, novo)) return novo;
                // No row (or it went away before the write): this is the first failure.
                Executa(vConexao, "INSERT INTO CONFIGURACOES VALUES('EMAILSCOMERRO', '1')");
                return 0;
            } catch (const ESQLError& E) {
                if (!ConflitoConcorrente(E) || tentativa >= MaximoTentativasContador) throw;
            }
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro em IncrementarEmailsNaoEnviados.\rMotivo: ") + E.what());
    }
    return valor;
}

bool TConfiguracoesDAO::ZeraEmailsNaoEnviados() {
    try {
        for (int tentativa = 1;; ++tentativa) {
            try {
                Executa(vConexao,
                        "UPDATE OR INSERT INTO CONFIGURACOES(NOMECONFIG, VALOR)\nVALUES ('EMAILSCOMERRO', '0')\n"
                        "MATCHING (NOMECONFIG)");
                return true;
            } catch (const ESQLError& E) {
                // An increment committed meanwhile: the reset still holds
                // once it is written after it.
                if (!ConflitoConcorrente(E) || tentativa >= MaximoTentativasContador) throw;
            }
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro em ZeraEmailsNaoEnviados.\rMotivo: ") + E.what());
        return false;
    }
}

TParaLoginDAO::TParaLoginDAO(TSQLConnection* pConexao) : TGenericDAO(pConexao) { vEntidade = "PARALOGIN"; }

std::unique_ptr<TParalogin> TParaLoginDAO::PreencheObjeto(TSQLQuery& pQry) {
    if (pQry.IsEmpty()) return nullptr;
    auto paralogin = std::make_unique<TParalogin>();
    paralogin->Diasvencimento = pQry.FieldByName("DIASVENCIMENTO").AsInteger();
    paralogin->Linkwebserviceqvx = pQry.FieldByName("LINKWEBSERVICEQVX").AsString();
    paralogin->Usuariowebserviceqvx = pQry.FieldByName("USUARIOWEBSERVICEQVX").AsString();
    paralogin->Senhawebserviceqvx = pQry.FieldByName("SENHAWEBSERVICEQVX").AsString();
    paralogin->Utilizaproxy = pQry.FieldByName("UTILIZAPROXY").AsString();
    paralogin->Proxy = pQry.FieldByName("PROXY").AsString();
    paralogin->Portaproxy = pQry.FieldByName("PORTAPROXY").AsInteger();
    paralogin->Autenticacaoproxy = pQry.FieldByName("AUTENTICACAOPROXY").AsString();
    paralogin->Usuarioproxy = pQry.FieldByName("USUARIOPROXY").AsString();
    paralogin->Senhaproxy = pQry.FieldByName("SENHAPROXY").AsString();
    return paralogin;
}

bool TParaLoginDAO::PreencheParametros(TSQLQuery& pQry, const TParalogin& pObjeto) {
    pQry.ParamByName("Diasvencimento").AsInteger(pObjeto.Diasvencimento);
    return true;
}

std::string TParaLoginDAO::RetornaQryInsert() {
    return "INSERT INTO PARALOGIN(\nPARALOGIN.Diasvencimento)\nVALUES(:Diasvencimento)";
}

std::string TParaLoginDAO::RetornaQryUpdate() {
    return "UPDATE PARALOGIN SET PARALOGIN.Diasvencimento = :Diasvencimento";
}

}  // namespace tv
