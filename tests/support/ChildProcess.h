#pragma once
// ChildProcess: runs a piece of a test in a forked child process, for tests that must kill a
// process in the middle of its work (durability after SIGKILL). The child never returns into
// the test runner: it leaves through _exit, so no gtest state, atexit handler or leak check
// runs twice.

#include <sys/types.h>

#include <functional>

namespace testsupport {

// Forks; the child runs `body` and exits with its result (or 120 when it throws). The parent
// gets the child's pid, or -1 when fork failed. The body must not use gtest assertions.
pid_t ForkChild(const std::function<int()>& body);

// Sends SIGKILL to the child and reaps it. True when the child died of that signal, false when
// it had already ended on its own (or was not a child of ours).
bool KillChild(pid_t pid);

}  // namespace testsupport
