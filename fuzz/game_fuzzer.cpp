// libFuzzer target: a scenario played through the real game, and its report.
#include <cstdlib>

#include "fuzz/harness/game_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* content = std::getenv("SKIRMISH_CONTENT");
    (void)sk::fuzz::playGameInput(data, size, content && *content ? content : SKIRMISH_CONTENT_DIR);
    return 0;
}
