#pragma once
// The system's exception classes. Lower layers raise Exception with a fixed
// Portuguese phrase followed by the caught message; the log writes an
// exception as its class name and message (NomeExcecao).
#include <exception>
#include <stdexcept>
#include <string>

namespace tv {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& pMensagem) : std::runtime_error(pMensagem) {}
    std::string Message() const { return what(); }
};

// A text that does not read as the number, date or time asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be created, opened, read or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// An index or length outside the bounds of its text or list.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// Class name of an exception's dynamic type ("EConvertError", "runtime_error").
std::string NomeExcecao(const std::exception& E);

}  // namespace tv
