#pragma once
// Claim times as text in the round-trip date format: 2026-12-23T10:28:03.0000000+01:00
// (seven fraction digits, the local offset; "Z" reads as UTC, the fraction is optional).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sk {

using SystemTime = std::chrono::system_clock::time_point;

// The time in local time with its UTC offset.
std::string formatRoundTrip(SystemTime t);
// Empty when the text is not in the format.
std::optional<SystemTime> parseRoundTrip(std::string_view text);

// The local calendar date of a time as yyyymmdd, so later days compare greater.
int localDateKey(SystemTime t);

}  // namespace sk
