#pragma once
// Program-wide globals. The program entry sets both as its very first step,
// before any other thread exists; afterwards they are only read, without a
// lock.
#include <cstdint>
#include <string>

namespace tv {

// Program version text, written into every log line and compared by the
// schema updater.
extern std::string VersaoSistema;
// Ordinal of the TModuloSistema the running program is.
extern uint8_t ModuloSistema;

// The values of this program: version "v.29.07ze0", module 24 (backup).
void DefineGlobaisDoPrograma();

}  // namespace tv
