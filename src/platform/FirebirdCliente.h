#pragma once
// The Firebird client as the SQL layer uses it (internal to the layer: only
// its .cpp files include this header).
//
// The master interface, the provider and the utility interface are set up
// once per process on first use and kept until the process ends; that set-up
// is thread-safe. It also switches LC_CTYPE from "C" to "C.UTF-8" when the
// program left it at "C" (see InicializaClienteFirebird in SqlConexao.h). Everything else (attachments, transactions, statements) is
// used by one thread at a time, like the connection that owns it.
#include <firebird/Interface.h>

#include <memory>
#include <string>

#include "platform/SqlErro.h"

namespace tv::fb {

Firebird::IMaster* Mestre();
Firebird::IProvider* Provedor();
Firebird::IUtil* Util();

// The WIN1252 character set id of Firebird.
constexpr unsigned CharsetWin1252 = 53;
constexpr unsigned CharsetOctets = 1;

// The ESQLError for a status that holds errors: Firebird's full text (every
// line, converted to UTF-8), the first gds code and the SQLCODE.
ESQLError ErroDoStatus(Firebird::IStatus* pStatus);

// A status for calls whose failure raises ESQLError.
class Status : public Firebird::BaseStatusWrapper<Status> {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    static void checkException(Status* pStatus);
};

// A status for clean-up calls whose failure is ignored (a rollback after an
// error, the release of a lost connection).
class StatusSilencioso : public Firebird::CheckStatusWrapper {
public:
    StatusSilencioso();
    ~StatusSilencioso();
    StatusSilencioso(const StatusSilencioso&) = delete;
    StatusSilencioso& operator=(const StatusSilencioso&) = delete;
};

// Owns one reference to an interface; release() on destruction. After a call
// that releases the interface itself on success (free, close, commit,
// rollback, detach), call Solta() so that it is not released twice.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : vPtr(p) {}
    ~Ref() { Libera(); }
    Ref(Ref&& outro) noexcept : vPtr(outro.vPtr) { outro.vPtr = nullptr; }
    Ref& operator=(Ref&& outro) noexcept {
        if (this != &outro) {
            Libera();
            vPtr = outro.vPtr;
            outro.vPtr = nullptr;
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* operator->() const { return vPtr; }
    T* get() const { return vPtr; }
    explicit operator bool() const { return vPtr != nullptr; }
    void Solta() { vPtr = nullptr; }
    void Libera() {
        if (vPtr) vPtr->release();
        vPtr = nullptr;
    }

private:
    T* vPtr = nullptr;
};

}  // namespace tv::fb
