#pragma once
// Plays a scenario against a running game: each command advances or drives the world,
// each `expect` compares what the game shows with what the line wants.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/scenario/scenario.h"
#include "platform/core/world.h"

namespace sk::scenario {

struct Failure {
    int line = 0;
    std::string command;
    std::string expected;
    std::string actual;
};

// Adds the failure of `c`: what it expected, what the run had.
inline void addFailure(std::vector<Failure>& failures, const Command& c, std::string expected, std::string actual) {
    failures.push_back({c.line, c.text, std::move(expected), std::move(actual)});
}

// What the runner needs from the program: how to make the world, what the game knows by
// name, and the game's own lines on top of the runner's (seed, fps, pref, boot, wait,
// frames, and the expectations of scene, pref, time scale and log).
class Host {
public:
    virtual ~Host() = default;
    // Made before the first line plays, with the seed the lines before boot set.
    virtual Result<std::unique_ptr<World>> makeWorld(std::uint64_t seed) = 0;
    // Every word of the lines that names something of the game (a type, a field, a static, a
    // dispatcher, a scene) is one the game has: else an error naming the line, the word and
    // the nearest name the game does have.
    virtual Status checkNames(World& world, const Scenario& s) = 0;
    // Called at `boot`; scene empty = build index 0.
    virtual Status boot(World& world, const std::string& scene) = 0;
    // Plays a line of the game's own; a check that does not hold, or an act that finds
    // nothing to act on, goes into failures.
    virtual void run(World& world, const Command& c, std::vector<Failure>& failures) = 0;
    // Called once per frame before the world steps (the autopilot, held inputs).
    virtual void beforeFrame(World&) {}
};

class Runner {
public:
    explicit Runner(Host& host) : host_(host) {}
    // A run that takes longer than this in real time stops on the line it is on, as a failure.
    void setTimeout(double realSeconds) { timeout_ = realSeconds; }

    // Plays every command; failures are collected, the play goes on after a failed expect.
    // An error (exit 2 for the program) when the game cannot be made or a name is unknown.
    Status play(const Scenario& s);

    const std::vector<Failure>& failures() const { return failures_; }
    World* world() const { return world_.get(); }
    double realTime() const { return realTime_; }
    std::uint64_t seed() const { return seed_; }
    bool timedOut() const { return timedOut_; }
    std::shared_ptr<CaptureSink> logs() const { return logs_; }

private:
    void run(const Command& c);
    void step();
    void frames(long long n);
    void fail(const Command& c, std::string expected, std::string actual);

    Host& host_;
    std::unique_ptr<World> world_;
    std::shared_ptr<CaptureSink> logs_ = std::make_shared<CaptureSink>();
    std::vector<Failure> failures_;
    std::uint64_t seed_ = 1;
    int fps_ = 60;
    double realTime_ = 0;
    std::optional<double> timeout_;
    std::chrono::steady_clock::time_point started_;
    const Command* current_ = nullptr;
    bool timedOut_ = false;
};

} // namespace sk::scenario
