#pragma once
// TPlanoBackupDAO (table BACKUPS) and TDestinoDAO (table DESTINOS), with the
// link rows of a plan's destinations (BACKUPS_DESTINOS).
//
// Statements and thread rules: see GenericDAO.h and ColunasDAO.h. The extra
// operations catch nothing: a database error reaches the caller as raised.
#include <cstdint>
#include <string>

#include "data/dao/ColunasDAO.h"
#include "data/model/PlanoBackup.h"

namespace tv {

class TDestinoDAO : public TDAOEntidade<TDestino> {
public:
    explicit TDestinoDAO(TSQLConnection* pConexao);
};

class TPlanoBackupDAO : public TDAOEntidade<TPlanoBackup> {
public:
    explicit TPlanoBackupDAO(TSQLConnection* pConexao);

    // The plan's destinations in link-row order, each with its Posicao,
    // read on this DAO's connection; empty (never null) when none. A link
    // to a destination that no longer exists adds nothing.
    TListaDestinos BuscaDestinos(int32_t pID);
    // Replaces the plan's link rows by one per destination of Destinos, in
    // order (no transaction of its own); true.
    bool GravaRelacaoDestinos(const TPlanoBackup& pObjeto);
    // DESCRICAO of the plan; "" when there is none.
    std::string RetornaDescricao(int32_t pID);
    // Whether an active plan other than pIdBackup (when above 0) already
    // backs up pArquivoBanco (ORIGEM compared without surrounding blanks).
    bool OrigemJaCadastrada(const std::string& pArquivoBanco, int32_t pIdBackup);
};

}  // namespace tv
