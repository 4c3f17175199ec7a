#pragma once
// TEmpresaBO: the local company record (EMPRESA). Made per operation on the
// caller's connection (not owned); used by one thread. Database errors reach
// the caller as the generic operations raise them.
#include <cstdint>
#include <memory>
#include <string>

#include "data/dao/EmpresaDAO.h"
#include "platform/Objeto.h"

namespace tv {

class TEmpresaBO : public TObject {
public:
    // Raises "Não foi possível criar EmpresaBO.\rMotivo: É necessário
    // fornecer uma conexão com o banco de dados!" for a null connection.
    explicit TEmpresaBO(TSQLConnection* pConexao);

    std::unique_ptr<TEmpresa> RetornaEmpresa(int32_t pID);
    // By tax number (bound as a parameter).
    std::unique_ptr<TEmpresa> RetornaEmpresa(const std::string& pCNPJ);
    // The first company of the table.
    std::unique_ptr<TEmpresa> Retorna();
    std::unique_ptr<TEmpresa> retornaFirst();
    // Every company; null when none.
    std::unique_ptr<TListaObjetos<TEmpresa>> RetornaLista();
    std::unique_ptr<TListaObjetos<TEmpresa>> RetornaListaObjetos();
    bool EmpresaExiste(const std::string& pCNPJ);
    // Updates the company of its ID, or inserts it (setting ID) when ID is 0.
    // False for null.
    bool GravaEmpresa(TEmpresa* pEmpresa);

private:
    std::unique_ptr<TEmpresaDAO> vEmpresaDAO;
};

}  // namespace tv
