#pragma once
// The local Firebird server stopped and started again by the tests that need
// it down (they run alone: ctest RUN_SERIAL). Stopping ends its guardian
// (fbguard) and the server by their pids; starting runs
// scripts/start-firebird.sh, which returns once the server listens. A
// ServidorFirebirdParado starts the server again at the end of its scope
// when the test did not, so a failing test never leaves it down.
#include <chrono>

namespace tv::teste::e2e {

// Stops the server; false when it still runs after pLimite.
bool ParaServidorFirebird(std::chrono::milliseconds pLimite = std::chrono::seconds(30));
// Starts it; false when it does not listen.
bool IniciaServidorFirebird();
bool ServidorFirebirdRodando();

class ServidorFirebirdParado {
public:
    ServidorFirebirdParado();
    ~ServidorFirebirdParado();
    ServidorFirebirdParado(const ServidorFirebirdParado&) = delete;
    ServidorFirebirdParado& operator=(const ServidorFirebirdParado&) = delete;
    bool Parado() const { return vParado; }
    bool Inicia();

private:
    bool vParado = false;
};

}  // namespace tv::teste::e2e
