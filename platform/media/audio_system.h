#pragma once
// The world's audio: the global listener pause, the sources that are sounding, and the
// record of the sounds started (the headless program has no speakers; tests and run
// reports read this record instead). The record keeps the last kKept sounds, oldest first,
// and a count of every clip, so a world that plays for hours does not grow.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace sk {

class AudioSource;

struct PlayedSound {
    std::string clip;
    std::string source;  // path of the source's entity
    double time = 0;      // game clock when it started
    double realTime = 0;
    bool oneShot = false;
    float volume = 1;     // the source's volume, times the one-shot's scale
    float pitch = 1;
    bool muted = false;
};

class AudioSystem final : public WorldService {
public:
    static constexpr std::size_t kKept = 256;

    explicit AudioSystem(World& world);

    // The listener pause: every source holds where it is until un-paused.
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    std::span<const PlayedSound> played() const { return {record_.data() + first_, recorded_}; }
    std::size_t countPlayed(std::string_view clip) const;
    const PlayedSound* lastPlayed() const { return recorded_ ? &record_[first_ + recorded_ - 1] : nullptr; }
    void clearPlayed() { first_ = recorded_ = countsUsed_ = 0; }

    // Step 2: sounding sources move on by the frame's real time.
    void beforeUpdate() override;

private:
    friend class AudioSource;
    void started(AudioSource& source, const std::string& clip, bool oneShot, float volume);

    World& world_;
    bool paused_ = false;
    std::vector<Ref<AudioSource>> sounding_;
    // Made whole at the start, twice the record's length, its strings with room for a clip
    // name and a path, so that recording a sound allocates nothing. The record is the
    // recorded_ entries from first_; when it reaches the end it moves back to the front,
    // once every kKept sounds.
    std::vector<PlayedSound> record_;
    std::size_t first_ = 0, recorded_ = 0;
    // By clip, since the last clear: the first countsUsed_ entries; all of them made at the
    // start with room for a clip's name.
    static constexpr std::size_t kCountRoom = 64;
    std::vector<std::pair<std::string, std::size_t>> counts_;
    std::size_t countsUsed_ = 0;
};

} // namespace sk
