#pragma once
// A child process that plays against a store and reports through a pipe until the parent
// kills it.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sk::prefs_tests {

class Child {
public:
    explicit Child(const std::function<void(int report)>& body) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that died
            close(fds[0]);
            body(fds[1]);
            _exit(4);
        }
        close(fds[1]);
        reader_ = fds[0];
    }
    ~Child() {
        kill();
        close(reader_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // False once the child has gone quiet (died or closed its end).
    template <class T>
    bool read(T& out) {
        auto* bytes = reinterpret_cast<char*>(&out);
        for (std::size_t got = 0; got < sizeof out;) {
            ssize_t n = ::read(reader_, bytes + got, sizeof out - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Returns whether SIGKILL is what ended it.
    bool kill() {
        if (pid_ <= 0) return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int reader_ = -1;
};

// The child's side of the pipe; a parent that stopped listening ends the child.
inline void report(int fd, std::int32_t value) {
    if (write(fd, &value, sizeof value) != sizeof value) _exit(3);
}

} // namespace sk::prefs_tests
