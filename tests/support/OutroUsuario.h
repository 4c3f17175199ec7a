#pragma once
// Another local user, for tests of what a process of another uid can do to
// the service's files: a child process that drops to the ids of "nobody"
// and runs one action.
//
// REQUIRES: the test runs as root (the test command does). The action runs
// in a forked child of a process with threads, so it may use only
// async-signal-safe calls (open, flock, close, ...): prepare paths first.
#include <sys/types.h>

#include <functional>

namespace tv::teste {

inline constexpr uid_t UidOutroUsuario = 65534;
inline constexpr gid_t GidOutroUsuario = 65534;

// Runs pAcao as that user and answers the child's exit code (pAcao's
// answer); -1 when the child could not become that user or ended by a
// signal.
int ExecutaComoOutroUsuario(const std::function<int()>& pAcao);

}  // namespace tv::teste
