/*
 * Drives an audio source through a world whose frames the tests step by hand, then checks what the
 * source reports and what the audio system has recorded. A test makes a source, gives it a clip,
 * starts it and steps a counted number of frames, so an end of playback can be pinned to one
 * frame. At 60 frames a second the one-second clip lasts 60 frames and the quarter-second one 15,
 * and most of the frame counts follow from those two numbers. The last two tests leave playback
 * aside and check how clips and clip lists are read from JSON names and written back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "tests/support/field_reading.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

// Registers its two clips before a test body runs, so a test that adds clips of its own must pick
// names other than LetsGo and Shot.
class AudioTest : public testing::WorldTest {
protected:
    AudioTest() {
        oneSecond = *library().add("LetsGo", 1.0f);
        shot = *library().add("Shot", 0.25f);
    }
    AudioLibrary& library() { return world->service<AudioLibrary>(); }
    AudioSystem& audio() { return world->service<AudioSystem>(); }
    // Play-on-awake is turned off before a clip is set, so the record holds just the sounds a test
    // starts itself. Entity names may repeat, as the loops that call this several times rely on.
    AudioSource& source(const char* name = "Source") {
        AudioSource& s = world->createEntity(name).addComponent<AudioSource>();
        s.setPlayOnAwake(false);
        return s;
    }

    ClipRef oneSecond, shot;
};

TEST_F(AudioTest, SoldierSourceKeepsEveryPropertyAndScenesOutOfRangeReadInRange) {
    AudioSource& s = source();
    s.setVolume(0.7f);
    s.setSpatialBlend(1);
    s.setPitch(1);
    s.setDopplerLevel(0);
    s.setBypassEffects(true);
    s.setBypassListenerEffects(true);
    s.setBypassReverbZones(true);
    s.setMaxDistance(10);
    s.setRolloffMode(RolloffMode::Linear);
    EXPECT_FLOAT_EQ(s.volume(), 0.7f);
    EXPECT_FLOAT_EQ(s.spatialBlend(), 1);
    EXPECT_FLOAT_EQ(s.dopplerLevel(), 0);
    EXPECT_TRUE(s.bypassEffects() && s.bypassListenerEffects() && s.bypassReverbZones());
    EXPECT_FLOAT_EQ(s.maxDistance(), 10);
    EXPECT_EQ(s.rolloffMode(), RolloffMode::Linear);
    EXPECT_FALSE(s.playOnAwake());

    // Values outside a property's range are pulled to its nearest end instead of being refused:
    // volume 2 reads 1, blend -1 reads 0, pitch 9 reads 3 and Doppler level 8 reads 5.
    s.setVolume(2);
    s.setSpatialBlend(-1);
    s.setPitch(9);
    s.setDopplerLevel(8);
    EXPECT_FLOAT_EQ(s.volume(), 1);
    EXPECT_FLOAT_EQ(s.spatialBlend(), 0);
    EXPECT_FLOAT_EQ(s.pitch(), 3);
    EXPECT_FLOAT_EQ(s.dopplerLevel(), 5);
}

TEST_F(AudioTest, PlayAndOneShotAreRecordedWithSourceTimeAndKind) {
    AudioSource& s = source("Voice");
    s.setVolume(0.5f);
    // 30 frames at 60 a second put the clock at 0.5 s, which is the time the record must carry.
    frames(30);
    s.setClip(oneSecond);
    s.play();
    s.playOneShot(shot, 0.5f);
    s.playOneShot(nullptr);  // a missing clip is silence
    AudioSource& silent = source("Silent");
    // This source has no clip, so its play leaves no entry. With the null one-shot above also
    // skipped, two of the four calls are recorded.
    silent.play();

    ASSERT_EQ(audio().played().size(), 2u);
    const PlayedSound& p = audio().played()[0];
    EXPECT_EQ(p.clip, "LetsGo");
    EXPECT_EQ(p.source, "Voice");
    EXPECT_NEAR(p.time, 0.5, 1e-5);
    EXPECT_FALSE(p.oneShot);
    EXPECT_FLOAT_EQ(p.volume, 0.5f);
    const PlayedSound& o = audio().played()[1];
    EXPECT_EQ(o.clip, "Shot");
    EXPECT_TRUE(o.oneShot);
    // A one-shot's own volume multiplies the source's: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(o.volume, 0.25f);
    EXPECT_EQ(audio().countPlayed("Shot"), 1u);
}

TEST_F(AudioTest, TheRecordKeepsTheLastSoundsInOrderAndCountsEveryOne) {
    // A long session plays without end: the record turns round instead of growing.
    Entity& soldier = world->createEntity("Soldier");
    // The gun is a child of the soldier so that the record must name its source by the whole path,
    // Soldier/Gun, and not by the entity's name alone.
    Entity& gun = world->createEntity("Gun", &soldier.transform());
    AudioSource& s = gun.addComponent<AudioSource>();
    s.setPlayOnAwake(false);
    // Three full turns and 7 more, so the oldest kept sound does not fall on a turn's boundary and
    // a reader that ignored the wrap would give the wrong order.
    const std::size_t total = 3 * AudioSystem::kKept + 7;
    for (std::size_t i = 0; i < total; ++i) {
        // The volume and the clip together label each sound by its number i, which lets the loop
        // below tell exactly which ones were kept.
        s.setVolume(static_cast<float>(i % 100) / 100);
        s.playOneShot(i % 2 ? shot : oneSecond);
    }
    const auto& played = audio().played();
    ASSERT_EQ(played.size(), AudioSystem::kKept);
    for (std::size_t k = 0; k < played.size(); ++k) {
        // The entry at k = 0 is sound number 2 * kKept + 7, the first one not yet overwritten, and
        // the last entry is number total - 1.
        const std::size_t i = total - AudioSystem::kKept + k;  // oldest kept first
        EXPECT_EQ(played[k].clip, i % 2 ? "Shot" : "LetsGo") << k;
        EXPECT_FLOAT_EQ(played[k].volume, static_cast<float>(i % 100) / 100) << k;
        EXPECT_EQ(played[k].source, "Soldier/Gun") << k;
    }
    // Odd numbers played Shot, and there are total / 2 of them rounded down; the even ones take
    // the rest. The counts include sounds that have already dropped out of the record.
    EXPECT_EQ(audio().countPlayed("Shot"), total / 2);
    EXPECT_EQ(audio().countPlayed("LetsGo"), total - total / 2);
    // Clearing resets the counts as well as the list.
    audio().clearPlayed();
    EXPECT_TRUE(audio().played().empty());
    EXPECT_EQ(audio().countPlayed("Shot"), 0u);
}

TEST_F(AudioTest, PlayingEndsAfterTheClipLengthAtItsPitchInRealTime) {
    // The expected frames are 60 divided by the size of the pitch: 30 at pitch 2, 120 at pitch
    // 0.5, and 60 at pitch -1, since a negative pitch takes as long as a positive one. Time scale
    // 0 changes nothing.
    struct Case { float pitch; float timeScale; int framesPlaying; };
    // 1 s clip at 60 frames a second; the time scale does not stretch sound
    for (Case c : {Case{1, 1, 60}, Case{2, 1, 30}, Case{0.5f, 1, 120}, Case{1, 0, 60}, Case{-1, 1, 60}}) {
        AudioSource& s = source();
        s.setClip(oneSecond);
        s.setPitch(c.pitch);
        world->clock().setTimeScale(c.timeScale);
        s.play();
        // Stopping one frame short and then stepping one more pins the end to an exact frame, so
        // an error of a single frame in either direction fails.
        frames(c.framesPlaying - 1);
        EXPECT_TRUE(s.isPlaying()) << "pitch " << c.pitch << " scale " << c.timeScale;
        frames(1);
        EXPECT_FALSE(s.isPlaying()) << "pitch " << c.pitch << " scale " << c.timeScale;
        EXPECT_FLOAT_EQ(s.time(), 0);
    }
}

TEST_F(AudioTest, LoopingClipPlaysOnAndWraps) {
    AudioSource& s = source();
    s.setClip(oneSecond);
    s.setLoop(true);
    s.play();
    // 90 frames are 1.5 s, so the one-second clip has wrapped once and stands at 0.5 s.
    frames(90);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5f, 1e-4);
}

TEST_F(AudioTest, OneShotsOverlapAndKeepTheSourcePlayingUntilTheLastEnds) {
    AudioSource& s = source();
    s.playOneShot(shot);
    // Each one-shot lasts 15 frames. The first runs from frame 0 to 15 and the second from 6 to
    // 21, so the source still plays at frame 15 and is done at 21.
    frames(6);
    s.playOneShot(shot);
    frames(9);  // the first has ended
    EXPECT_TRUE(s.isPlaying());
    frames(6);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, ListenerPauseHoldsEverySourceWhereItIs) {
    AudioSource& music = source("Music");
    music.setClip(oneSecond);
    music.play();
    AudioSource& voice = source("Voice");
    voice.playOneShot(shot);
    // This leaves 54 frames of the music and 9 of the first one-shot to play after the pause.
    frames(6);
    const float at = music.time();

    audio().setPaused(true);
    voice.playOneShot(oneSecond);  // starts paused too
    // Far longer than any clip here, so a source that kept counting under the pause would have
    // ended.
    seconds(5);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FLOAT_EQ(music.time(), at);
    EXPECT_TRUE(voice.isPlaying());

    audio().setPaused(false);
    // The music's remaining 54 frames run out here. The one-shot begun under the pause has its
    // full 60 frames counted from the resume, so 6 are left.
    frames(54);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_TRUE(voice.isPlaying()) << "the one-shot started while paused has 6 frames left";
    frames(6);
    EXPECT_FALSE(voice.isPlaying());
}

TEST_F(AudioTest, StopCutsTheClipAndEveryOneShot) {
    AudioSource& s = source();
    s.setClip(oneSecond);
    s.play();
    s.playOneShot(oneSecond);
    frames(3);
    // The clip and the one-shot each have 57 frames left at this point, so neither could have
    // ended by itself.
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0);
}

TEST_F(AudioTest, SwitchedOffSourceStopsAndRefusesToPlay) {
    AudioSource& s = source("Music");
    s.setClip(oneSecond);
    s.play();
    // Switching the entity off ends playback at once, with no frame stepped in between.
    s.entity().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    // A refused play is logged with the source and clip names and is not recorded, so the count
    // below stays at the one play that was heard.
    s.play();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(logs->contains("audio source on 'Music' is switched off; play of 'LetsGo' ignored"));
    EXPECT_EQ(audio().played().size(), 1u);
}

TEST_F(AudioTest, AnotherClipEndsWhatWasPlaying) {
    AudioSource& s = source();
    s.setClip(oneSecond);
    s.play();
    s.setClip(oneSecond);
    EXPECT_TRUE(s.isPlaying()) << "the same clip again changes nothing";
    // Setting a different clip stops the source without starting the new one, which needs its own
    // play.
    s.setClip(shot);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, PlayOnAwakePlaysWhenEnabled) {
    Entity& e = world->createEntity("Intro");
    // The entity is off while the source is added and given its clip, so the clip is in place when
    // switching on starts it. No play call is made.
    e.setActive(false);
    AudioSource& s = e.addComponent<AudioSource>();
    s.setClip(oneSecond);
    e.setActive(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(audio().countPlayed("LetsGo"), 1u);
}

TEST_F(AudioTest, DestroyedSourceLeavesTheSystemSound) {
    AudioSource& s = source();
    s.setClip(oneSecond);
    s.play();
    world->destroy(s.entity());
    // Twice the clip's length, so the system steps past the moment the destroyed source would have
    // ended. The record outlives the source.
    frames(120);
    EXPECT_EQ(audio().played().size(), 1u);
}

TEST_F(AudioTest, ClipFieldsByName) {
    ASSERT_TRUE(library().add("Step1", 0.3f).ok());
    EXPECT_FALSE(library().add("Step1", 0.3f).ok()) << "two clips may not share a name";
    EXPECT_FALSE(library().add("X", -1).ok());

    testing::PlainFieldContext ctx(*world);
    // Starts as a different clip, so the length of 0.3 below can only come from the read replacing
    // it.
    ClipRef clip = oneSecond;
    Status read = FieldCodec<ClipRef>::read(Json("Step1"), clip, ctx);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_FLOAT_EQ(clip->length, 0.3f);
    EXPECT_EQ(FieldCodec<ClipRef>::write(clip), Json("Step1"));
    // JSON null reads as no clip and is written back as null, so an empty reference survives a
    // save.
    ASSERT_TRUE(FieldCodec<ClipRef>::read(Json(nullptr), clip, ctx).ok());
    EXPECT_FALSE(clip);
    EXPECT_EQ(FieldCodec<ClipRef>::write(clip), Json(nullptr));
    Status unknown = FieldCodec<ClipRef>::read(Json("Stpe1"), clip, ctx);
    EXPECT_EQ(unknown.message(), "unknown audio clip 'Stpe1'");
}

TEST_F(AudioTest, ClipListsReadFromNamesAreSharedByEveryReader) {
    testing::PlainFieldContext ctx(*world);
    const Json names = Json::array({"LetsGo", "Shot"});
    ClipList a, b, other;
    ASSERT_TRUE(FieldCodec<ClipList>::read(names, a, ctx).ok());
    ASSERT_TRUE(FieldCodec<ClipList>::read(names, b, ctx).ok());
    // Sharing depends on the order of the names as well as on which names they are.
    ASSERT_TRUE(FieldCodec<ClipList>::read(Json::array({"Shot", "LetsGo"}), other, ctx).ok());
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], oneSecond);
    EXPECT_EQ(a[1], shot);
    EXPECT_TRUE(a.sharesWith(b)) << "the same names make one list";
    EXPECT_FALSE(a.sharesWith(other)) << "another order is another list";
    EXPECT_EQ(FieldCodec<ClipList>::write(a), names);

    // set in code, a list is its own, and changing it leaves the shared one alone
    b = ClipList{shot};
    EXPECT_FALSE(a.sharesWith(b));
    EXPECT_EQ(a.size(), 2u);
    b.clear();
    EXPECT_TRUE(b.empty());

    // An empty list is written as an empty array, not as null, unlike a single clip reference.
    ClipList empty;
    ASSERT_TRUE(FieldCodec<ClipList>::read(Json::array(), empty, ctx).ok());
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(FieldCodec<ClipList>::write(empty), Json::array());
    // One unknown name fails the whole read even though the other is good. The message is searched
    // rather than compared whole, so text around the name may vary.
    Status unknown = FieldCodec<ClipList>::read(Json::array({"Shot", "Stpe1"}), a, ctx);
    EXPECT_FALSE(unknown.ok());
    EXPECT_NE(unknown.message().find("unknown audio clip 'Stpe1'"), std::string::npos) << unknown.message();
    EXPECT_FALSE(FieldCodec<ClipList>::read(Json("Shot"), a, ctx).ok()) << "a list is written as a list";
}

}  // namespace
}  // namespace sk
