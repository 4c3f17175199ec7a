#pragma once
// The condition of a data-access operation: a fragment of SQL written by the
// calling code (a constant such as " ID_BACKUP = 5 AND TIPO = 0 ORDER BY DIA"),
// with every value that comes from data or from outside (names, CNPJ,
// paths, dates) bound as a named parameter:
//
//   dao.Retorna(TCondicao(" CNPJ = :PCNPJ").Parametro("PCNPJ", cnpj));
//
// A text value is compared as the text it is, whatever the column's length:
// the condition casts its parameter to a text type of the value's own size,
// so a value longer than the column (a CNPJ with a blank too many, a name
// typed too long) matches no row, and "<>" every row, instead of the
// statement failing with "string right truncation". Every look-up by a text
// value goes through a condition for that reason.
//
// An empty condition reads every row. Changing or deleting every row is an
// explicit choice, TCondicao::TodasLinhas(): an update or delete given an
// empty condition is refused, so a condition lost by mistake never touches
// the whole table.
//
// A plain value type; not shared between threads.
#include <string>
#include <utility>
#include <vector>

#include "platform/Propriedades.h"

namespace tv {

class TParam;
class TSQLQuery;

class TCondicao {
public:
    TCondicao() = default;
    TCondicao(const char* pTexto) : vTexto(pTexto ? pTexto : "") {}
    TCondicao(std::string pTexto) : vTexto(std::move(pTexto)) {}

    // Every row, for an update or delete that means it.
    static TCondicao TodasLinhas();

    // Binds :pNome of the text to pValor (integers, reals, texts, Booleans as
    // 1/0, date-times; an empty value is NULL).
    TCondicao& Parametro(std::string pNome, TValor pValor);

    const std::string& Texto() const { return vTexto; }
    bool Vazia() const { return vTexto.empty(); }
    bool EhTodasLinhas() const { return vTodas; }
    const std::vector<std::pair<std::string, TValor>>& Parametros() const { return vParametros; }

    // Adds the line " Where " + text to the query when the text is not empty
    // (values already given stay bound), each parameter given a text value
    // cast as described above.
    void AcrescentaWhere(TSQLQuery& pQry) const;
    // Binds the condition's values; EDatabaseError when one of them names a
    // parameter the statement already bound (a clash with a column).
    void VinculaParametros(TSQLQuery& pQry) const;
    // Both, for a statement whose own parameters are bound already.
    void Aplica(TSQLQuery& pQry) const {
        AcrescentaWhere(pQry);
        VinculaParametros(pQry);
    }

private:
    std::string TextoDaConsulta() const;

    std::string vTexto;
    bool vTodas = false;
    std::vector<std::pair<std::string, TValor>> vParametros;
};

// Gives a parameter a held value (see TCondicao::Parametro).
void VinculaValor(TParam& pParametro, const TValor& pValor);

}  // namespace tv
