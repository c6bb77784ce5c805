/*
 * Drives VolumeSetting components through button presses and checks that three things agree: the
 * stored integer percent, the label text and the fraction from groupVolume. Each setting built by
 * make has its own entity, label and click source, but both share the world's prefs, so the test
 * can show that one group's presses leave the other's key alone.
 */
#include <gtest/gtest.h>

#include "platform/media/audio_mix.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "platform/ui/text.h"
#include "platform/ui/volume_setting.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

class VolumeSettingTest : public testing::WorldTest {
protected:
    VolumeSetting& make(const char* group, const char* caption) {
        Entity& e = world->createEntity(caption);
        e.addComponent<Text>();
        VolumeSetting& v = e.addComponent<VolumeSetting>();
        v.group = group;
        v.caption = caption;
        v.label = e.getComponent<Text>();
        AudioSource& click = e.addComponent<AudioSource>();
        click.setPlayOnAwake(false);
        // The clip name carries the caption, so countPlayed can tell one setting's clicks from the
        // other's.
        click.setClip(*world->service<AudioLibrary>().add(std::string("click ") + caption, 0.1f));
        v.click = &click;
        // The frame runs only after group, caption, label and click are set, so the component is
        // not stepped half wired.
        frames(1);
        return v;
    }
    std::string label(const VolumeSetting& v) { return v.label->text; }
};

TEST_F(VolumeSettingTest, StepsAreStoredUnderTheGroupsOwnKeyClampedAndShown) {
    VolumeSetting& music = make("music", "MUSIC");
    VolumeSetting& effects = make("effects", "EFFECTS");
    EXPECT_EQ(label(music), "MUSIC 100%") << "both start full";
    EXPECT_FALSE(world->prefs().hasKey(kMusicVolumeKey)) << "nothing is stored before the player changes it";

    for (int i = 0; i < 3; ++i) music.Softer();
    EXPECT_EQ(world->prefs().getInt(kMusicVolumeKey), 70);
    EXPECT_EQ(label(music), "MUSIC 70%");
    EXPECT_FLOAT_EQ(groupVolume(world->prefs(), AudioGroup::Music), 0.7f);
    EXPECT_EQ(label(effects), "EFFECTS 100%") << "the other volume is its own";
    EXPECT_FALSE(world->prefs().hasKey(kEffectsVolumeKey));

    effects.Louder();
    EXPECT_EQ(world->prefs().getInt(kEffectsVolumeKey), 100) << "full stays full";
    // Ten presses take 100 down to 0 in steps of 10, and the last two must leave it there.
    for (int i = 0; i < 12; ++i) effects.Softer();
    EXPECT_EQ(world->prefs().getInt(kEffectsVolumeKey), 0) << "and silent stays silent";
    EXPECT_EQ(label(effects), "EFFECTS 0%");
    // One Louder and twelve Softer make 13: presses that hit an end still click.
    EXPECT_EQ(world->service<AudioSystem>().countPlayed("click EFFECTS"), 13u) << "each press clicks";

    // a store from elsewhere holds a value out of range: it reads as the nearest end
    world->prefs().setInt(kMusicVolumeKey, 250);
    EXPECT_EQ(music.percent(), 100);
    world->prefs().setInt(kMusicVolumeKey, -5);
    EXPECT_FLOAT_EQ(groupVolume(world->prefs(), AudioGroup::Music), 0.0f);
}

}  // namespace
}  // namespace sk
