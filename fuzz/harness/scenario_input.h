#pragma once
// One input of the scenario reader fuzzer: the bytes as a scenario file. Returns what the
// reader said; a reading that breaks its own promises aborts.

#include <cstddef>
#include <cstdint>

#include "platform/core/status.h"

namespace sk::fuzz {

Status readScenarioInput(const std::uint8_t* data, std::size_t size);

} // namespace sk::fuzz
