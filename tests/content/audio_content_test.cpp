// The shipped sounds: every clip of the clip list is a file the game can play, as long as
// its header says, heard, small, and the looping ones join without a click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/media/audio_clip.h"
#include "platform/media/clip_file.h"
#include "tests/content/content_world.h"

namespace sk::testing {
namespace {

// What loops in the content: the mission and menu music, the rotor and the drone.
const std::set<std::string> kLoops = {"music_menu",       "music_training_ground", "music_desert_outpost",
                                      "music_harbour_docks", "music_city_ruins",   "heli_rotor", "drone_hum"};

TEST(AudioContent, EveryClipIsAPlayableFileAsLongAsItsHeaderSaysHeardAndLoopsJoin) {
    ContentWorld cw = makeContentWorld();
    const AudioLibrary& library = cw.world->service<AudioLibrary>();
    ASSERT_GT(library.size(), 60u);
    std::uintmax_t bytes = 0;
    for (const auto& [name, clip] : library.clips()) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(clip->file.empty());
        bytes += std::filesystem::file_size(clip->file);
        auto pcm = decodeClip(clip->file);
        ASSERT_TRUE(pcm.ok()) << pcm.error();
        EXPECT_EQ(pcm->info.channels, 1) << "mono, so that it can be placed in space";
        EXPECT_FLOAT_EQ(clip->length, static_cast<float>(pcm->info.seconds())) << "the wait is the sound";
        int peak = 0;
        for (std::int16_t s : pcm->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 32768 / 10) << "heard";
        EXPECT_EQ(clip->group == AudioGroup::Music, name.rfind("music_", 0) == 0);
        if (kLoops.count(name)) {
            // the step from the end to the start is like the steps around it, not a click
            const auto& s = pcm->samples;
            std::vector<int> around;
            for (std::size_t i = 1; i < 200; ++i) around.push_back(std::abs(s[i] - s[i - 1]));
            for (std::size_t i = s.size() - 200; i < s.size(); ++i) around.push_back(std::abs(s[i] - s[i - 1]));
            std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
            EXPECT_LE(std::abs(s.front() - s.back()), 4 * around[around.size() / 2]) << "the end runs into the start";
        }
    }
    EXPECT_LT(bytes, 3u << 20) << "a few MB at most";
}

}  // namespace
}  // namespace sk::testing
