#pragma once
// Starting a helper program with an argument vector. No shell ever sees the arguments, so
// nothing in them (quotes, ';', '$(...)') can become a command.

#include <string>
#include <vector>

#include "platform/core/status.h"

namespace sk {

// argv[0] is looked up on PATH. Returns the child's process id.
Result<int> spawnProcess(const std::vector<std::string>& argv);
// Waits for the child and returns its exit status (-1 when it did not exit normally).
Result<int> waitProcess(int pid);
// Starts the program and reaps it in the background once it ends.
Status spawnDetached(const std::vector<std::string>& argv);

} // namespace sk
