// libFuzzer target: the scenario reader.
#include "fuzz/harness/scenario_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)sk::fuzz::readScenarioInput(data, size);
    return 0;
}
