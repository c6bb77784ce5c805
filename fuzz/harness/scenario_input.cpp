#include "fuzz/harness/scenario_input.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/scenario/scenario.h"

namespace sk::fuzz {

// A scenario that reads must say where each command came from: a line inside the file, in
// file order. Anything else is a fault of the reader, and stops the run.
Status readScenarioInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto scenario = scenario::parse(text);
    if (!scenario) return scenario.status();
    int lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    int previous = 0;
    for (const auto& command : scenario->commands) {
        if (command.line <= previous || command.line > lines || command.name.empty()) {
            std::fprintf(stderr, "command \"%s\" claims line %d of %d\n", command.text.c_str(), command.line, lines);
            std::abort();
        }
        previous = command.line;
    }
    return {};
}

} // namespace sk::fuzz
