#pragma once
// TFeriado: one holiday (a row of FERIADOS): its name and its day.
//
// A plain value; not thread-safe.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Propriedades.h"

namespace tv {

class TFeriado : public TObjetoPublicado {
public:
    TFeriado() = default;
    TFeriado(std::string pNome, TDateTime pData) : Nome(std::move(pNome)), Data(pData) {}

    int32_t ID = 0;
    std::string Nome;
    TDateTime Data = 0;

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

}  // namespace tv
