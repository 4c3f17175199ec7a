/*
 * Builds the SQL text that logs one row change: one function lays out the key arguments, the other
 * wraps them in the procedure call.
 */
#include "schema/ChamadaIntegracao.h"

#include "schema/IdentificadorSQL.h"

namespace tv {

std::string SlotsIntegracao(const std::string& pPrefixo, const std::vector<std::string>& pCampos) {
    std::vector<std::string> slots;
    // Fields {A, B} with "NEW." give NEW.A, NEW.B and eight empty literals, so the argument count
    // stays fixed.
    for (std::size_t i = 0; i < SlotsChaveIntegracao; ++i)
        slots.push_back(i < pCampos.size() && !pCampos[i].empty() ? pPrefixo + pCampos[i] : LiteralSQL(""));
    return JuntaNomes(slots, ", ");
}

std::string ChamadaIntegracao(const std::string& pAcao, const std::string& pTabela, const std::string& pSlots) {
    return "EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL(" + LiteralSQL(pAcao) + ", " + LiteralSQL(pTabela) + ", " + pSlots +
           "); ";
}

}  // namespace tv
