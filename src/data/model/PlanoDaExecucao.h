#pragma once
// How a run record (backup or restore) reaches its plan: lazily, on a
// connection of its own, through the plan lookup that the service layer's
// plan logic installs (TBackupBO.RetornaBackup). Until one is installed,
// the lookup reads BACKUPS by id through TPlanoBackupDAO, which is the same
// query. The data layer thus never depends on the service layer.
//
// DefineLeitorPlano is meant for program start (and tests); any thread may
// read the lookup meanwhile.
#include <cstdint>
#include <functional>
#include <memory>

#include "data/model/PlanoBackup.h"

namespace tv {

class TSQLConnection;

// The plan with that id on the connection given, or null when absent.
using TLeitorPlano = std::function<std::unique_ptr<TPlanoBackup>(TSQLConnection* pConexao, int32_t pID_Backup)>;

// Installs the lookup; an empty one restores the plain DAO read.
void DefineLeitorPlano(TLeitorPlano pLeitor);

// The plan a run refers to, cached by the run that owns it.
class TPlanoDaExecucao {
public:
    // The cached plan when its ID is pID_Backup; otherwise the cache is
    // replaced by a fresh read on a new connection to the service database
    // (closed before returning, also on failure; a failure raises and
    // leaves the cache empty). pID_Backup <= 0 empties the cache and reads
    // nothing. Null when there is no such plan.
    TPlanoBackup* Plano(int32_t pID_Backup);
    // The plan read anew (a plan changed, paused or deleted since it was
    // cached counts): the fresh plan, which replaces the cache; null when
    // there is no such plan any more, the cache then kept (what the plan
    // was, for the run's records and notices). Raises when it cannot be
    // read, the cache kept.
    TPlanoBackup* Relido(int32_t pID_Backup);

private:
    std::unique_ptr<TPlanoBackup> vPlano;
};

}  // namespace tv
