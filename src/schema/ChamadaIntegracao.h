#pragma once
// The call an ERP integration trigger makes for one row change: the ERP's
// procedure PGRAVA_MVINTEGGERAL with the action, the table and the row's
// key in ten slots (CHAVE0..CHAVE9 of MVINTEGGERAL). Shared by the trigger
// upkeep of the DDL primitives and of the constraint DAO.
//
// Text values are single-quoted literals (double quotes would name a column
// in dialect 3). The names given are placed as they stand: the callers check
// them first (schema/IdentificadorSQL.h).
//
// State-free; any thread may call these.
#include <string>
#include <vector>

namespace tv {

// Slots of MVINTEGGERAL's key.
constexpr std::size_t SlotsChaveIntegracao = 10;

// pPrefixo ("NEW." or "OLD.") + each of the first ten key fields, then the
// empty literal for the rest (and for an empty field name), joined by ", ".
std::string SlotsIntegracao(const std::string& pPrefixo, const std::vector<std::string>& pCampos);
// "EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('<acao>', '<tabela>', <slots>); ".
std::string ChamadaIntegracao(const std::string& pAcao, const std::string& pTabela, const std::string& pSlots);

}  // namespace tv
