#pragma once
// Where this program's own settings live in the registry store: the key
// SOFTWARE\QVX Zavevezodev\Vandoro Tide Vault\Definicoes, seeded at
// installation from packaging/registry-defaults.json. It holds the default
// database login (UsuarioPadraoBD, SenhaPadraoBD), the alternative registry
// key of other modules (ChaveRegistroAlternativa), the scrambler's key
// (ChaveCriptografia, CriptografiaM1, CriptografiaM2, CriptografiaM3) and the
// deployment values of the schema updater (schema/AtualizadorBD.h), the Firebird
// process names and server program (schema/FuncoesBD.h) and the cloud
// client's OAuth client and CA file (service/cloud/QVXCloudAPI.h).
// Built-in secrets are settings, never literals in the code.

namespace tv {

// The key below the product key (form D of TWindowsRegistryUtil).
constexpr const char* ChaveDefinicoes = "Vandoro Tide Vault\\Definicoes";
// The full key path, for messages and for tools that read the store directly.
constexpr const char* CaminhoChaveDefinicoes = "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes";

}  // namespace tv
