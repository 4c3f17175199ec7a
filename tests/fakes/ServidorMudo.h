#pragma once
// A server that takes connections and never answers: what a database server
// stuck before its handshake looks like to a client. It listens on 127.0.0.1
// at a free port, accepts every connection and keeps it open, reading and
// discarding whatever arrives, until it is destroyed.
//
// Thread-safe: one thread of its own serves; the destructor stops and joins
// it and closes every socket.
#include <thread>

namespace tv::teste {

class ServidorMudo {
public:
    ServidorMudo();
    ~ServidorMudo();
    ServidorMudo(const ServidorMudo&) = delete;
    ServidorMudo& operator=(const ServidorMudo&) = delete;

    int Porta() const { return vPorta; }

private:
    void Serve();

    int vEscuta = -1;
    int vPorta = 0;
    int vParada[2] = {-1, -1};  // a pipe whose write end wakes the thread to stop
    std::thread vThread;
};

}  // namespace tv::teste
