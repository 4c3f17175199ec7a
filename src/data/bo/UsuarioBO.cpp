/*
 * Manages users and their permissions, one stored value per user and function code. The permission
 * table and the permission list are both filled by walking the function enum and asking
 * RetornaPermissao for each code. Saving a user writes the user row first, since the permission
 * rows need its ID.
 */
#include "data/bo/UsuarioBO.h"

#include "data/dao/ConexaoDados.h"
#include "platform/ClientDataSet.h"

namespace tv {

namespace {

// Works as a count only while the functions are numbered from 0 without gaps and puNULL stays
// last; a function placed after it would be left out of both loops below.
constexpr int QuantidadeFuncoes = static_cast<int>(TPermissoesUsuario::puNULL);

}  // namespace

TUsuarioBO::TUsuarioBO(TSQLConnection* pConexao)
    : vUsuarioDAO(std::make_unique<TUsuarioDAO>(ExigeConexao(pConexao, "Não foi possível criar UsuarioBO."))) {}

std::unique_ptr<TUsuario> TUsuarioBO::RetornaUsuario(int32_t pID) {
    return vUsuarioDAO->Retorna(" ID = " + std::to_string(pID));
}

std::unique_ptr<TUsuario> TUsuarioBO::RetornaUsuario(const std::string& pUsuario) {
    return vUsuarioDAO->Retorna(TCondicao(" NOME = :PNOME").Parametro("PNOME", pUsuario));
}

std::unique_ptr<TListaObjetos<TUsuario>> TUsuarioBO::RetornaLista() { return vUsuarioDAO->RetornaLista(TCondicao()); }

bool TUsuarioBO::UsuarioExiste(const std::string& pUsuario) { return RetornaUsuario(pUsuario) != nullptr; }

int32_t TUsuarioBO::RetornaPermissao(const std::string& pFunc, int32_t pID) {
    // An ID below 1 is answered without a query, which lets GravaUsuario build an all-denied table
    // by passing user 0.
    return pID < 1 ? 0 : vUsuarioDAO->RetornaPermissao(pFunc, pID);
}

void TUsuarioBO::PreencheCDSPermissoes(TClientDataSet* pCds, int32_t pID_Usuario) {
    if (!pCds) return;
    // Only a closed dataset gets its structure here. One that is already open must have these
    // three fields in this order, because AppendRecord below fills them by position.
    if (!pCds->Active()) {
        pCds->FieldDefs() = {{"ID_FUNC", TFieldType::ftString, 100},
                             {"FUNCIONALIDADE", TFieldType::ftString, 100},
                             {"PERMISSAO", TFieldType::ftInteger}};
        pCds->CreateDataSet();
    }
    pCds->EmptyDataSet();
    for (int i = 0; i < QuantidadeFuncoes; ++i) {
        const auto funcao = static_cast<TPermissoesUsuario>(i);
        const std::string codigo = RetornaCodigoPermissao(funcao);
        pCds->AppendRecord({codigo, RetornaDescricaoPermissao(funcao),
                            static_cast<int64_t>(RetornaPermissao(codigo, pID_Usuario))});
    }
}

bool TUsuarioBO::GravaUsuario(TUsuario* pUsuario, TClientDataSet* cdsPermissoes) {
    if (!pUsuario) return false;
    if (pUsuario->ID != 0)
        vUsuarioDAO->Atualiza(*pUsuario, " ID = " + std::to_string(pUsuario->ID));
    else
        vUsuarioDAO->Insere(*pUsuario, "");
    // Tested after the save, so a user just inserted gets its permissions under the ID the insert
    // gave it.
    if (pUsuario->ID > 0 && cdsPermissoes) {
        // An unopened or empty table is filled for user 0, so the loop stores an explicit 0 for
        // each function instead of storing nothing.
        if (!cdsPermissoes->Active() || cdsPermissoes->IsEmpty()) PreencheCDSPermissoes(cdsPermissoes, 0);
        for (cdsPermissoes->First(); !cdsPermissoes->Eof(); cdsPermissoes->Next())
            vUsuarioDAO->GravaPermissao(pUsuario->ID, cdsPermissoes->FieldByName("ID_FUNC").AsString(),
                                        cdsPermissoes->FieldByName("PERMISSAO").AsInteger());
    }
    return true;
}

std::unique_ptr<TPermissaoList> TUsuarioBO::PreencheListaPermissoes(std::unique_ptr<TPermissaoList> pLista,
                                                                    int32_t pID_Usuario) {
    if (!pLista) pLista = std::make_unique<TPermissaoList>();
    pLista->Itens.clear();
    // The bound is inclusive, unlike the one in PreencheCDSPermissoes, so puNULL gets an item too
    // and an item's position equals its function's ordinal.
    for (int i = 0; i <= QuantidadeFuncoes; ++i) {
        auto permissao = std::make_unique<TPermissao>();
        permissao->Funcionalidade = static_cast<TPermissoesUsuario>(i);
        permissao->PossuiPermissao =
            RetornaPermissao(RetornaCodigoPermissao(permissao->Funcionalidade), pID_Usuario) == 1;
        pLista->Itens.push_back(std::move(permissao));
    }
    return pLista;
}

}  // namespace tv
