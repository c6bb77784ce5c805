#pragma once
// The ad timeline: every call the game makes on an ad network and every callback a
// network makes back, in the order they happened, stamped with game time. Tests and the
// run report read it; its words are fixed (network, kind, placement, event).
//
// Writers pass the time themselves, so a network reporting from another thread stamps the
// line with a time it captured on the main thread instead of reading the clock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sk::ads {

enum class AdNetworkId : std::uint8_t { Primary, Secondary, Consent };
enum class AdKind : std::uint8_t { Init, Banner, Interstitial, Rewarded, AppOpen, Form };
enum class AdEvent : std::uint8_t {
    Initialize, Initialized, InitFailed,
    Create, Load, Loaded, LoadFailed,
    Show, Shown, ShowFailed, Clicked, Completed, Skipped, Closed,
    Hide, Destroy, Reward,
};

std::string_view toString(AdNetworkId network);  // "primary", "secondary", "consent"
std::string_view toString(AdKind kind);          // "init", "banner", ..., "app-open", "form"
std::string_view toString(AdEvent event);        // "initialize", ..., "load-failed", ...
// Every word of each, in the enumeration's order (the scenario reader offers them).
std::span<const std::string_view> adNetworkWords();
std::span<const std::string_view> adKindWords();
std::span<const std::string_view> adEventWords();

// The parts of an entry's detail that a tester reads apart (the run report), where the call
// or callback has them; empty otherwise.
struct AdFacts {
    std::string adUnit;   // the ad-unit identifier a load or a banner asked for
    std::string keyword;  // the request's keywords, blank-separated
    std::string error;    // the error text of a failure
    std::string reason;   // how a shown ad or consent form ended ("consent given", "COMPLETED")

    static AdFacts unit(std::string adUnit, std::string keyword = {}) {
        AdFacts f;
        f.adUnit = std::move(adUnit);
        f.keyword = std::move(keyword);
        return f;
    }
    static AdFacts failed(std::string error) {
        AdFacts f;
        f.error = std::move(error);
        return f;
    }
    static AdFacts ended(std::string reason) {
        AdFacts f;
        f.reason = std::move(reason);
        return f;
    }
};

struct AdTimelineEntry {
    double time = 0;  // game clock, scaled seconds
    AdNetworkId network = AdNetworkId::Primary;
    AdKind kind = AdKind::Init;
    std::string placement;  // banner position word, secondary placement id, or empty
    AdEvent event = AdEvent::Initialize;
    std::string detail;     // free text: ad number, ad unit, test mode, error...
    AdFacts facts = {};

    // "primary banner smart-top create" (empty placement leaves no gap: "primary init initialize")
    std::string words() const;
    // words() with the time in front and the detail behind, for the run report
    std::string reportLine() const;
};

// Every field that is set must match.
struct AdFilter {
    std::optional<AdNetworkId> network = std::nullopt;
    std::optional<AdKind> kind = std::nullopt;
    std::optional<std::string> placement = std::nullopt;
    std::optional<AdEvent> event = std::nullopt;

    bool matches(const AdTimelineEntry& e) const;
};

// Thread-safe: a network may report from a background thread.
//
// A game plays for hours: the timeline keeps the last kKept entries in full and, for
// every event since the last clear, a count by network, kind, placement and event, so
// that it never grows past what a short session fills.
class AdTimeline {
public:
    static constexpr std::size_t kKept = 256;

    AdTimeline();
    void record(AdTimelineEntry entry);

    // The kept entries, oldest first, and those of them that match.
    std::vector<AdTimelineEntry> entries() const;
    std::vector<AdTimelineEntry> select(const AdFilter& filter) const;
    std::vector<std::string> words(const AdFilter& filter = {}) const;
    std::size_t size() const;  // of entries()
    std::string report() const;  // one reportLine() per kept entry
    // Every event since the last clear that matches, kept or not.
    std::size_t count(const AdFilter& filter) const;
    // Every kind of event seen since the last clear (time and detail left empty) with how
    // often it came.
    void forEachCount(const std::function<void(const AdTimelineEntry&, std::size_t)>& visit) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<AdTimelineEntry> ring_;  // made whole at the start; the oldest at first_
    std::size_t first_ = 0, kept_ = 0;
    struct Counted {
        AdTimelineEntry key;
        std::size_t n;
    };
    std::vector<Counted> counts_;
};

} // namespace sk::ads
