#pragma once
// A full file system at a folder, seen by the calling thread alone: the
// thread moves to a mount namespace of its own (nothing it mounts there
// reaches the machine's other processes, tests or the Firebird server),
// mounts a small tmpfs over the folder, makes the files given there (empty,
// mode 0640) and then takes every free inode, so no new name can be made
// in it (ENOSPC) while those files can still be written. The folder's
// earlier content is hidden while the tmpfs stands. The processes the
// thread starts (fork, exec) see the same.
//
// The release unmounts the tmpfs (what was written there goes with it); the
// thread stays in its own namespace, which holds the same mounts as the
// machine's.
//
// REQUIRES: the test runs as root (the test command does); the folder
// exists. Raises std::runtime_error naming the call that failed.
#include <string>
#include <vector>

namespace tv::teste {

class SistemaArquivosCheio {
public:
    explicit SistemaArquivosCheio(const std::string& pPasta, const std::vector<std::string>& pArquivos = {});
    ~SistemaArquivosCheio();
    SistemaArquivosCheio(const SistemaArquivosCheio&) = delete;
    SistemaArquivosCheio& operator=(const SistemaArquivosCheio&) = delete;

private:
    std::string vPasta;
};

}  // namespace tv::teste
