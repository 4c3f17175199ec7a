#pragma once
// TUsuarioBO: the users of the desktop program and their permissions
// (USUARIOS, USUARIOS_PERMISSOES). Made per operation on the caller's
// connection (not owned); used by one thread. Database errors reach the
// caller.
//
// The permission table that a screen edits is a client dataset with the
// fields ID_FUNC (function code), FUNCIONALIDADE (display text) and
// PERMISSAO (1 = allowed).
#include <cstdint>
#include <memory>
#include <string>

#include "data/dao/EmpresaDAO.h"
#include "foundation/EnumBackup.h"
#include "platform/Objeto.h"

namespace tv {

class TClientDataSet;

class TUsuarioBO : public TObject {
public:
    // Raises "Não foi possível criar UsuarioBO.\rMotivo: É necessário
    // fornecer uma conexão com o banco de dados!" for a null connection.
    explicit TUsuarioBO(TSQLConnection* pConexao);

    std::unique_ptr<TUsuario> RetornaUsuario(int32_t pID);
    // By name (bound as a parameter).
    std::unique_ptr<TUsuario> RetornaUsuario(const std::string& pUsuario);
    std::unique_ptr<TListaObjetos<TUsuario>> RetornaLista();
    bool UsuarioExiste(const std::string& pUsuario);
    // Updates (ID not 0) or inserts the user, then, once it has an ID, writes
    // one permission per row of the table (filled with the nine functions,
    // all denied, when it is empty); a null table writes none. False for
    // null.
    bool GravaUsuario(TUsuario* pUsuario, TClientDataSet* cdsPermissoes);
    // Empties the table and fills one row per function (puNULL left out).
    void PreencheCDSPermissoes(TClientDataSet* pCds, int32_t pID_Usuario);
    // 0 for a user id below 1.
    int32_t RetornaPermissao(const std::string& pFunc, int32_t pID);
    // pLista (cleared; a new one when null) with one item per function,
    // puNULL included, true where the user has the permission 1.
    std::unique_ptr<TPermissaoList> PreencheListaPermissoes(std::unique_ptr<TPermissaoList> pLista,
                                                            int32_t pID_Usuario);

private:
    std::unique_ptr<TUsuarioDAO> vUsuarioDAO;
};

}  // namespace tv
