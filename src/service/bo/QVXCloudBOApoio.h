#pragma once
// Small pieces shared by the files of TQVXCloudBO (not part of its
// interface): reading a reply's outcome, a connection of a rule's own, and
// the ids the cloud sends as numbers.
#include <cstdint>
#include <memory>

#include "service/cloud/ModelQVXCloudAPI.h"

namespace tv {

class TSQLConnection;

namespace nuvem {

// "sucesso" of the reply's outcome; false when the reply has none.
bool Sucesso(const cloud::TBaseResponse& pResposta);
// A new connection to the service database from the factory; raises when no
// database is configured.
std::unique_ptr<TSQLConnection> NovaConexao();
// An id the cloud sent as a number, truncated to an integer (0 when it is
// not a finite number in the range of one).
int32_t IdInteiro(double pValor);

}  // namespace nuvem
}  // namespace tv
