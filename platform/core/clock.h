#pragma once
// The world's clock: scaled game time (stops at time scale 0), real time, frame times.

#include <cstdint>

namespace sk {

class Clock {
public:
    // Step 1 of a frame: advance by dt real seconds.
    void advance(float dt) {
        unscaledDelta_ = dt;
        delta_ = dt * timeScale_;
        realTime_ += dt;
        time_ += static_cast<double>(delta_);
        smoothDelta_ = frame_ == 0 ? delta_ : smoothDelta_ + (delta_ - smoothDelta_) * 0.2f;
        ++frame_;
    }
    void markSceneLoaded() { sceneLoadTime_ = time_; }

    float time() const { return static_cast<float>(time_); }
    double timeExact() const { return time_; }
    float deltaTime() const { return delta_; }
    float smoothDeltaTime() const { return smoothDelta_; }
    float realTime() const { return static_cast<float>(realTime_); }
    double realTimeExact() const { return realTime_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float timeSinceLevelLoad() const { return static_cast<float>(time_ - sceneLoadTime_); }
    std::uint64_t frameCount() const { return frame_; }
    const std::uint64_t& frameCounter() const { return frame_; }  // lives as long as the clock

    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

private:
    double time_ = 0;
    double realTime_ = 0;
    double sceneLoadTime_ = 0;
    float delta_ = 0;
    float unscaledDelta_ = 0;
    float smoothDelta_ = 0;
    float timeScale_ = 1;
    std::uint64_t frame_ = 0;
};

} // namespace sk
