#pragma once
// What the player sees of the ads right now: the full-screen ad being shown (one at a time,
// whichever network shows it) and the banners on screen. The simulated networks fill it;
// the desktop program draws it as labelled placeholders and lets the player close the
// full-screen ad with one of the user's actions.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_timeline.h"
#include "platform/ads/primary_types.h"

namespace sk::ads {

// Watched to the end, skipped, or closed some other way.
enum class UserAction : std::uint8_t { Watched, Skipped, Closed };
std::string_view toString(UserAction action);  // "watched", "skipped", "closed"

struct ShownFullScreenAd {
    AdNetworkId network = AdNetworkId::Primary;
    AdKind kind = AdKind::Interstitial;
    std::string placement;
    std::string label;  // "primary interstitial ad 3"
};

struct VisibleBanner {
    AdNetworkId network = AdNetworkId::Primary;
    std::string placement;
    AdPosition position = AdPosition::Top;
    AdSize size;
    std::string label;
};

struct VisibleAds {
    std::vector<VisibleBanner> banners;
    std::optional<ShownFullScreenAd> fullScreen;
};

class AdScreen {
public:
    using Closer = std::function<void(UserAction)>;

    bool busy() const { return current_.has_value(); }
    const std::optional<ShownFullScreenAd>& current() const { return current_; }

    // The network that shows an ad takes the screen and says how to close it.
    void open(ShownFullScreenAd ad, Closer closer) {
        current_ = std::move(ad);
        closer_ = std::move(closer);
    }
    void release() {
        current_.reset();
        closer_ = nullptr;
    }
    // The player's action on the ad being shown; false when none is shown.
    bool close(UserAction action) {
        if (!current_ || !closer_) return false;
        Closer c = std::move(closer_);
        c(action);
        return true;
    }

private:
    std::optional<ShownFullScreenAd> current_;
    Closer closer_;
};

} // namespace sk::ads
