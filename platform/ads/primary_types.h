#pragma once
// Values that travel between the game and the primary ad network: requests, sizes,
// positions, errors, rewards and the events of a full-screen ad.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sk::ads {

// The network's fixed banner sizes, in its own size units.
struct AdSize {
    int width = 0;
    int height = 0;
    static constexpr AdSize banner() { return {320, 50}; }
    static constexpr AdSize mediumRectangle() { return {300, 250}; }
    bool operator==(const AdSize&) const = default;
};

// Anchored positions. Top and Bottom are centred horizontally.
enum class AdPosition : std::uint8_t { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// The timeline's placement word of a banner: "smart-top" for a standard banner at the top,
// else the position and "-small" or "-large" ("bottom-right-large").
std::string bannerPlacementName(AdPosition position, AdSize size);
std::string_view toString(AdPosition position);  // "top", "top-left", ...

enum class ScreenOrientation : std::uint8_t { Landscape, Portrait };

enum class ChildDirectedTag : std::uint8_t { Unspecified, True, False };

struct RequestConfiguration {
    ChildDirectedTag tagForChildDirectedTreatment = ChildDirectedTag::Unspecified;
};

struct AdRequest {
    std::set<std::string> keywords;
};

// The network's request builder: a new, empty request, plus keywords.
class AdRequestBuilder {
public:
    AdRequestBuilder& addKeyword(std::string keyword) {
        request_.keywords.insert(std::move(keyword));
        return *this;
    }
    AdRequest build() const { return request_; }

private:
    AdRequest request_;
};

struct AdError {
    int code = 0;
    std::string message;
};

struct ResponseInfo {
    std::string text;
};

struct InitializationStatus {
    std::string description;
};

struct Reward {
    std::string type;
    double amount = 0;
};

struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

// Handlers a full-screen ad calls while it is shown; the empty ones are not called.
struct FullScreenEvents {
    std::function<void(const AdValue&)> onAdPaid;
    std::function<void()> onAdImpressionRecorded;
    std::function<void()> onAdClicked;
    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdFullScreenContentClosed;
    std::function<void(const AdError&)> onAdFullScreenContentFailed;
};

} // namespace sk::ads
