/*
 * Starts child processes and collects their exit status. spawnDetached spawns on the calling
 * thread, so a failure to start reaches the caller, then leaves the wait to a detached thread
 * whose result is dropped.
 */
#include "platform/device/process.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace sk {

Result<int> spawnProcess(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return Status::error("no program to start");
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow argv's strings, so argv must stay unchanged until the spawn call
    // returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns its error number, so rc is used here and not errno.
    if (rc != 0) return Status::error("cannot start '" + argv[0] + "': " + std::strerror(rc));
    return static_cast<int>(pid);
}

Result<int> waitProcess(int pid) {
    int status = 0;
    // A signal can interrupt the wait with EINTR; the loop then waits again.
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0)
        if (errno != EINTR) return Status::error(std::string("waiting for a helper failed: ") + std::strerror(errno));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Status spawnDetached(const std::vector<std::string>& argv) {
    auto pid = spawnProcess(argv);
    if (!pid) return pid.status();
    // the browser launcher may run for as long as the browser does; never block a frame on it
    std::thread([p = *pid] { (void)waitProcess(p); }).detach();
    return {};
}

} // namespace sk
