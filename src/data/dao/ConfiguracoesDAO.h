#pragma once
// TConfiguracoesDAO (table CONFIGURACOES): the key/value settings and the
// counter of failed e-mail sends (key "EMAILSCOMERRO"). TParaLoginDAO
// (table PARALOGIN): the single row of login and proxy parameters.
//
// The three counter operations catch every failure, log it at Erro and
// return what they had; the others let database errors reach the caller.
// Thread rules: see GenericDAO.h.
#include <cstdint>
#include <memory>
#include <string>

#include "data/dao/ColunasDAO.h"
#include "data/model/Configuracoes.h"
#include "data/model/Paralogin.h"

namespace tv {

class TConfiguracoesDAO : public TDAOEntidade<TConfiguracoes> {
public:
    explicit TConfiguracoesDAO(TSQLConnection* pConexao);

    using TGenericDAO<TConfiguracoes>::Atualiza;
    // Every row, in a list that is never null (empty when there are none).
    TListaObjetos<TConfiguracoes> RetornaConfiguracoes();
    // Updates or inserts the row of pObjeto.Nome; true.
    bool Atualiza(const TConfiguracoes& pObjeto);
    // Sets VALOR of an existing key (a missing key is not created); true.
    bool AtualizaCampoValor(const std::string& pCampoConfiguracoes, const std::string& pCampoValor);
    // ANO_FERIADO_NACIONAL := the current year; true.
    bool AtualizaParamFeriadoNacional();
    // VALOR of the key; "" for an empty or blank key or a missing row.
    std::string RetornaCampoValor(const std::string& pNomeConfig);

    // The counter; a missing row is created with "0" and gives 0.
    int32_t RetornaEmailsNaoEnviados();
    // Adds one and returns the new count; a missing row is created with "1"
    // and gives 0. The addition is made by the database, and repeated when a
    // concurrent caller (another connection or process) changed the row
    // first, so no increment is lost and no two callers get the same count.
    // A failed write gives the count read (nothing was added).
    int32_t IncrementaEmailsNaoEnviados();
    // Sets the counter to "0", creating the row when missing; repeated, as
    // the increment is, when a concurrent caller changed the row first.
    // False, with an Erro line, when the write fails.
    bool ZeraEmailsNaoEnviados();
};

class TParaLoginDAO : public TGenericDAO<TParalogin> {
public:
    explicit TParaLoginDAO(TSQLConnection* pConexao);

    // Reads DIASVENCIMENTO, the web-service link and login, and the six proxy
    // columns (a missing column raises); the other properties stay empty.
    std::unique_ptr<TParalogin> PreencheObjeto(TSQLQuery& pQry) override;
    // Binds Diasvencimento only.
    bool PreencheParametros(TSQLQuery& pQry, const TParalogin& pObjeto) override;
    std::string RetornaQryInsert() override;
    std::string RetornaQryUpdate() override;
};

}  // namespace tv
