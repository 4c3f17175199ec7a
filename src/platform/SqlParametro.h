#pragma once
// One named parameter of a query and the value the caller gave it.
//
// The setters take the value in the system's forms (UTF-8 text, TDateTime)
// and the server converts it to the column's type: an integer may go to a
// NUMERIC column, a text to an INTEGER one (a text that does not convert
// makes the statement fail with Firebird's "conversion error").
// Text goes to a BLOB parameter as a BLOB of any length (written in
// segments) and to any other parameter as VARCHAR (at most 32765 bytes in
// WIN1252); AsMemo and AsString differ only in name.
//
// Not thread-safe; owned by its query.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/SqlValor.h"

namespace tv {

class TParam {
public:
    enum class TTipoValor { NaoAtribuido, Nulo, Numero, Duplo, Texto, Data, Hora, DataHora, Booleano };

    explicit TParam(std::string pNome) : vNome(std::move(pNome)) {}

    // Upper-case name, without the ":".
    const std::string& Name() const { return vNome; }

    // NULL.
    void Clear();
    void AsInteger(std::int32_t pValor);
    void AsLargeInt(std::int64_t pValor);
    void AsFloat(double pValor);
    // Rounded to four decimals and sent exactly (a currency value).
    void AsCurrency(double pValor);
    // Sent exactly. REQUIRES: 0 <= Escala <= 18.
    void AsBCD(TBcd pValor);
    void AsString(std::string pValor);
    void AsMemo(std::string pValor);
    // DATE (the whole days of the value), TIME (its time of day), TIMESTAMP.
    void AsDate(TDateTime pValor);
    void AsTime(TDateTime pValor);
    void AsDateTime(TDateTime pValor);
    void AsBoolean(bool pValor);

    // A value (or NULL) has been given since the statement text was set.
    bool Atribuido() const { return vTipo != TTipoValor::NaoAtribuido; }
    bool IsNull() const { return vTipo == TTipoValor::Nulo; }

    // For the statement runner.
    TTipoValor Tipo() const { return vTipo; }
    const TBcd& Numero() const { return vNumero; }
    double Duplo() const { return vDuplo; }
    const std::string& Texto() const { return vTexto; }
    bool Booleano() const { return vBooleano; }

private:
    void Define(TTipoValor pTipo);

    std::string vNome;
    TTipoValor vTipo = TTipoValor::NaoAtribuido;
    TBcd vNumero;
    double vDuplo = 0;
    std::string vTexto;
    bool vBooleano = false;
};

}  // namespace tv
