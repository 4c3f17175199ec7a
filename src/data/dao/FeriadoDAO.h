#pragma once
// TFeriadoDAO (table FERIADOS): the holidays. Rows are inserted by the
// generic insert (the table's trigger gives the ID); DATA is written and read
// as a date.
//
// Thread rules: see GenericDAO.h.
#include <memory>

#include "data/dao/ColunasDAO.h"
#include "data/model/Feriado.h"
#include "platform/DateTime.h"

namespace tv {

class TFeriadoNacionalList;

class TFeriadoDAO : public TDAOEntidade<TFeriado> {
public:
    explicit TFeriadoDAO(TSQLConnection* pConexao);

    // The holiday dated pData's day (a row whose DATA is that day at 00:00);
    // null when none. Raises "Não foi possível retornar o Feriado.\rMotivo: "
    // + the database's message.
    std::unique_ptr<TFeriado> retornaFeriado(TDateTime pData);
    // Updates or inserts (matching DATA) one row per national holiday, in one
    // transaction of its own (the caller's, when one is active, is used and
    // left open). False, after a Debug line and a rollback of its own
    // transaction, on any failure.
    bool AtualizaFeriadosNacionais(const TFeriadoNacionalList& pFeriados);
};

}  // namespace tv
