/*
 * Records ad events and answers questions about them from two stores under one mutex. The ring
 * holds the latest entries in full and feeds entries, select, words, size and report; counts_
 * holds a tally per distinct event and feeds count and forEachCount. The two can differ: after 300
 * equal events the tally says 300 while size gives 256. Readers get copies, so later records do
 * not change what they hold.
 */
#include "platform/ads/ad_timeline.h"

#include <algorithm>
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
// A word missing from a table fails the build here instead of reading past its end in toString. An
// enumerator appended after the last one must be named in its check.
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
    // Nine columns with three decimals keep the lines of a report aligned: 12.5 is printed as
    // 12.500 behind three blanks.
    std::snprintf(stamp, sizeof stamp, "%9.3f ", time);
    std::string out = stamp + words();
    if (!detail.empty()) out += " (" + detail + ")";
    return out;
}

// A placement set to the empty string matches only entries without one; an unset placement matches
// them all.
bool AdFilter::matches(const AdTimelineEntry& e) const {
    return (!network || *network == e.network) && (!kind || *kind == e.kind) &&
           (!placement || *placement == e.placement) && (!event || *event == e.event);
}

AdTimeline::AdTimeline() : ring_(kKept) {}

void AdTimeline::record(AdTimelineEntry entry) {
    std::lock_guard lock(mutex_);
    // Time and detail play no part, so repeats share one tally. Each new placement text adds
    // another, so counts_ stays small only while placements come from a small set.
    auto same = [&](const Counted& c) {
        return c.key.network == entry.network && c.key.kind == entry.kind && c.key.event == entry.event &&
               c.key.placement == entry.placement;
    };
    // Counting comes before the ring step, which moves the strings out of entry.
    if (auto it = std::find_if(counts_.begin(), counts_.end(), same); it != counts_.end()) ++it->n;
    else counts_.push_back({{0, entry.network, entry.kind, entry.placement, entry.event, {}}, 1});
    if (kept_ < kKept) ring_[(first_ + kept_++) % kKept] = std::move(entry);
    else {
        // In a full ring first_ is also the next slot to overwrite: event 257 lands in slot 0 and
        // first_ becomes 1, so entries() reads slots 1 to 255 and then 0.
        ring_[first_] = std::move(entry);  // the oldest goes
        first_ = (first_ + 1) % kKept;
    }
}

std::vector<AdTimelineEntry> AdTimeline::entries() const {
    std::lock_guard lock(mutex_);
    std::vector<AdTimelineEntry> out;
    out.reserve(kept_);
    for (std::size_t i = 0; i < kept_; ++i) out.push_back(ring_[(first_ + i) % kKept]);
    return out;
}

std::vector<AdTimelineEntry> AdTimeline::select(const AdFilter& filter) const {
    std::vector<AdTimelineEntry> out;
    // entries() takes the lock itself and the mutex is not recursive, so it must not be held here.
    // The elements are copies and may be moved from.
    for (auto& e : entries())
        if (filter.matches(e)) out.push_back(std::move(e));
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
    for (const Counted& c : counts_)
        if (filter.matches(c.key)) n += c.n;
    return n;
}

void AdTimeline::forEachCount(const std::function<void(const AdTimelineEntry&, std::size_t)>& visit) const {
    std::vector<Counted> counts;
    {
        // The lock ends before the visits, so visit may call the timeline again without a
        // deadlock.
        std::lock_guard lock(mutex_);
        counts = counts_;
    }
    for (const Counted& c : counts) visit(c.key, c.n);
}

std::size_t AdTimeline::size() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

std::string AdTimeline::report() const {
    std::string out;
    for (const auto& e : entries()) out += e.reportLine() + "\n";
    return out;
}

void AdTimeline::clear() {
    std::lock_guard lock(mutex_);
    // Old entries stay in the ring, out of reach, until record overwrites them.
    first_ = kept_ = 0;
    counts_.clear();
}

} // namespace sk::ads
