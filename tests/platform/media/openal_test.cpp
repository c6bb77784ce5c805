// The OpenAL output heard through a loopback device of its own: the test renders the mix
// and measures it. No device of the system is opened.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/core/camera.h"
#include "platform/media/audio_mix.h"
#include "platform/media/audio_output.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "platform/media/openal/openal_output.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// The mix is rendered at twice the clips' rate, so what is measured has gone through the mixer's
// rate conversion too.
constexpr int kRate = 44100;
constexpr int kClipRate = 22050;
// the mixer dithers its 16-bit output: silence is a hiss a bit under one step
constexpr double kSilent = 1e-4;

// A 440 Hz tone, steady or rising from 0 to full over its length: then how loud it is
// tells how far into the clip the output is.
void writeTone(const fs::path& file, double seconds, bool rising) {
    const int frames = static_cast<int>(seconds * kClipRate);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames));
    // The rising tone's peak at frame i is 30000 * i / frames: 7500 a quarter of the way in, 15000
    // halfway. The steady tone keeps a peak of 15000 throughout.
    for (int i = 0; i < frames; ++i)
        pcm[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
            (rising ? 30000.0 * i / frames : 15000.0) * std::sin(2 * M_PI * 440.0 * i / kClipRate));
    // Copies the number's bytes as the machine holds them, which matches WAV's low-byte-first
    // order on a little-endian host.
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(frames * 2);
    std::ofstream out(file, std::ios::binary);
    // The fields describe 16-bit mono: 2 bytes a frame, hence kClipRate * 2 bytes a second.
    out << "RIFF" << u32(36 + bytes) << "WAVEfmt " << u32(16) << u16(1) << u16(1) << u32(kClipRate)
        << u32(kClipRate * 2) << u16(2) << u16(16) << "data" << u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

// RMS levels where 1 is full scale, so a sine with a peak of 15000 measures about 0.32 before any
// gain or panning.
struct Levels {
    double left = 0, right = 0;
    // The louder channel, not the sum. A silence check on it therefore covers both channels.
    double both() const { return std::max(left, right); }
};

class OpenAlTest : public testing::WorldTest {
protected:
    // The tone files must be written before the library loads them, since loading reads each file
    // for its length. Two clips share one file so that the same sound can be heard in either
    // volume group.
    OpenAlTest() {
        std::string pattern = (fs::path(::testing::TempDir()) / "skirmish-openal-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        writeTone(dir_ / "rise.wav", 2.0, true);
        writeTone(dir_ / "steady.wav", 1.0, false);
        Status st = world->service<AudioLibrary>().load(
            Json::parse(R"({"clips": [{"name": "rise", "file": "rise.wav"},
                                      {"name": "hum", "file": "steady.wav"},
                                      {"name": "theme", "file": "steady.wav", "group": "music"}]})"),
            dir_, "clips.json");
        EXPECT_TRUE(st.ok()) << st.message();

        Entity& cam = world->createEntity("Main Camera");
        // The tag makes this camera the main one, whose place and direction are the listener's. It
        // stays at the origin unturned until a test moves it.
        cam.setTag("MainCamera");
        cam.addComponent<Camera>();

        OpenAlOptions options;
        options.loopbackRate = kRate;
        auto out = OpenAlOutput::open(*world, options);
        // A constructor cannot use the fatal assertions, so a failed open is reported here and
        // leaves output null. That is why each test begins by asserting it.
        if (!out) {
            ADD_FAILURE() << out.error();
            return;
        }
        // The plain pointer is taken before ownership moves to the playback service, and it stays
        // valid as long as the service keeps the output.
        output = out->get();
        world->service<AudioPlayback>().attach(std::move(*out));
    }
    ~OpenAlTest() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // With the default blend of 0 the position has no effect on what is heard. The source stays
    // silent until the test calls play.
    AudioSource& source(const char* name, const char* clip, vec3 at = vec3(0), float blend = 0) {
        Entity& e = world->createEntity(name);
        e.transform().setPosition(at);
        AudioSource& s = e.addComponent<AudioSource>();
        s.setPlayOnAwake(false);
        s.setSpatialBlend(blend);
        s.setClip(world->service<AudioLibrary>().find(clip));
        return s;
    }
    // One frame of the game, then `seconds` of mix; the RMS of each channel over its last
    // `tail` seconds.
    Levels hear(double seconds, double tail = 0.05) {
        frames(1);
        // Hands the sources' state after this frame to the output. Without it the render would use
        // the state of an earlier call.
        world->service<AudioPlayback>().sync();
        const int frameCount = static_cast<int>(seconds * kRate);
        // Two samples a frame, left then right.
        std::vector<std::int16_t> mix(static_cast<std::size_t>(frameCount) * 2);
        output->render(mix.data(), frameCount);
        // Measuring the end alone lets changes made just before the call settle first. The default
        // 0.05 s holds 22 whole periods of the 440 Hz tone.
        const int from = frameCount - static_cast<int>(tail * kRate);
        Levels l;
        for (int i = from; i < frameCount; ++i) {
            l.left += std::pow(mix[static_cast<std::size_t>(2 * i)] / 32768.0, 2);
            l.right += std::pow(mix[static_cast<std::size_t>(2 * i + 1)] / 32768.0, 2);
        }
        l.left = std::sqrt(l.left / (frameCount - from));
        l.right = std::sqrt(l.right / (frameCount - from));
        return l;
    }

    OpenAlOutput* output = nullptr;

private:
    fs::path dir_;
};

TEST_F(OpenAlTest, TheListenerPauseIsSilentAndResumesWhereItStopped) {
    ASSERT_TRUE(output);
    AudioSource& s = source("Voice", "rise");
    s.play();
    const double half = hear(0.5).both();  // a quarter of the way up the rise
    EXPECT_GT(half, 0.02);

    world->service<AudioSystem>().setPaused(true);
    EXPECT_LT(hear(0.5).both(), kSilent) << "paused: nothing at all";
    // The same clip as the one on hold, so it has its own place in the rise and needs its own
    // voice.
    s.playOneShot(world->service<AudioLibrary>().find("rise"));
    EXPECT_LT(hear(0.2).both(), kSilent) << "a sound started under the pause waits";

    world->service<AudioSystem>().setPaused(false);
    const double resumed = hear(0.05).both();
    // The level is a measure of position. Going on from 0.5 s gives about 1.1 times the earlier
    // level, within the quarter allowed. Starting again would give a small fraction of it, and
    // running on through the 0.7 s of paused mix would more than double it.
    EXPECT_NEAR(resumed, half, half * 0.25) << "on from where it stopped, not from the start nor further on";
    EXPECT_EQ(output->voicesInUse(), 2) << "the clip and the one-shot that waited";
}

TEST_F(OpenAlTest, SpatialSourcesArePannedAndFadedByDistanceFromTheListener) {
    ASSERT_TRUE(output);
    struct Case {
        const char* name;
        vec3 at;
        float blend;
        RolloffMode rolloff;
        float maxDistance;
        // What the ear should find: one side more than twice as loud as the other, both within 5
        // percent, or nothing.
        enum { Right, Left, Centre, Silent } heard;
    };
    // The third case has the first one's position with blend 0, which shows that the blend and not
    // the place causes the panning. The last stands 12 away with a linear fade that reaches zero
    // at 10.
    for (const Case& c : {Case{"right of the camera", {3, 0, 0}, 1, RolloffMode::Logarithmic, 500, Case::Right},
                          Case{"left of the camera", {-3, 0, 0}, 1, RolloffMode::Logarithmic, 500, Case::Left},
                          Case{"flat, placed right", {3, 0, 0}, 0, RolloffMode::Logarithmic, 500, Case::Centre},
                          Case{"past a linear maximum", {0, 0, 12}, 1, RolloffMode::Linear, 10, Case::Silent}}) {
        SCOPED_TRACE(c.name);
        AudioSource& s = source(c.name, "rise", c.at, c.blend);
        s.setRolloffMode(c.rolloff);
        s.setMaxDistance(c.maxDistance);
        // Looping keeps the source playing for as long as a case needs. After 1 s of mix the tone
        // is halfway up its rise, loud enough to compare.
        s.setLoop(true);
        s.play();
        Levels l = hear(1.0);
        switch (c.heard) {
            case Case::Right: EXPECT_GT(l.right, 2 * l.left); break;
            case Case::Left: EXPECT_GT(l.left, 2 * l.right); break;
            case Case::Centre: EXPECT_NEAR(l.left, l.right, 0.05 * l.right); break;
            case Case::Silent: EXPECT_LT(l.both(), kSilent); break;
        }
        // Comparing sides alone could pass on faint noise, so a case meant to be heard must also
        // be clearly loud.
        if (c.heard != Case::Silent) {
            EXPECT_GT(l.both(), 0.02);
        }
        // Besides being checked, the removal keeps this source out of the next case's mix.
        world->destroy(s.entity());
        frames(1);
        EXPECT_LT(hear(0.1).both(), kSilent) << "a destroyed source leaves nothing playing";
    }

    // the listener turned round: what was on its right is on its left
    Camera::main(*world)->transform().setRotation(eulerToQuat({0, 180, 0}));
    AudioSource& s = source("behind", "rise", {3, 0, 0}, 1);
    s.setLoop(true);
    s.play();
    Levels l = hear(1.0);
    EXPECT_GT(l.left, 2 * l.right);
}

TEST_F(OpenAlTest, ThePlayersVolumesAndMuteSetTheGain) {
    ASSERT_TRUE(output);
    AudioSource& music = source("Music", "theme");
    // The mix runs for more seconds in this test than the one-second clip lasts, so without
    // looping the later silences would prove nothing.
    music.setLoop(true);
    music.play();
    const double full = hear(1.0).both();
    // Fatal, because the later checks compare against this level and would mean little if it were
    // near zero.
    ASSERT_GT(full, 0.02);

    // The percentage scales the amplitude directly: 50 halves the RMS level. It is written to the
    // preferences and takes effect on the sound already playing at the next hear.
    setVolumePercent(world->prefs(), AudioGroup::Music, 50);
    EXPECT_NEAR(hear(0.5).both(), full / 2, full * 0.1);
    setVolumePercent(world->prefs(), AudioGroup::Effects, 0);
    EXPECT_NEAR(hear(0.5).both(), full / 2, full * 0.1) << "effects are the other volume";
    AudioSource& hum = source("Hum", "hum");
    // Data gives the hum no group, so it belongs to effects, whose volume is already 0.
    hum.setLoop(true);
    hum.play();
    EXPECT_NEAR(hear(0.5).both(), full / 2, full * 0.1) << "an effect at effects volume 0 adds nothing";

    // Back to full volume so that the silence below is due to the mute alone.
    setVolumePercent(world->prefs(), AudioGroup::Music, 100);
    music.setMute(true);
    EXPECT_LT(hear(0.5).both(), kSilent);
    // Unmuted before the stop, so the last silence is due to the stop alone.
    music.setMute(false);
    music.stop();
    EXPECT_LT(hear(0.2).both(), kSilent);
}

}  // namespace
}  // namespace sk
