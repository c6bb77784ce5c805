#pragma once
// The application's foreground/background notifier, and a simulated one that the program
// or a test drives. Handlers run on the thread that reports the change (the main thread
// for the simulated notifier).

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace sk::ads {

enum class AppState : std::uint8_t { Foreground, Background };
std::string_view toString(AppState state);  // "Foreground", "Background"

class AppStateNotifier {
public:
    using Handler = std::function<void(AppState)>;
    using Subscription = std::uint64_t;  // 0: none

    virtual ~AppStateNotifier() = default;
    virtual Subscription subscribe(Handler handler) = 0;
    virtual void unsubscribe(Subscription subscription) = 0;  // unknown or 0: nothing
};

class SimulatedAppState final : public AppStateNotifier {
public:
    Subscription subscribe(Handler handler) override;
    void unsubscribe(Subscription subscription) override;

    // Notifies every subscriber, also when the state does not change (the platform does).
    void set(AppState state);
    AppState current() const { return current_; }
    std::size_t subscribers() const { return handlers_.size(); }

private:
    struct Entry {
        Subscription id;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    Subscription next_ = 1;
    AppState current_ = AppState::Foreground;
};

} // namespace sk::ads
