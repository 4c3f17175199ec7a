#pragma once
// The verdict of the backup steps on what a Firebird tool wrote before it
// failed: its last lines are searched, case-sensitively, for the words that
// gbak and gfix print when a database is corrupt ("corrupt" with "error")
// or a file could not be opened ("open" with "error"). Words written in
// capitals do not count: gbak prefixes every message with "ERROR:", and only
// the texts of the failure itself carry the small words.
//
// A plain function; any thread may call it.
#include <string>

#include "foundation/EnumBackup.h"

namespace tv {

struct TVeredictoSaida {
    bool BancoCorrompido = false;     // gfix, gbak backup: the database is corrupt
    bool BancoIndisponivel = false;   // gfix, gbak backup: the database could not be opened
    bool BackupIndisponivel = false;  // gbak restore: the backup file could not be opened
};

// The verdict on pTexto for the tool pTipo (tpNull gives no flag).
TVeredictoSaida VeredictoSaida(const std::string& pTexto, TTipoProcesso pTipo);

}  // namespace tv
