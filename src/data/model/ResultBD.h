#pragma once
// TResult: one value handed out by the data-access layer (a column of the
// current row, or a single value read by a condition), converted on demand
// into the type an entity needs.
//
// Getters read the held value through its text: AsString gives "" for
// empty, the decimal digits of an integer, a real with "." as separator,
// "True"/"False", a date-time as "dd/mm/yyyy hh:nn:ss" ("dd/mm/yyyy" alone at
// midnight, "hh:nn:ss" alone on day 0). The other getters give 0 / false
// when that text does not read as their type; AsDate takes a date without a
// time part only.
//
// Every typed setter stores the value and then, when a target was recorded
// with SetSource, writes the same value into that object's published
// property (raising Exception when the object has no such writable
// property). SetData stores without the write-through.
//
// Owned by the DAO that handed it out (lives as long as the DAO); the write
// target is not owned. Not thread-safe.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Objeto.h"
#include "platform/Propriedades.h"

namespace tv {

class TField;

// A field's value at its query's current row, as a held value: NULL empty,
// integers as integers (scaled numbers as reals), dates and times as
// date-times, text as text.
TValor ValorDoCampoSql(const TField& pCampo);

class TResult : public TObject {
public:
    TResult() = default;

    void SetData(TValor pData) { fData = std::move(pData); }
    void SetSource(TObject* pSource, std::string pPropName) {
        fSource = pSource;
        fPropName = std::move(pPropName);
    }

    std::string AsString() const;
    int32_t AsInteger() const;
    double AsFloat() const;
    TDateTime AsDate() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    TValor Value() const { return fData; }

    void AsString(std::string pValor);
    void AsInteger(int32_t pValor);
    void AsFloat(double pValor);
    void AsDate(TDateTime pValor);
    void AsDateTime(TDateTime pValor);
    void AsBoolean(bool pValor);
    void Value(TValor pValor);

private:
    void Armazena(TValor pValor);

    TValor fData = std::string();
    TObject* fSource = nullptr;
    std::string fPropName;
};

}  // namespace tv
