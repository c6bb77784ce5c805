#pragma once
// Scenarios: a play-through written as one command a line, checked by `expect` lines.
// This file only reads the text, against the table in grammar.h; the runner plays it. See
// docs/scenarios.md.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenario/grammar.h"
#include "platform/core/status.h"

namespace sk::scenario {

struct Command {
    int line = 0;                    // 1-based line in the file
    std::string name;                // "wait", "press", "expect"...
    std::vector<std::string> args;   // words after the name, quotes removed
    std::string text;                // the line as written, for messages
    Verb verb = Verb::Wait;          // the form of the table the line is
    std::vector<const Slot*> slots;  // the slot each word filled, beside args

    // The word that filled the slot of that name ("SECONDS"; a choice written out in the
    // usage goes by what it is, "the network"), if the line has it.
    const std::string* arg(std::string_view slotName) const;
    std::string word(std::string_view slotName, std::string fallback = {}) const;
    double number(std::string_view slotName, double fallback = 0) const;
    long long integer(std::string_view slotName, long long fallback = 0) const;
};

struct Scenario {
    std::vector<Command> commands;
};

// Splits a line into words: blanks separate, double quotes hold a text with blanks,
// `#` outside quotes starts a comment. An unterminated quote is an error.
Result<std::vector<std::string>> splitWords(std::string_view line);

// Reads and checks every line against the table: the command exists, its words are of the
// right number, form and range, and setup commands (seed, fps) come before boot while play
// commands come after. Errors read "line N: reason"; a word that is not one the line takes
// is named with the nearest one it does. A text with no command at all is an error too.
Result<Scenario> parse(std::string_view text);

// Number forms shared with the runner.
bool parseInt(std::string_view s, long long& out);
bool parseFloat(std::string_view s, double& out);

} // namespace sk::scenario
