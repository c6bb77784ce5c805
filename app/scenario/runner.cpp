/*
 * Plays a parsed scenario against one world, a line at a time. play makes the world, has the host
 * check the names, then gives each command to run, which handles the general verbs itself and
 * passes the game's own to the host. Lines that take time go through frames to step, the one place
 * where the world advances and the timeout is tested. Failed checks collect in failures_ and do
 * not stop the play; a timeout does.
 */
#include "app/scenario/runner.h"

#include <cmath>
#include <sstream>

#include "platform/core/scene.h"

namespace sk::scenario {

namespace {
std::string shown(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

void Runner::fail(const Command& c, std::string expected, std::string actual) {
    addFailure(failures_, c, std::move(expected), std::move(actual));
}

// Reached only while play is on a line, so current_ is set and the timeout can be blamed on it. A
// line that plays no frames is never timed.
void Runner::step() {
    if (timeout_ && std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() > *timeout_) {
        timedOut_ = true;
        fail(*current_, "the run to end within " + shown(*timeout_) + " s of real time",
             "still on this line after " + shown(*timeout_) + " s");
        return;
    }
    // The host goes first so that the input it holds or the autopilot sets is in place for this
    // frame.
    host_.beforeFrame(*world_);
    float dt = 1.0f / static_cast<float>(fps_);
    world_->step(dt);
    // Adds up frame time, not the steady clock's time that the timeout uses.
    realTime_ += dt;
}

// Looks at timedOut_ before each frame, so a long wait ends at the frame that ran out of time.
void Runner::frames(long long n) {
    for (long long i = 0; i < n && !timedOut_; ++i) step();
}

Status Runner::play(const Scenario& s) {
    // The world is made before the first line, with the seed the lines before boot give
    // (they all stand before it; the last one counts, as when they run in turn).
    for (const Command& c : s.commands)
        if (c.verb == Verb::Seed) seed_ = static_cast<std::uint64_t>(c.integer("N", 1));
    auto made = host_.makeWorld(seed_);
    if (!made) return made.status();
    world_ = std::move(*made);
    world_->log().addSink(logs_);
    if (Status names = host_.checkNames(*world_, s); !names) return names;
    // Taken after the world is made and the names are checked, so that work does not count towards
    // the timeout.
    started_ = std::chrono::steady_clock::now();
    for (const Command& c : s.commands) {
        current_ = &c;
        run(c);
        if (timedOut_) break;
    }
    // The pointer leads into the caller's scenario, which may not outlive this call.
    current_ = nullptr;
    return Status();
}

void Runner::run(const Command& c) {
    World& w = *world_;
    switch (c.verb) {
    case Verb::Seed: seed_ = static_cast<std::uint64_t>(c.integer("N", 1)); return;
    case Verb::Fps: fps_ = static_cast<int>(c.integer("N", 60)); return;
    case Verb::Pref: w.prefs().setInt(c.word("KEY"), static_cast<std::int32_t>(c.integer("N"))); return;
    case Verb::PrefText: w.prefs().setString(c.word("KEY"), c.word("TEXT")); return;
    case Verb::Boot:
        // Restarts the random numbers at boot, so draws made while setting up do not shift the
        // game's.
        w.random().reseed(seed_);
        if (Status st = host_.boot(w, c.word("SCENE")); !st) fail(c, "the game boots", st.message());
        return;
    // Rounded to the nearest frame: at 60 a second, 0.5 s is 30 frames and 0.008 s is none.
    case Verb::Wait: frames(std::llround(c.number("SECONDS") * fps_)); return;
    case Verb::Frames: frames(c.integer("N")); return;
    case Verb::ExpectScene: {
        const std::string want = c.word("NAME");
        if (w.scenes().activeName() != want) fail(c, "scene " + want, "scene " + w.scenes().activeName());
        return;
    }
    case Verb::ExpectPref: {
        const std::string key = c.word("KEY");
        const long long want = c.integer("N");
        // an absent key reads as 0, as the game reads it
        if (w.prefs().getInt(key) != want) {
            // Tells a missing key from a stored 0, which getInt alone cannot show.
            std::string actual = w.prefs().hasKey(key) ? key + " = " + std::to_string(w.prefs().getInt(key))
                                                       : key + " is not stored";
            fail(c, key + " = " + c.word("N"), actual);
        }
        return;
    }
    case Verb::ExpectTimescale: {
        const double want = c.number("X");
        if (std::abs(w.clock().timeScale() - want) > 1e-4)
            fail(c, "time scale " + c.word("X"), "time scale " + shown(w.clock().timeScale()));
        return;
    }
    case Verb::ExpectLog:
        if (!logs_->contains(c.word("TEXT"))) fail(c, "a log line containing \"" + c.word("TEXT") + "\"", "none");
        return;
    case Verb::ExpectNoLog:
        if (logs_->contains(c.word("TEXT")))
            fail(c, "no log line containing \"" + c.word("TEXT") + "\"", "one was written");
        return;
    case Verb::AdsFill: case Verb::AdsLatency: case Verb::AdsOutcome: case Verb::AdsSecondaryInit:
    case Verb::ConsentMode: case Verb::ConsentAnswer: case Verb::ConsentUpdateDelay:
    case Verb::Clock: case Verb::Online: case Verb::Press: case Verb::Call: case Verb::Back: case Verb::Kill:
    case Verb::Die: case Verb::Pickup: case Verb::Autopilot: case Verb::InputAction: case Verb::InputPause:
    case Verb::InputAxis: case Verb::Teleport: case Verb::App: case Verb::ExpectText: case Verb::ExpectActive:
    case Verb::ExpectStatic: case Verb::ExpectField: case Verb::ExpectCount: case Verb::ExpectApart:
    case Verb::ExpectAd:
        // The host adds to the same list, so failures stay in line order.
        host_.run(w, c, failures_);
        return;
    }
}

} // namespace sk::scenario
