#pragma once
// TClientDataSet: an in-memory table for the few operations that hand rows
// to a screen rather than to objects: field definitions, rows kept in memory
// (so it can go back to its first row and count them, which a query cannot),
// a current row, and a copy of every row of a query (CarregaDe).
//
// Not thread-safe; owned by its user. Field references stay valid until the
// definitions change (CarregaDe, ClearFields, CreateDataSet).
#include <string>
#include <vector>

#include "platform/LinhasEmMemoria.h"
#include "platform/SqlValor.h"

namespace tv {

class TSQLQuery;

// The value of a field at its query's current row, in the form rows are kept.
TValorSql ValorDoCampo(const TField& pCampo);

class TClientDataSet : public TLinhasEmMemoria {
public:
    TClientDataSet() : TLinhasEmMemoria("a tabela em memória está fechada") {}
    // Definitions used by the next CreateDataSet.
    std::vector<TDefinicaoCampo>& FieldDefs() { return vDefinicoes; }
    // Opens with the definitions and no rows; EDatabaseError without any.
    void CreateDataSet();
    // Forgets the rows; the definitions stay.
    void Close();
    // Removes every row and stays open.
    void EmptyDataSet();
    // Closes and forgets the definitions and fields.
    void ClearFields();
    // Takes the fields and every row of a query still on its first row (the
    // query reads through to its end) and opens at the first row; the whole
    // set is then in memory. EDatabaseError when the query has moved on.
    void CarregaDe(TSQLQuery& pConsulta);
    // Appends a row (values in field order; missing ones are NULL) and makes
    // it the current one. EDatabaseError when closed or given too many.
    void AppendRecord(std::vector<TValorSql> pValores);

    // Rows and fields: see LinhasEmMemoria.h.

private:
    std::vector<TDefinicaoCampo> vDefinicoes;
};

}  // namespace tv
