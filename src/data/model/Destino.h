#pragma once
// TDestino: one destination of a plan's copies (a row of DESTINOS). Posicao
// comes from the plan's link row (BACKUPS_DESTINOS), not from DESTINOS.
//
// A plain value; not thread-safe.
#include <cstdint>
#include <string>

#include "foundation/EnumBackup.h"
#include "platform/Propriedades.h"

namespace tv {

class TDestino : public TObjetoPublicado {
public:
    std::string Caminho;
    std::string Descricao;
    int32_t ID = -1;
    std::string Senha;  // as stored
    std::string Usuario;
    int32_t PortaFTP = 0;
    std::string DiretorioFTP;
    TTipoDestino Tipo = TTipoDestino::tdLocal;
    int32_t Posicao = 0;

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

}  // namespace tv
