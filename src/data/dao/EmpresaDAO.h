#pragma once
// TEmpresaDAO (table EMPRESA), TEmailNotificacaoDAO (EMAILS_NOTIFICACAO) and
// TUsuarioDAO (USUARIOS, with the permission rows of USUARIOS_PERMISSOES).
// Each inserts with "RETURNING ID" and stores the new ID in the object.
//
// The extra operations catch nothing. Thread rules: see GenericDAO.h.
#include <cstdint>
#include <memory>
#include <string>

#include "data/dao/ColunasDAO.h"
#include "data/model/Email.h"
#include "data/model/Empresa.h"
#include "data/model/Usuario.h"

namespace tv {

class TEmpresaDAO : public TDAOEntidade<TEmpresa> {
public:
    explicit TEmpresaDAO(TSQLConnection* pConexao);

    // The first company; null for an empty table.
    std::unique_ptr<TEmpresa> RetornaFirst();
};

class TEmailNotificacaoDAO : public TDAOEntidade<TEmailNotificacao> {
public:
    explicit TEmailNotificacaoDAO(TSQLConnection* pConexao);
};

class TUsuarioDAO : public TDAOEntidade<TUsuario> {
public:
    explicit TUsuarioDAO(TSQLConnection* pConexao);

    // Sets (inserting when missing) the user's PERMISSAO for a function code;
    // true.
    bool GravaPermissao(int32_t pUsuarioID, const std::string& pID_Func, int32_t pPermissao);
    // PERMISSAO of the user for a function code; 0 when there is no row.
    int32_t RetornaPermissao(const std::string& pFunc, int32_t pUsuarioID);
};

}  // namespace tv
