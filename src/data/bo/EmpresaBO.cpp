/*
 * Finds and saves the local company record by turning each request into a condition for the DAO.
 * An empty condition means no filter, and the lookups return null when nothing matches, which
 * EmpresaExiste relies on.
 */
#include "data/bo/EmpresaBO.h"

#include "data/dao/ConexaoDados.h"

namespace tv {

TEmpresaBO::TEmpresaBO(TSQLConnection* pConexao)
    : vEmpresaDAO(std::make_unique<TEmpresaDAO>(ExigeConexao(pConexao, "Não foi possível criar EmpresaBO."))) {}

std::unique_ptr<TEmpresa> TEmpresaBO::RetornaEmpresa(int32_t pID) {
    return vEmpresaDAO->Retorna(" ID = " + std::to_string(pID));
}

std::unique_ptr<TEmpresa> TEmpresaBO::RetornaEmpresa(const std::string& pCNPJ) {
    return vEmpresaDAO->Retorna(TCondicao(" CNPJ = :PCNPJ").Parametro("PCNPJ", pCNPJ));
}

std::unique_ptr<TEmpresa> TEmpresaBO::Retorna() { return vEmpresaDAO->Retorna(TCondicao()); }

std::unique_ptr<TEmpresa> TEmpresaBO::retornaFirst() { return vEmpresaDAO->RetornaFirst(); }

std::unique_ptr<TListaObjetos<TEmpresa>> TEmpresaBO::RetornaLista() { return vEmpresaDAO->RetornaLista(TCondicao()); }

std::unique_ptr<TListaObjetos<TEmpresa>> TEmpresaBO::RetornaListaObjetos() {
    return vEmpresaDAO->RetornaListaObjetos(TCondicao());
}

// Loads the whole record and tests it for null, so it matches exactly what RetornaEmpresa would
// find.
bool TEmpresaBO::EmpresaExiste(const std::string& pCNPJ) { return RetornaEmpresa(pCNPJ) != nullptr; }

bool TEmpresaBO::GravaEmpresa(TEmpresa* pEmpresa) {
    if (!pEmpresa) return false;
    // Only 0 marks a new company; any other ID, even a negative one, takes the update path.
    if (pEmpresa->ID != 0)
        vEmpresaDAO->Atualiza(*pEmpresa, " ID = " + std::to_string(pEmpresa->ID));
    else
        vEmpresaDAO->Insere(*pEmpresa, "");
    return true;
}

}  // namespace tv
