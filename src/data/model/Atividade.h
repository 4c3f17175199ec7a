#pragma once
// TAtividadeModel: one activity row (ATIVIDADES): the start, end or failure
// of a step of a plan's run. Id_Backup is the plan's id, not the run's; Acao
// the word of the TTipoAcao ("Início", "Conclusão", "Erro", "Ciência"); Tipo
// the TStatusExecucao ordinal of the step.
//
// A plain value; not thread-safe.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Propriedades.h"

namespace tv {

class TAtividadeModel : public TObjetoPublicado {
public:
    std::string Acao;
    std::string Observacao;
    int32_t Id = 0;
    int32_t Id_Backup = 0;
    TDateTime Data_Hora = 0;
    int32_t Tipo = 0;

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

}  // namespace tv
