#pragma once
// One input of the scene and prefab loader fuzzer. The bytes up to the first NUL are a scene
// file; each NUL-separated part after it is a prefab file the scene can instance as
// "p0.json", "p1.json"... A scene that loads is then dumped and played for a frame, so the
// built objects are used, not only made.
//
// Shared by the fuzzer and by the test that replays the inputs it found.

#include <cstddef>
#include <cstdint>

#include "platform/core/status.h"

namespace sk::fuzz {

Status loadSceneInput(const std::uint8_t* data, std::size_t size);

} // namespace sk::fuzz
