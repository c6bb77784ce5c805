#include "platform/ads/ad_timeline.h"

#include <cstdio>
#include <iterator>

namespace sk::ads {

namespace {
// In the order of the enumerations: a value's word is at its index.
constexpr std::string_view kNetworkWords[] = {"primary", "secondary", "consent"};
constexpr std::string_view kKindWords[] = {"init", "banner", "interstitial", "rewarded", "app-open", "form"};
constexpr std::string_view kEventWords[] = {
    "initialize", "initialized", "init-failed", "create", "load",   "loaded",  "load-failed", "show", "shown",
    "show-failed", "clicked",    "completed",   "skipped", "closed", "hide",    "destroy",     "reward",
};
static_assert(std::size(kNetworkWords) == static_cast<std::size_t>(AdNetworkId::Consent) + 1);
static_assert(std::size(kKindWords) == static_cast<std::size_t>(AdKind::Form) + 1);
static_assert(std::size(kEventWords) == static_cast<std::size_t>(AdEvent::Reward) + 1);
}  // namespace

std::string_view toString(AdNetworkId network) { return kNetworkWords[static_cast<std::size_t>(network)]; }
std::string_view toString(AdKind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }
std::string_view toString(AdEvent event) { return kEventWords[static_cast<std::size_t>(event)]; }

std::span<const std::string_view> adNetworkWords() { return kNetworkWords; }
std::span<const std::string_view> adKindWords() { return kKindWords; }
std::span<const std::string_view> adEventWords() { return kEventWords; }

std::string AdTimelineEntry::words() const {
    std::string out;
    out += toString(network);
    out += ' ';
    out += toString(kind);
    if (!placement.empty()) {
        out += ' ';
        out += placement;
    }
    out += ' ';
    out += toString(event);
    return out;
}

std::string AdTimelineEntry::reportLine() const {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9.3f ", time);
    std::string out = stamp + words();
    if (!detail.empty()) out += " (" + detail + ")";
    return out;
}

bool AdFilter::matches(const AdTimelineEntry& e) const {
    return (!network || *network == e.network) && (!kind || *kind == e.kind) &&
           (!placement || *placement == e.placement) && (!event || *event == e.event);
}

void AdTimeline::record(AdTimelineEntry entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<AdTimelineEntry> AdTimeline::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<AdTimelineEntry> AdTimeline::select(const AdFilter& filter) const {
    std::lock_guard lock(mutex_);
    std::vector<AdTimelineEntry> out;
    for (const auto& e : entries_)
        if (filter.matches(e)) out.push_back(e);
    return out;
}

std::vector<std::string> AdTimeline::words(const AdFilter& filter) const {
    std::vector<std::string> out;
    for (const auto& e : select(filter)) out.push_back(e.words());
    return out;
}

std::size_t AdTimeline::count(const AdFilter& filter) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (filter.matches(e)) ++n;
    return n;
}

std::size_t AdTimeline::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::string AdTimeline::report() const {
    std::string out;
    for (const auto& e : entries()) out += e.reportLine() + "\n";
    return out;
}

void AdTimeline::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace sk::ads
