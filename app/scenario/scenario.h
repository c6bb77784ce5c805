#pragma once
// Scenarios: a play-through written as one command a line, checked by `expect` lines.
// This file only reads the text; the runner plays it. See docs/scenarios.md.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

namespace sk::scenario {

struct Command {
    int line = 0;                    // 1-based line in the file
    std::string name;                // "wait", "press", "expect"...
    std::vector<std::string> args;   // words after the name, quotes removed
    std::string text;                // the line as written, for messages
};

struct Scenario {
    std::vector<Command> commands;
};

// Splits a line into words: blanks separate, double quotes hold a text with blanks,
// `#` outside quotes starts a comment. An unterminated quote is an error.
Result<std::vector<std::string>> splitWords(std::string_view line);

// Reads and checks every line: the command exists, its words are of the right number and
// form, and setup commands (seed, fps) come before boot while play commands come after.
// Errors read "line N: reason".
Result<Scenario> parse(std::string_view text);

// Number forms shared with the runner.
bool parseInt(std::string_view s, long long& out);
bool parseFloat(std::string_view s, double& out);

} // namespace sk::scenario
