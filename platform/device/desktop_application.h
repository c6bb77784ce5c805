#pragma once
// The desktop backend: links go to the system browser through xdg-open, started with an
// argument vector (never a shell). Only web links (http, https) and the store's own
// scheme ("market://...") are handed over; anything else (file:, javascript:, a custom
// handler) is refused, because a link is a setting that could have been tampered with.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/application.h"

namespace sk {

// Why `url` may not be opened in the browser, or ok. Schemes compare without case.
Status checkBrowserUrl(std::string_view url, const std::vector<std::string>& storeSchemes);

class DesktopApplicationBackend final : public ApplicationBackend {
public:
    using Launcher = std::function<Status(const std::vector<std::string>& argv)>;

    explicit DesktopApplicationBackend(Launcher launcher = {}, std::vector<std::string> storeSchemes = {"market"});

    Status openUrl(const std::string& url) override;
    NetworkReachability reachability() const override { return reachability_; }
    void setReachability(NetworkReachability r) { reachability_ = r; }

private:
    Launcher launcher_;
    std::vector<std::string> storeSchemes_;
    NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
};

} // namespace sk
