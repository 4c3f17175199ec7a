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

}  // namespace tv
