#pragma once
// For tests of code that must never wait on a FIFO planted where it expects a
// regular file: runs the operation on a thread of its own and answers its
// result; when it has not ended within 10 s (held on the FIFO's open or read,
// which is the fault), pLibera runs (it closes the ends the test itself
// holds), the FIFO's other ends are opened to free the operation, it is
// waited for, and the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace tv::teste {

template <class Operacao>
auto SemEsperarNoFifo(const std::string& pFifo, Operacao pOperacao, const std::function<void()>& pLibera = {})
    -> decltype(pOperacao()) {
    auto execucao = std::async(std::launch::async, pOperacao);
    if (execucao.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        if (pLibera) pLibera();
        // A reader held on the open is freed by a writer, a writer by a
        // reader; one that reads on gets the end of the data once both close.
        const int leitor = ::open(pFifo.c_str(), O_RDONLY | O_NONBLOCK);
        const int escritor = ::open(pFifo.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(escritor);
        execucao.wait();
        ::close(leitor);
        ADD_FAILURE() << "the operation waited on the FIFO " << pFifo;
    }
    return execucao.get();
}

}  // namespace tv::teste
