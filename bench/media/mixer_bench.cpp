// What mixing the game's sound costs: one second of output (44.1 kHz stereo) with N
// shipped clips playing at once, through the OpenAL output the window uses, on a loopback
// device so that the mix is made when asked and timed. Per second of sound, at the
// window's 60 frames: 60 world steps, 60 syncs of every voice with its source, and the
// mixer's 44,100 frames.
//
//     build/ci/bench/media/mixer_bench
//
// BM_MixOneSecond/32 is the figure: its time is the share of one core that 32 sounding
// sources take (1 s of time would be all of it). BM_SyncOneSecond is our side alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/camera.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_output.h"
#include "platform/media/audio_source.h"
#include "platform/media/openal/openal_output.h"

namespace sk {
namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 60;

// The sounds of a firefight: rifles, steps, voices, a rotor, and the music.
constexpr const char* kClips[] = {"npc_rifle_fire",   "weapon_jackal_fire", "footstep_concrete_1", "taunt_come_out",
                                  "weapon_viper_fire", "footstep_concrete_3", "alert_contact",      "bullet_impact",
                                  "heli_rotor",        "npc_rifle_reload",  "voice_joke_1",        "drone_hum"};

struct Mix {
    std::unique_ptr<World> world = std::make_unique<World>();
    OpenAlOutput* output = nullptr;
    std::vector<std::int16_t> buffer = std::vector<std::int16_t>(kRate / kFrames * 2);

    explicit Mix(int sources) {
        if (Status st = world->service<AudioLibrary>().loadFile(std::string(SKIRMISH_CONTENT_DIR) + "/clips.json"); !st)
            throw std::runtime_error(st.message());
        Entity& cam = world->createEntity("Main Camera");
        cam.setTag("MainCamera");
        cam.addComponent<Camera>();
        OpenAlOptions options;
        options.loopbackRate = kRate;
        auto out = OpenAlOutput::open(*world, options);
        if (!out) throw std::runtime_error(out.error());
        output = out->get();
        world->service<AudioPlayback>().attach(std::move(*out));

        auto& library = world->service<AudioLibrary>();
        for (int i = 0; i < sources; ++i) {
            Entity& e = world->createEntity("Source " + std::to_string(i));
            const float angle = 2.4f * static_cast<float>(i);
            e.transform().setPosition({std::cos(angle) * (2.0f + i % 7), 0, std::sin(angle) * (2.0f + i % 7)});
            AudioSource& s = e.addComponent<AudioSource>();
            s.setPlayOnAwake(false);
            const bool music = i == 0;
            s.setClip(library.find(music ? "music_city_ruins" : kClips[static_cast<std::size_t>(i) % std::size(kClips)]));
            s.setSpatialBlend(music ? 0 : 1);
            s.setMaxDistance(music ? 500 : 30);
            s.setLoop(true);
            s.play();
        }
        world->step(1.0f / kFrames);
    }

    void second(bool render) {
        for (int f = 0; f < kFrames; ++f) {
            world->step(1.0f / kFrames);
            world->service<AudioPlayback>().sync();
            if (render) output->render(buffer.data(), kRate / kFrames);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
};

void BM_MixOneSecond(benchmark::State& state) {
    Mix mix(static_cast<int>(state.range(0)));
    for (auto _ : state) mix.second(true);
    state.counters["voices"] = mix.output->voicesInUse();
}
BENCHMARK(BM_MixOneSecond)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_SyncOneSecond(benchmark::State& state) {
    Mix mix(static_cast<int>(state.range(0)));
    for (auto _ : state) mix.second(false);
    state.counters["voices"] = mix.output->voicesInUse();
}
BENCHMARK(BM_SyncOneSecond)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sk

BENCHMARK_MAIN();
