#pragma once
// One input of the game fuzzer: the bytes as a scenario file, played through the real game
// over the shipped content with a fresh store in memory, for a bounded number of frames
// (every wait and frames line counts against one budget), and then written as the run's
// report. A fault of the game, or a report that is not JSON, stops the run.
//
// Shared by the fuzzer and by the test that replays the inputs it found.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/core/status.h"

namespace sk::fuzz {

// Frames one input may play, at whatever frame rate it asks for.
inline constexpr long long kGameFrameBudget = 240;

// content: the shipped content folder. Returns what the scenario reader or the run said.
Status playGameInput(const std::uint8_t* data, std::size_t size, const std::filesystem::path& content);

} // namespace sk::fuzz
