#pragma once
// TConstraint: one table constraint as the metadata reads describe it, its
// kind, its name and its field names (upper-case, each once, in key order).
//
// A plain value object; not thread-safe.
#include <string>
#include <vector>

#include "platform/Objeto.h"
#include "schema/TipoConstraint.h"

namespace tv {

class TConstraint : public TObject {
public:
    // Empty name and no fields.
    explicit TConstraint(TpConstraint pTipo = TpConstraint::tpNenhum);

    TpConstraint Tipo() const { return vTipo; }
    void SetTipo(TpConstraint pTipo) { vTipo = pTipo; }
    const std::string& Nome() const { return vNome; }
    void SetNome(std::string pNome) { vNome = std::move(pNome); }
    const std::vector<std::string>& CamposLista() const { return vCampos; }
    void SetCamposLista(std::vector<std::string> pCampos) { vCampos = std::move(pCampos); }

    // The fields joined by ",". A field holding a blank, a control
    // character, a "," or a double quote stands in double quotes with inner
    // double quotes doubled (the delimited-text form the list was read in).
    std::string Campos() const;

    // Appends the name upper-cased unless the list holds it already
    // (compared without regard to case).
    void AdicionaCampo(const std::string& pCampo);
    // Removes the name wherever it stands (compared without regard to
    // case); nothing when absent.
    void RemoveCampo(const std::string& pCampo);

private:
    TpConstraint vTipo = TpConstraint::tpNenhum;
    std::string vNome;
    std::vector<std::string> vCampos;
};

}  // namespace tv
