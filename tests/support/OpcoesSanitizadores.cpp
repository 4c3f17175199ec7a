// Options of AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
// for the test programs of a build configured with -DTIDEVAULT_ASAN=ON: each
// runtime asks its program for these at start-up, so a test fails on every
// report however it is run (ctest, the binary by hand, under a debugger).
// Compiled into each program that links the test support, and only in that
// build. ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS set in the environment
// still add to them or override them.
//
// A memory fault ends the process at once (halt_on_error); a leak left at
// exit makes its exit status non-zero (detect_leaks); undefined behaviour
// aborts too, because the code is compiled with -fno-sanitize-recover and the
// report carries its stack (print_stacktrace). The leak suppressions of
// tests/lsan.supp cover only the Firebird client library.

#define TIDEVAULT_OPCAO_SANITIZADOR extern "C" __attribute__((visibility("default"), used)) const char*

TIDEVAULT_OPCAO_SANITIZADOR __asan_default_options() { return "detect_leaks=1:halt_on_error=1"; }

TIDEVAULT_OPCAO_SANITIZADOR __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

TIDEVAULT_OPCAO_SANITIZADOR __lsan_default_options() {
    return "suppressions=" TIDEVAULT_SOURCE_DIR "/tests/lsan.supp";
}
