// libFuzzer target: the scene and prefab loader.
#include "fuzz/harness/scene_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)sk::fuzz::loadSceneInput(data, size);
    return 0;
}
