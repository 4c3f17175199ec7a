#pragma once
// The local Firebird server stopped and started again, for the tests that
// check how the program lives through a server restart. Such a test drops
// every attachment of the machine, so ctest runs it alone (RUN_SERIAL, see
// tests/CMakeLists.txt), and it holds a ServidorFirebirdDeVolta so the server
// is listening again when the test ends, whatever happened in it.
namespace tv::teste {

// Stops the server's guard and the server (SIGTERM to each by its process
// id, found in /proc) and waits until both have ended. Raises
// std::runtime_error when none runs or one does not end.
void ParaServidorFirebird();
// Starts them with scripts/start-firebird.sh, which waits until
// 127.0.0.1:3050 listens. Raises std::runtime_error when it fails.
void IniciaServidorFirebird();
// ParaServidorFirebird, then IniciaServidorFirebird.
void ReiniciaServidorFirebird();

// Starts the server with scripts/start-firebird.sh when nothing listens on
// 127.0.0.1:3050. Never raises.
void GaranteServidorFirebird() noexcept;

class ServidorFirebirdDeVolta {
public:
    ServidorFirebirdDeVolta() = default;
    ~ServidorFirebirdDeVolta() { GaranteServidorFirebird(); }
    ServidorFirebirdDeVolta(const ServidorFirebirdDeVolta&) = delete;
    ServidorFirebirdDeVolta& operator=(const ServidorFirebirdDeVolta&) = delete;
};

}  // namespace tv::teste
