#pragma once
// TSessaoCurl: one libcurl easy handle with the set-up that every network
// transfer of this program shares, HTTP and SMTP alike: only the schemes the
// caller names, no signals, libcurl's error text kept, TLS 1.2 or later with
// the peer's certificate and name always verified (against the system's
// store, or a CA file when one is given; nothing turns the checks off), a
// cancellation check and a progress report on libcurl's progress callback,
// and one classification of a failed transfer (EFalhaTransporte).
//
// The clients set their own options on Handle() and run the transfer with
// Executa. A callback of theirs that has to stop the transfer says why with
// Interrompe before it returns libcurl's abort value, so the failure names
// the cause instead of libcurl's generic text.
//
// Belongs to one thread for one transfer; the callbacks run on that thread,
// inside Executa.
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/FalhaTransporte.h"

namespace tv {

class TSessaoCurl {
public:
    // pProtocolos: the schemes allowed, as libcurl names them ("http,https").
    // Raises EFalhaTransporte when libcurl cannot make a handle.
    explicit TSessaoCurl(const char* pProtocolos);
    ~TSessaoCurl();
    TSessaoCurl(const TSessaoCurl&) = delete;
    TSessaoCurl& operator=(const TSessaoCurl&) = delete;

    CURL* Handle() const { return vHandle; }

    // pArquivoCA: a PEM file of certificate authorities; empty: the system's store.
    void DefineTls(const std::string& pArquivoCA);

    // pCancelado is asked while the transfer runs (about once a second at
    // least, also while nothing moves); true stops it (Cancelada).
    // pProgresso gets the bytes sent so far and the total to send (0 while
    // unknown). Either may be empty.
    void DefineAcompanhamento(std::function<bool()> pCancelado,
                              std::function<void(uint64_t, uint64_t)> pProgresso);

    // Called from a callback that is about to make libcurl stop: the failure
    // Executa reports. The first call wins.
    void Interrompe(TFalhaTransporte pTipo, const std::string& pMensagem);

    // Runs the transfer; the failure, or none when libcurl finished.
    std::optional<EFalhaTransporte> Executa();

private:
    static int Acompanha(void* pSessao, curl_off_t, curl_off_t, curl_off_t pTotalEnvio, curl_off_t pEnviados);

    CURL* vHandle = nullptr;
    std::unique_ptr<char[]> vErro;  // libcurl's error buffer
    std::function<bool()> vCancelado;
    std::function<void(uint64_t, uint64_t)> vProgresso;
    std::optional<EFalhaTransporte> vInterrupcao;
};

}  // namespace tv
