#pragma once
// The wall clock the calendar reads: the system's, or one a test or scenario drives. It
// can be moved on by a span (a scenario's "clock +HOURS"), so a second day comes without
// waiting for it.

#include <chrono>
#include <functional>

#include "platform/calendar/round_trip_time.h"
#include "platform/core/world.h"

namespace sk {

class WallClock final : public WorldService {
public:
    explicit WallClock(World&) {}

    SystemTime now() const { return (source_ ? source_() : std::chrono::system_clock::now()) + shift_; }
    // Where the time comes from; empty: the system clock. The shift stays.
    void setSource(std::function<SystemTime()> source) { source_ = std::move(source); }
    void advance(std::chrono::system_clock::duration by) { shift_ += by; }

private:
    std::function<SystemTime()> source_;
    std::chrono::system_clock::duration shift_{0};
};

}  // namespace sk
