#pragma once
// TFeriadoBO: whether a day is a holiday. Made per operation on the caller's
// connection (not owned); used by one thread.
#include <memory>

#include "data/dao/FeriadoDAO.h"
#include "platform/Objeto.h"

namespace tv {

class TFeriadoBO : public TObject {
public:
    // Raises "Não foi possível criar FeriadoBO.\rMotivo: É necessário
    // fornecer uma conexão com o banco de dados!" for a null connection.
    explicit TFeriadoBO(TSQLConnection* pConexao);

    // True when FERIADOS has a row dated pData's day at 00:00.
    bool VerificaFeriado(TDateTime pData);

private:
    std::unique_ptr<TFeriadoDAO> vFeriadoDAO;
};

}  // namespace tv
