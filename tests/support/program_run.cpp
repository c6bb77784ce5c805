/*
 * Spawns a program with its output redirected into two temporary files, waits for it to end, then
 * reads both back. With files rather than pipes, the child can't stall on a full pipe while the
 * parent is still waiting. If the spawn fails, exit stays -1 and both outputs are empty.
 */
#include "tests/support/program_run.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sk::test_support {

namespace {

std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    // The child wrote through a duplicate that shares this file offset, so reading has to go back
    // to the start.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return out;
}

// An unnamed file for the child's output: no name to clash with another run's.
int scratchFile() {
    std::FILE* f = std::tmpfile();
    // The duplicate keeps the nameless file open after fclose closes the original descriptor.
    int fd = dup(fileno(f));
    std::fclose(f);
    return fd;
}

}  // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const ProgramPlace& place) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Inherited entries that place.env also sets are left out, so the new value replaces the
        // old one.
        if (!place.env.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : place.env) env.push_back(name + "=" + value);
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
    // Pointers are taken once env is complete, since a later push_back could move the strings.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const int out = scratchFile(), err = scratchFile();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out, 1);
    posix_spawn_file_actions_adddup2(&files, err, 2);
    if (!place.cwd.empty()) posix_spawn_file_actions_addchdir_np(&files, place.cwd.c_str());
    ProgramRun ran;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by signal 9 gives 137.
        ran.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&files);
    ran.out = readAll(out);
    ran.err = readAll(err);
    return ran;
}

} // namespace sk::test_support
