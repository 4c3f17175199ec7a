#pragma once
// The work identifier of a backup run and the names of its work files in the
// work folder. The identifier (ID) is the company's CodigoQVX in decimal,
// "_", the plan's UniqueID, "_" and the run's start as DDMMYYYYHHNNSS; the
// run's files are named from it:
//   BACKUP_<ID>.FBK        gbak's backup          (NomeBackup)
//   RESTORE_TMP_<ID>.FB    the test restore's scratch database
//   <ID>.zip, <ID>.qvx     the archive and the encrypted archive (NomeArquivo),
//   <ID>.001, ...          the parts of a split upload
//   output_gfix_<ID>.tmp, output_gbak_backup_<ID>.tmp,
//   output_gbak_restore_<ID>.tmp   what each tool wrote
// and "." + any of these + "." + six characters while a step still writes
// it (platform/GravacaoAtomica.h).
//
// The clean-ups recognise this service's files by these forms and nothing
// else: an identifier has three parts, the last of 14 digits, so no name
// part is ever empty and no file of another program is taken for a work
// file.
//
// Plain functions, no state; any thread may call them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace tv {

// Prefixes of the work files before the identifier.
inline constexpr const char* PrefixoBackup = "BACKUP_";
inline constexpr const char* PrefixoRestoreTemporario = "RESTORE_TMP_";
inline constexpr const char* PrefixoSaidaGfix = "output_gfix_";
inline constexpr const char* PrefixoSaidaGbakBackup = "output_gbak_backup_";
inline constexpr const char* PrefixoSaidaGbakRestore = "output_gbak_restore_";

// The run's work identifier.
std::string IdentificadorTrabalho(int32_t pCodigoQVX, const std::string& pUniqueID, TDateTime pInicio);

// The identifier inside a work-file name: the last three "_" pieces of the
// name, each cut at its first "." (a cut piece ends the result): "" for a
// blank name or fewer than three pieces. BACKUP_7_x_01012026000000.FBK gives
// 7_x_01012026000000; a name without extension, 7_x_01012026000000, gives
// 7_x_01012026000000_.
std::string IdentificadorDoNome(const std::string& pNome);

// Whether pTexto has the form of a work identifier: three non-empty parts
// separated by "_", none holding "_", "." or a path separator, the last of
// 14 digits.
bool IdentificadorTrabalhoValido(std::string_view pTexto);

// A file name recognised as a work file: its prefix (one of the above, or ""
// for the archive, the encrypted archive and the parts) and its identifier.
struct TArquivoTrabalho {
    std::string Prefixo;
    std::string Identificador;
};
// The work file pNome (a bare file name) is, or none.
std::optional<TArquivoTrabalho> ReconheceArquivoTrabalho(std::string_view pNome);

// Whether pNome is a bare file name: not empty, no path separator, not "."
// or "..".
bool NomeSimples(std::string_view pNome);

// Whether something other than a folder stands at pCaminho: a file of an
// earlier attempt, or a FIFO or a link someone left there. A step clears
// such an entry (the entry itself, never a link's target) before a tool or
// a writer opens the name, as opening it as found would wait for ever on a
// FIFO or write through a link out of the work folder.
bool NomeTrabalhoOcupado(const std::string& pCaminho);

}  // namespace tv
