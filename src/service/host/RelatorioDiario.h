#pragma once
// The once-a-day plan report's bookkeeping in the INI file: section
// "SISTEMA", key "DATAVERIFICACAOATIVO" holds the day of the last report as
// "dd/mm/yyyy" (the system's short-date form; "01/01/1999" when the key is
// missing). The report runs when that day is not today, also when the text
// does not read as a date, and today's date is written back afterwards, also
// after a failed report, so the plans are reported at most once a day. A
// report the service stop cut short is not done: the day is left as it was,
// so the next start reports again.
// Every other line of the file is kept as it stands (platform/IniArquivo.h).
//
// A failed report is logged at Erro ("Erro ao tentar atualizar o webservice
// quanto aos Backups Ativos." + CR + "Motivo: " + its text), as is a file
// that cannot be read or written; nothing raises to the caller.
//
// Thread-safety: one report at a time (the service runs it on its timer
// thread).
#include <functional>
#include <string>

#include "platform/DateTime.h"
#include "platform/SinalParada.h"

namespace tv {

inline constexpr const char* ArquivoIniServico = "VandoroTidevault.ini";
inline constexpr const char* SecaoIniSistema = "SISTEMA";
inline constexpr const char* ChaveDataVerificacaoAtivo = "DATAVERIFICACAOATIVO";

// Runs pReporta when the file's day is not pHoje's and writes pHoje's date
// back, unless pParada (may be null) was stopped by the end of the report;
// true when it ran the report.
bool ReportaPlanosUmaVezAoDia(const std::string& pArquivoIni, TDateTime pHoje, const std::function<void()>& pReporta,
                              const TSinalParada* pParada = nullptr);

}  // namespace tv
