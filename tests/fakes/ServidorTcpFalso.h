#pragma once
// A TCP server on 127.0.0.1 (a free port) that misbehaves on purpose, for the
// transport faults a client must survive: it reads a given number of bytes
// from each connection it accepts and then either resets the connection
// (Reinicia: an RST, as a peer that drops a request mid-body) or stops
// reading and holds the connection open without a word (ParaDeLer: a stalled
// server, or one that never sends its greeting). It never answers.
//
// Thread-safe: one thread of its own serves every connection; the counters
// may be read from any thread. The destructor closes everything and joins it.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tv::teste {

class ServidorTcpFalso {
public:
    enum class TComportamento { Reinicia, ParaDeLer };

    explicit ServidorTcpFalso(TComportamento pComportamento, uint64_t pBytesAntes = 0);
    ~ServidorTcpFalso();
    ServidorTcpFalso(const ServidorTcpFalso&) = delete;
    ServidorTcpFalso& operator=(const ServidorTcpFalso&) = delete;

    int Porta() const { return vPorta; }
    std::string Url() const;  // "http://127.0.0.1:<port>"
    int Conexoes() const { return vConexoes; }
    uint64_t BytesRecebidos() const { return vBytes; }

private:
    void Serve();

    TComportamento vComportamento;
    uint64_t vBytesAntes;
    int vEscuta = -1;
    int vParada = -1;  // eventfd: the destructor wakes the thread with it
    int vPorta = 0;
    std::atomic<int> vConexoes{0};
    std::atomic<uint64_t> vBytes{0};
    std::thread vThread;
};

}  // namespace tv::teste
