#pragma once
// Runs a program as a person runs it from a shell: its own process, its arguments, a folder
// to run in and extra environment, with what it writes to stdout and stderr kept.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sk::test_support {

struct ProgramRun {
    int exit = -1;  // 128 + the signal when a signal ended it
    std::string out, err;
};

struct ProgramPlace {
    std::filesystem::path cwd;                  // empty: this process's
    std::map<std::string, std::string> env;     // set over this process's environment
};

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const ProgramPlace& place = {});

} // namespace sk::test_support
