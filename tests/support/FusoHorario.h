#pragma once
// The process's time zone (TZ) for the length of a scope, put back at its
// end. Set it before the test starts other threads, or only for a short
// stretch in which no other thread reads the local time.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tv::teste {

class FusoHorario {
public:
    explicit FusoHorario(const char* pZona) {
        if (const char* atual = std::getenv("TZ")) vAnterior = atual;
        ::setenv("TZ", pZona, 1);
        ::tzset();
    }
    ~FusoHorario() {
        if (vAnterior)
            ::setenv("TZ", vAnterior->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    FusoHorario(const FusoHorario&) = delete;
    FusoHorario& operator=(const FusoHorario&) = delete;

private:
    std::optional<std::string> vAnterior;
};

}  // namespace tv::teste
