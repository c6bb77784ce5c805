#pragma once
// Scripts for the simulated ad networks: what a load delivers and after how long, and what
// the user does with a shown ad. A standing script answers every request for its key; a
// queued one answers the next request only, ahead of the standing one.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_screen.h"

namespace sk::ads {

// What a simulated network's load fails with while the device is offline.
inline constexpr const char* kNoNetworkError = "No network connection.";

// Where the primary network reports the end of its initialisation.
enum class CallbackThread : std::uint8_t { Background, Main };

struct LoadScript {
    bool fill = true;
    std::optional<std::string> error = std::string("No fill.");  // on failure; empty: no error object
    float latency = 0;              // real seconds; 0 delivers in the next frame
    bool withResponseInfo = true;   // primary only: a loaded ad reports response information

    static LoadScript failing(std::optional<std::string> error = std::string("No fill."), float latency = 0) {
        LoadScript s;
        s.fill = false;
        s.error = std::move(error);
        s.latency = latency;
        return s;
    }
    static LoadScript after(float latency) {
        LoadScript s;
        s.latency = latency;
        return s;
    }
};

struct ShowScript {
    UserAction action = UserAction::Watched;
    float viewSeconds = 0;         // real seconds the ad stays up before the action
    bool holdUntilClosed = false;  // stay up until the player closes it (AdScreen::close)
    bool click = false;            // the user taps the ad once while it is up
    std::optional<std::string> failure = std::nullopt;  // the show fails with this message
};

template <class Script>
class ScriptBook {
public:
    void set(const std::string& key, Script script) { standing_[key] = std::move(script); }
    void queue(const std::string& key, Script script) { once_[key].push_back(std::move(script)); }

    // The script for one request: queued for the key, queued for every key (""),
    // standing for the key, standing for every key, else the default.
    Script next(const std::string& key) {
        for (const std::string& k : {key, std::string()}) {
            auto it = once_.find(k);
            if (it != once_.end() && !it->second.empty()) {
                Script s = std::move(it->second.front());
                it->second.pop_front();
                return s;
            }
        }
        if (auto it = standing_.find(key); it != standing_.end()) return it->second;
        if (auto it = standing_.find(std::string()); it != standing_.end()) return it->second;
        return Script{};
    }
    const Script& standing(const std::string& key) const {
        static const Script none{};
        if (auto it = standing_.find(key); it != standing_.end()) return it->second;
        if (auto it = standing_.find(std::string()); it != standing_.end()) return it->second;
        return none;
    }

private:
    std::map<std::string, Script> standing_;
    std::map<std::string, std::deque<Script>> once_;
};

// Calls due at a real time, run by the network's tick in due order (ties: in order asked).
// A call asked for during a tick waits for the next tick, so callbacks never chain within one.
class DueCalls {
public:
    void at(double due, std::function<void()> fn) { calls_.push_back({due, seq_++, std::move(fn)}); }
    void runDue(double now);
    std::size_t pending() const { return calls_.size(); }

private:
    struct Call {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Call> calls_;
    std::uint64_t seq_ = 0;
};

} // namespace sk::ads
