#pragma once
// TUsuario: a user of the desktop program (a row of USUARIOS); Senha is kept
// in the encoded form the table holds and never decoded here.
// TPermissao: one permission of a user; TPermissaoList owns its items.
//
// Plain values; not thread-safe.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EnumBackup.h"
#include "platform/Propriedades.h"

namespace tv {

class TUsuario : public TObjetoPublicado {
public:
    int32_t ID = 0;
    std::string Senha;
    std::string Nome;
    bool Ativo = true;

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

struct TPermissao {
    int32_t ID = 0;
    TPermissoesUsuario Funcionalidade = TPermissoesUsuario::puNULL;
    bool PossuiPermissao = false;
};

class TPermissaoList {
public:
    std::vector<std::unique_ptr<TPermissao>> Itens;

    // PossuiPermissao of the first item of that function; false when none.
    bool VerificaPermissao(TPermissoesUsuario pFuncionalidade) const;
};

}  // namespace tv
