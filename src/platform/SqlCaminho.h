#pragma once
// Where a database path is opened. Every database goes through the local
// Firebird server: a path that names no host gets "localhost:" in front, so
// the client never opens the file with the embedded engine (which checks no
// password, creates files owned by the caller and locks the server out of the
// file). A path that already names a host or a protocol stays as it is.
#include <string>
#include <string_view>

namespace tv {

// "/dados/x.fdb" -> "localhost:/dados/x.fdb"; "servidor:/dados/x.fdb",
// "servidor/3051:/x.fdb", "[::1]:/x.fdb", "inet://...", "xnet://...",
// "\\servidor\x.fdb" stay; "C:\dados\x.fdb" (a one-letter drive is not a
// host) -> "localhost:C:\dados\x.fdb"; an alias "vendas" -> "localhost:vendas".
// An empty path stays empty.
std::string CaminhoPeloServidor(std::string_view pCaminho);

}  // namespace tv
