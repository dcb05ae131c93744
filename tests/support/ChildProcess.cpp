/*
 * Runs a callback in a forked child that leaves through _exit, then kills and reaps it, telling a
 * SIGKILL death from an earlier exit.
 */
#include "tests/support/ChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

pid_t ForkChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int code = 120;
    try {
        code = body();
    } catch (...) {
        code = 120;
    }
    _exit(code);
}

bool KillChild(pid_t pid) {
    // A pid of 0 or below, such as the -1 of a failed fork, would make kill signal whole groups of
    // processes.
    if (pid <= 0) return false;
    kill(pid, SIGKILL);
    int status = 0;
    pid_t reaped;
    do {
        reaped = waitpid(pid, &status, 0);
    } while (reaped == -1 && errno == EINTR);
    return reaped == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace testsupport
