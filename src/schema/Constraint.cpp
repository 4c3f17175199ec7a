/*
 * Keeps a constraint's field list free of repeats, ignoring case, and writes it out as delimited
 * text that can be split again without ambiguity.
 */
#include "schema/Constraint.h"

#include <algorithm>

#include "platform/Texto.h"

namespace tv {

namespace {

bool PrecisaAspas(const std::string& pCampo) {
    return std::any_of(pCampo.begin(), pCampo.end(), [](char c) {
        // The cast matters where char is signed: an accented byte would be negative there and
        // count as a control character.
        return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"';
    });
}

}  // namespace

TConstraint::TConstraint(TpConstraint pTipo) : vTipo(pTipo) {}

std::string TConstraint::Campos() const {
    std::string texto;
    for (std::size_t i = 0; i < vCampos.size(); ++i) {
        if (i > 0) texto += ',';
        const std::string& campo = vCampos[i];
        if (!PrecisaAspas(campo)) {
            texto += campo;
            continue;
        }
        texto += '"';
        for (const char c : campo) {
            texto += c;
            // An inner quote is written twice, so the field A"B comes out as "A""B".
            if (c == '"') texto += '"';
        }
        texto += '"';
    }
    return texto;
}

void TConstraint::AdicionaCampo(const std::string& pCampo) {
    std::string campo = Maiusculas(pCampo);
    // Both sides are upper-cased because SetCamposLista stores names in whatever case it is given.
    const auto igual = [&campo](const std::string& pExistente) { return Maiusculas(pExistente) == campo; };
    if (std::none_of(vCampos.begin(), vCampos.end(), igual)) vCampos.push_back(std::move(campo));
}

void TConstraint::RemoveCampo(const std::string& pCampo) {
    const std::string campo = Maiusculas(pCampo);
    const auto igual = [&campo](const std::string& pExistente) { return Maiusculas(pExistente) == campo; };
    vCampos.erase(std::remove_if(vCampos.begin(), vCampos.end(), igual), vCampos.end());
}

}  // namespace tv
