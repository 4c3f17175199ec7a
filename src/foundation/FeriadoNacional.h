#pragma once
// National holidays as the holiday web service lists them: a JSON array of
// {"date", "name", "type"} objects.
//
// A list owns its items. Not thread-safe; one list per user.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Objeto.h"

namespace tv {

class TFeriadoNacional : public TObject {
public:
    // Reads the members "date", "name" and "type" ("" when missing).
    static std::unique_ptr<TFeriadoNacional> From(std::string_view pJSON);

    const std::string& Date() const { return vDate; }
    const std::string& Name() const { return vName; }
    const std::string& Tipo() const { return vType; }
    void SetDate(std::string pValor) { vDate = std::move(pValor); }
    void SetName(std::string pValor) { vName = std::move(pValor); }
    void SetTipo(std::string pValor) { vType = std::move(pValor); }

private:
    std::string vDate;
    std::string vName;
    std::string vType;
};

class TFeriadoNacionalList : public TObject {
public:
    // One item for each element of a JSON array, in order; an empty list for
    // anything else.
    static std::unique_ptr<TFeriadoNacionalList> From(std::string_view pJSON);

    void AddFeriado(std::unique_ptr<TFeriadoNacional> pFeriado);
    // The item at a zero-based index; ERangeError outside the list.
    TFeriadoNacional& GetFeriado(int32_t pIndex) const;
    int32_t Count() const { return static_cast<int32_t>(vItens.size()); }

private:
    std::vector<std::unique_ptr<TFeriadoNacional>> vItens;
};

}  // namespace tv
