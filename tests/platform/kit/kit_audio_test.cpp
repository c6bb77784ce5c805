// Sounds played at a point: each is heard there, and the entities that carry them are
// switched off once the clip has played and used again, so a fight makes no new ones.

#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/kit/kit_audio.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_system.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

class KitAudioTest : public testing::WorldTest {
protected:
    KitAudioTest() { shot = *world->service<AudioLibrary>().add("Shot", 0.25f); }

    int carriers(bool active) const {
        int n = 0;
        for (const auto& e : world->entities())
            if (e->name() == "One shot audio" && !e->destroyed() && e->activeInHierarchy() == active) ++n;
        return n;
    }

    ClipRef shot;
};

TEST_F(KitAudioTest, ABurstTakesAnEntityPerSoundAndLaterSoundsUseTheFinishedOnes) {
    for (int i = 0; i < 3; ++i) playClipAt(*world, shot, vec3(static_cast<float>(i), 0, 5), 0.5f);
    EXPECT_EQ(carriers(true), 3);
    const PlayedSound* last = world->service<AudioSystem>().lastPlayed();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->clip, "Shot");
    EXPECT_FLOAT_EQ(last->volume, 0.5f);

    frames(30);  // 0.5 s: past the clip and its tenth of a second
    EXPECT_EQ(carriers(true), 0);
    EXPECT_EQ(carriers(false), 3);

    // two more, elsewhere: two of the three come back, moved to the new point
    playClipAt(*world, shot, vec3(10, 0, 0));
    playClipAt(*world, shot, vec3(20, 0, 0));
    EXPECT_EQ(carriers(true), 2);
    EXPECT_EQ(carriers(false), 1);
    int atNewPoints = 0;
    for (const auto& e : world->entities())
        if (e->name() == "One shot audio" && e->activeInHierarchy() && e->transform().position().x >= 10) ++atNewPoints;
    EXPECT_EQ(atNewPoints, 2);
    EXPECT_EQ(world->service<AudioSystem>().countPlayed("Shot"), 5u);

    // one destroyed while it waits is not used again; the two that finish meanwhile are
    for (const auto& e : world->entities())
        if (e->name() == "One shot audio" && !e->activeInHierarchy()) world->destroy(*e);
    frames(30);
    playClipAt(*world, shot, vec3(0));
    EXPECT_EQ(carriers(true), 1);
    EXPECT_EQ(carriers(false), 1);
}

// Entities made ahead of need outlast a scene load, which cuts what they were playing.
TEST_F(KitAudioTest, ReservedEntitiesOutlastALoadThatCutsTheirSounds) {
    world->scenes().setBuildList({{"Empty", [](World&) { return Status{}; }}});
    reserveClipsAtPoint(*world, 4);
    EXPECT_EQ(carriers(false), 4);
    const std::size_t made = world->entities().size();
    playClipAt(*world, shot, vec3(1, 0, 0));
    playClipAt(*world, shot, vec3(2, 0, 0));
    EXPECT_EQ(world->entities().size(), made) << "a reserved entity plays each";
    EXPECT_EQ(carriers(true), 2);

    ASSERT_TRUE(world->scenes().loadNow("Empty"));
    frames(1);
    EXPECT_EQ(carriers(true), 0);
    EXPECT_EQ(carriers(false), 4);
    for (const auto& e : world->entities())
        if (auto* source = e->getComponent<AudioSource>()) {
            EXPECT_FALSE(source->isPlaying());
        }
}

}  // namespace
}  // namespace sk
