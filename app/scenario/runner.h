#pragma once
// Plays a scenario against a running game: each command advances or drives the world,
// each `expect` compares what the game shows with what the line wants.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/scenario/scenario.h"
#include "platform/core/world.h"

namespace sk::scenario {

struct Failure {
    int line = 0;
    std::string command;
    std::string expected;
    std::string actual;
};

// What the runner needs from the program: how to make the world, and the game-specific
// commands and checks it adds on top of the generic ones.
class Host {
public:
    virtual ~Host() = default;
    // Called at `boot` with the settings collected before it; scene empty = build index 0.
    virtual Status boot(World& world, const std::string& scene) = 0;
    virtual std::unique_ptr<World> makeWorld(std::uint64_t seed) = 0;
    // Game commands ("press", "kill", ...). Return false if the name is not theirs.
    virtual bool run(World& world, const Command& c, std::vector<Failure>& failures) = 0;
    // Game checks ("expect text ...", "expect ad ..."). Return false if not theirs.
    virtual bool check(World& world, const Command& c, std::vector<Failure>& failures) = 0;
    // Called once per frame before the world steps (the autopilot, held inputs).
    virtual void beforeFrame(World&) {}
};

class Runner {
public:
    explicit Runner(Host& host) : host_(host) {}
    // Plays every command; failures are collected, the play goes on after a failed expect.
    Status play(const Scenario& s);

    const std::vector<Failure>& failures() const { return failures_; }
    World* world() const { return world_.get(); }
    double realTime() const { return realTime_; }
    std::shared_ptr<CaptureSink> logs() const { return logs_; }

private:
    World& ensureWorld();
    void step();
    bool generic(const Command& c);
    bool genericCheck(const Command& c);
    void fail(const Command& c, std::string expected, std::string actual);

    Host& host_;
    std::unique_ptr<World> world_;
    std::shared_ptr<CaptureSink> logs_ = std::make_shared<CaptureSink>();
    std::vector<Failure> failures_;
    std::uint64_t seed_ = 1;
    int fps_ = 60;
    double realTime_ = 0;
};

} // namespace sk::scenario
