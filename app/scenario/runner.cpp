#include "app/scenario/runner.h"

#include <cmath>
#include <sstream>

#include "platform/core/scene.h"

namespace sk::scenario {

namespace {
std::string fmt(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

World& Runner::ensureWorld() {
    if (!world_) {
        world_ = host_.makeWorld(seed_);
        world_->log().addSink(logs_);
    }
    return *world_;
}

void Runner::fail(const Command& c, std::string expected, std::string actual) {
    failures_.push_back({c.line, c.text, std::move(expected), std::move(actual)});
}

void Runner::step() {
    host_.beforeFrame(*world_);
    float dt = 1.0f / static_cast<float>(fps_);
    world_->step(dt);
    realTime_ += dt;
}

Status Runner::play(const Scenario& s) {
    for (const Command& c : s.commands) {
        if (generic(c)) continue;
        if (c.name == "expect") {
            if (genericCheck(c)) continue;
            if (host_.check(ensureWorld(), c, failures_)) continue;
            return Status::error("line " + std::to_string(c.line) + ": this game cannot check '" + c.text + "'");
        }
        if (!host_.run(ensureWorld(), c, failures_))
            return Status::error("line " + std::to_string(c.line) + ": this game cannot run '" + c.text + "'");
    }
    return Status();
}

bool Runner::generic(const Command& c) {
    const auto& a = c.args;
    if (c.name == "seed") {
        long long v = 0;
        parseInt(a[0], v);
        seed_ = static_cast<std::uint64_t>(v);
        return true;
    }
    if (c.name == "fps") {
        long long v = 60;
        parseInt(a[0], v);
        fps_ = static_cast<int>(v);
        return true;
    }
    if (c.name == "pref") {
        long long v = 0;
        parseInt(a[1], v);
        ensureWorld().prefs().setInt(a[0], static_cast<std::int32_t>(v));
        return true;
    }
    if (c.name == "pref-text") {
        ensureWorld().prefs().setString(a[0], a[1]);
        return true;
    }
    if (c.name == "boot") {
        World& w = ensureWorld();
        w.random().reseed(seed_);
        if (Status st = host_.boot(w, a.empty() ? std::string() : a[0]); !st) {
            fail(c, "the game boots", st.message());
        }
        return true;
    }
    if (c.name == "wait") {
        double secs = 0;
        parseFloat(a[0], secs);
        long long n = std::llround(secs * fps_);
        for (long long i = 0; i < n; ++i) step();
        return true;
    }
    if (c.name == "frames") {
        long long n = 0;
        parseInt(a[0], n);
        for (long long i = 0; i < n; ++i) step();
        return true;
    }
    return false;
}

bool Runner::genericCheck(const Command& c) {
    const std::string& what = c.args[0];
    World& w = ensureWorld();
    if (what == "scene") {
        const std::string& want = c.args[1];
        if (w.scenes().activeName() != want) fail(c, "scene " + want, "scene " + w.scenes().activeName());
        return true;
    }
    if (what == "pref") {
        long long want = 0;
        parseInt(c.args[2], want);
        const std::string& key = c.args[1];
        // an absent key reads as 0, as the game reads it
        if (w.prefs().getInt(key) != want) {
            std::string actual = w.prefs().hasKey(key) ? key + " = " + std::to_string(w.prefs().getInt(key))
                                                       : key + " is not stored";
            fail(c, key + " = " + c.args[2], actual);
        }
        return true;
    }
    if (what == "timescale") {
        double want = 0;
        parseFloat(c.args[1], want);
        if (std::abs(w.clock().timeScale() - want) > 1e-4)
            fail(c, "time scale " + c.args[1], "time scale " + fmt(w.clock().timeScale()));
        return true;
    }
    if (what == "log" || what == "no-log") {
        bool found = logs_->contains(c.args[1]);
        if (what == "log" && !found) fail(c, "a log line containing \"" + c.args[1] + "\"", "none");
        if (what == "no-log" && found) fail(c, "no log line containing \"" + c.args[1] + "\"", "one was written");
        return true;
    }
    return false;
}

} // namespace sk::scenario
