#pragma once
// The verdict of the backup steps on what a Firebird tool wrote before it
// failed. The tool's messages, wherever they stand in its output, are
// searched case-sensitively for the words that gbak and gfix print when a
// database is corrupt ("corrupt" with "error"), when a file is no database
// they can read ("is not a valid database": a file of something else, or a
// database whose header is broken), when pages read as encrypted ("Missing
// crypt plugin, but page appears encrypted": the service offers the tools
// no crypt plug-in, so random damage that sets a page's encrypted flag ends
// every attempt the same way), or when a file could not be opened ("open"
// with "error"). Words written in capitals do not count: gbak prefixes every
// message with "ERROR:", and only the texts of the failure itself carry the
// small words. A file that is no database, or whose pages read as
// encrypted, counts as corrupt for the attempts (no other attempt can read
// it), and the tool's own message is kept to be quoted; so is the line of a
// corrupt database that names a page of the wrong type ("page 190 is of
// wrong type (expected data, found index B-tree)").
//
// Messages are every line but gbak's progress lines (those of -v, "gbak:"
// followed by anything other than " ERROR:", " WARNING:" or its closing
// "Exiting before completion due to errors"): a progress line names files,
// tables and the database's path, whose words say nothing about the failure
// ("gbak:opened file ..." starts every restore).
//
// When the tool says that opening the database file failed and gives the
// system's reason (gbak's "I/O error during "open" operation", "Error while
// trying to open file" and then "No such file or directory", "Permission
// denied", ...), that reason is kept, so that a missing or unreadable file is
// reported as such and not as a file in use (Firebird reports a file held by
// another engine as a failed "lock", without such a reason).
//
// The capture file is read as a stream, one block at a time, each line
// judged by at most its first LinhaMaximaVeredicto bytes: its size does not
// bound what it costs in memory.
//
// Plain functions; any thread may call them.
#include <cstddef>
#include <string>

#include "foundation/EnumBackup.h"
#include "platform/DescritorArquivo.h"

namespace tv {

struct TVeredictoSaida {
    // gfix, gbak backup: the database is corrupt, is no database, or its
    // pages read as encrypted: no other attempt can back it up
    bool BancoCorrompido = false;
    // gfix, gbak backup: the file is no database the tool can read, and
    // nothing said it corrupt
    bool BancoInvalido = false;
    // gfix, gbak backup: the tool's own message that the file is no
    // database, that its pages read as encrypted, or, for a corrupt one,
    // which page is of the wrong type, as it printed it (without gbak's
    // "gbak: ERROR:"); empty otherwise.
    std::string MensagemBanco;
    bool BancoIndisponivel = false;   // gfix, gbak backup: the database could not be opened
    // gbak restore: the backup file could not be opened; gbak backup: it
    // could not open (create) the backup file ("cannot open backup file"),
    // which is no database in use
    bool BackupIndisponivel = false;
    // gfix, gbak backup: the system's reason why the database file could not
    // be opened ("No such file or directory"), as the tool printed it; empty
    // when it gave none.
    std::string MotivoAberturaBanco;
};

// The part of each line the verdict reads.
inline constexpr std::size_t LinhaMaximaVeredicto = 4096;

// The verdict on pTexto, the tool's output (lines ended by line ends, or
// joined by " | " as TFuncoes::RetornaUltimasLinhasArquivo gives them), for
// the tool pTipo (tpNull gives no flag).
TVeredictoSaida VeredictoSaida(const std::string& pTexto, TTipoProcesso pTipo);

// The verdict on the whole capture file open at pArquivo (the file the
// runner made, never a name looked up again), read as a stream from its
// start without moving its offset; no flag when it is not open or cannot be
// read.
TVeredictoSaida VeredictoArquivoSaida(const TDescritorArquivo& pArquivo, TTipoProcesso pTipo);

}  // namespace tv
