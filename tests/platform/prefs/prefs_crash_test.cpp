// Kills in the middle of play. A child process plays missions and the weapon shop on a real
// store, one World frame at a time, reporting each frame once its commit has returned, and
// is killed with SIGKILL at a seeded moment; then again on the same store, round after
// round. Every reopened store must be valid, hold every frame the child saw committed, and
// keep the shop's books: no weapon owned without its price paid, no price paid without the
// weapon.
//
// SKIRMISH_KILL_ROUNDS sets the number of rounds (100 here, 2000 in scripts/soak) and
// SKIRMISH_KILL_SEED the seed (1).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "tests/platform/prefs/child_process.h"
#include "tests/platform/prefs/prefs_test_files.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using prefs_tests::PrefValues;

// ---- The play: deterministic from its seed, so the parent can replay any round ----------------

constexpr int kWeapons = 12;
constexpr std::int32_t kStartCash = 500;

std::int32_t price(int weapon) { return 150 + 75 * weapon; }
std::int32_t missionReward(std::int32_t mission) { return 120 + (mission * 37) % 200; }
std::string weaponKey(int weapon) { return "Weapon_" + std::to_string(weapon); }

std::int32_t priceOfTheLot() {
    std::int32_t sum = 0;
    for (int w = 0; w < kWeapons; ++w) sum += price(w);
    return sum;
}

// One frame of play: most frames end a mission with its reward, some visit the shop. A
// player who owns every weapon sells the lot back, so the shop never runs out of purchases
// and a sale is one frame of thirteen writes. Returns whether the shop sold or bought, which
// it saves at once.
bool playFrame(PrefsStore& store, Random& random) {
    store.setInt("Frame", store.getInt("Frame") + 1);
    int roll = random.range(0, 4);
    if (roll != 3) {
        std::int32_t mission = store.getInt("Missions");
        store.setInt("Missions", mission + 1);
        store.setInt("Cash", store.getInt("Cash", kStartCash) + missionReward(mission));
    }
    if (roll < 2) return false;

    std::int32_t cash = store.getInt("Cash", kStartCash);
    bool ownsAll = true;
    for (int w = 0; w < kWeapons; ++w) ownsAll = ownsAll && store.getInt(weaponKey(w)) == 1;
    if (ownsAll) {
        for (int w = 0; w < kWeapons; ++w) store.deleteKey(weaponKey(w));
        store.setInt("Refunds", store.getInt("Refunds") + 1);
        store.setInt("Cash", cash + priceOfTheLot());
        return true;
    }
    int weapon = random.range(0, kWeapons);
    if (store.getInt(weaponKey(weapon)) == 1 || cash < price(weapon)) return false;
    store.setInt(weaponKey(weapon), 1);
    store.setInt("Cash", cash - price(weapon));
    return true;
}

// What is wrong with the books of stored values, or empty: the cash must be the start, plus
// every reward, minus the price of every weapon owned (a sale refunds what the lot cost).
std::string booksProblem(const PrefValues& values) {
    auto number = [&](const std::string& key, std::int32_t fallback) {
        auto it = values.find(key);
        return it == values.end() ? fallback : std::get<std::int32_t>(it->second);
    };
    std::int64_t expected = kStartCash;
    for (std::int32_t m = 0; m < number("Missions", 0); ++m) expected += missionReward(m);
    for (int w = 0; w < kWeapons; ++w)
        if (number(weaponKey(w), 0) == 1) expected -= price(w);
    std::int32_t cash = number("Cash", kStartCash);
    if (cash == expected) return {};
    return "Cash " + std::to_string(cash) + " but the rewards and the weapons owned make " +
           std::to_string(expected);
}

// The player in the child: plays a frame in each update, as the game's menu and missions do.
class Player : public Component {
public:
    Random* random = nullptr;
    void update() override {
        if (playFrame(world().prefs(), *random)) world().prefs().save();
    }
};

// ---- The rounds ------------------------------------------------------------------------------

int fromEnvironment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

struct KillPlan {
    int reportsFirst;  // frames the child reports before the kill is timed (0: from the start)
    int pauseMicros;   // then this long before the kill
};

KillPlan planKill(Random& random, int round) {
    int reportsFirst = round > 0 && random.range(0, 8) == 0 ? 0 : random.range(1, 30);
    int pauseMicros = random.range(0, 3) == 0 ? 0 : random.range(0, 2500);
    return {reportsFirst, pauseMicros};
}

class PrefsCrashTest : public ::testing::Test {
protected:
    PrefsCrashTest() { log.addSink(sink); }

    // Plays one round in a child and kills it; returns the last frame the child reported.
    std::int32_t playAndKill(std::uint64_t seed, const KillPlan& plan, std::int32_t lastCommitted) {
        prefs_tests::Child child([&](int fd) {
            Log quiet;
            auto backend = openSqlitePrefs(path, quiet);
            if (!backend) _exit(2);
            WorldOptions options;
            options.prefs = std::move(*backend);
            World world(std::move(options));
            Random random(seed);
            world.createEntity("player").addComponent<Player>().random = &random;
            for (;;) {
                world.step(1.0f / 60.0f);
                prefs_tests::report(fd, world.prefs().getInt("Frame"));
            }
        });
        std::int32_t frame = 0;
        for (int i = 0; i < plan.reportsFirst && child.read(frame); ++i) lastCommitted = frame;
        std::this_thread::sleep_for(std::chrono::microseconds(plan.pauseMicros));
        EXPECT_TRUE(child.kill()) << "the child ended before the kill";
        while (child.read(frame)) lastCommitted = frame;  // reports still in the pipe
        return lastCommitted;
    }

    fs::path path;
    prefs_tests::ScratchDir dir;
    Log log;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
};

TEST_F(PrefsCrashTest, EveryKilledRunLeavesAValidStoreWithEveryCommittedFrameAndBalancedBooks) {
    const int rounds = fromEnvironment("SKIRMISH_KILL_ROUNDS", 100);
    const auto seed = static_cast<std::uint64_t>(fromEnvironment("SKIRMISH_KILL_SEED", 1));
    path = dir / "prefs.db";
    Random planner(seed);
    PrefValues before;  // the store as the last round left it
    int purchasesSeen = 0;

    for (int round = 0; round < rounds; ++round) {
        const std::uint64_t roundSeed = seed * 1000003u + static_cast<std::uint64_t>(round);
        const KillPlan plan = planKill(planner, round);
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed) + ": kill after " +
                     std::to_string(plan.reportsFirst) + " frames and " + std::to_string(plan.pauseMicros) + " us");
        const std::int32_t startFrame = before.count("Frame") ? std::get<std::int32_t>(before.at("Frame")) : 0;
        const std::int32_t lastReported = playAndKill(roundSeed, plan, startFrame);

        sink->clear();
        auto backend = openSqlitePrefs(path, log);
        ASSERT_TRUE(backend.ok()) << backend.error();
        PrefsStore store(std::move(*backend), log);
        ASSERT_TRUE(sink->lines().empty()) << sink->lines().front().text;
        const PrefValues disk = store.entries();
        const std::int32_t frame = store.getInt("Frame");
        ASSERT_TRUE(frame == lastReported || frame == lastReported + 1)
            << "the store holds frame " << frame << ", the child reported frame " << lastReported << " committed";
        ASSERT_EQ(booksProblem(disk), "");

        // The child's frames replayed from the round's start must arrive at exactly the disk.
        PrefsStore replay(makeMemoryPrefs(), log);
        for (const auto& [key, value] : before) replay.setInt(key, std::get<std::int32_t>(value));
        Random random(roundSeed);
        while (replay.getInt("Frame") < frame) purchasesSeen += playFrame(replay, random) ? 1 : 0;
        ASSERT_EQ(replay.entries(), disk);
        before = disk;
    }
    ASSERT_GT(purchasesSeen, rounds / 2) << "the rounds hardly reached the shop";
    std::printf("kills survived: %d of %d (seed %llu), shop visits with a sale or purchase: %d\n", rounds, rounds,
                static_cast<unsigned long long>(seed), purchasesSeen);
}

} // namespace
} // namespace sk
