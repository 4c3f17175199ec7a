#pragma once
// The clean-ups of the work folders: they delete this service's work files
// only, recognised by their names (service/bo/ArquivosTrabalho.h), never
// every file of a folder: the work folder may be shared with other files of
// the operator's, and a name pattern with an empty part would match them
// all.
//
// Plain functions; any thread may call them. The work folder is shared by
// the backup worker, the transfer worker and the scheduler's daily clean-up;
// a file held locked by another process (the upload holds its archive) is
// never taken for an old one.
#include <functional>
#include <set>
#include <string>

#include "platform/DateTime.h"
#include "service/bo/ArquivosTrabalho.h"

namespace tv {

using TSelecaoArquivo = std::function<bool(const TArquivoTrabalho& pArquivo, const std::string& pCaminho)>;

// Deletes each regular file of pPasta (not of its sub-folders) that is a
// work file and that pSeleciona accepts; with pMantemBancos a file whose
// extension is ".FB" in any case (a restored database) is kept. A file that
// cannot be deleted is skipped. A missing folder deletes nothing; a folder
// that cannot be read raises. The count of files deleted.
int ApagaArquivosTrabalho(const std::string& pPasta, bool pMantemBancos, const TSelecaoArquivo& pSeleciona);

// Whether the file's last change fell on a day before pAgora's: its date
// ("dd/mm/yyyy", TFilesUtil::GetFileDate) at or before pAgora less one day.
// False for a file that is locked or cannot be read, or whose date does not
// read back.
bool AlteradoAntesDoDia(const std::string& pCaminho, TDateTime pAgora);

// The runs not finished yet, whose work files the daily clean-up spares
// whatever their age: a copy that waits past midnight for another transfer
// attempt, or whose test restore or zip goes on after midnight, still needs
// them. A run is known by the last two parts of its work identifier, its
// plan's UniqueID and its start, so a company code changed meanwhile still
// finds its files. Not thread-safe; made and read by one clean-up.
class TTrabalhosPendentes {
public:
    // A run: its archive name (NomeArquivo, may be empty or from an earlier
    // attempt), and, when its plan is known (pUniqueID not empty), the
    // plan's UniqueID and the run's start, from which its files are named
    // before the archive name is stored.
    void Adiciona(const std::string& pNomeArquivo, const std::string& pUniqueID, TDateTime pInicio);
    // Whether the work file belongs to one of the runs added.
    bool Pendente(const TArquivoTrabalho& pArquivo) const;

private:
    std::set<std::string> vChaves;  // UniqueID + "_" + start as DDMMYYYYHHNNSS
};

}  // namespace tv
