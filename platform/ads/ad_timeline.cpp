#include "platform/ads/ad_timeline.h"

#include <algorithm>
#include <cstdio>

namespace sk::ads {

std::string_view toString(AdNetworkId network) {
    switch (network) {
    case AdNetworkId::Primary: return "primary";
    case AdNetworkId::Secondary: return "secondary";
    case AdNetworkId::Consent: return "consent";
    }
    return "primary";
}

std::string_view toString(AdKind kind) {
    switch (kind) {
    case AdKind::Init: return "init";
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::AppOpen: return "app-open";
    case AdKind::Form: return "form";
    }
    return "init";
}

std::string_view toString(AdEvent event) {
    switch (event) {
    case AdEvent::Initialize: return "initialize";
    case AdEvent::Initialized: return "initialized";
    case AdEvent::InitFailed: return "init-failed";
    case AdEvent::Create: return "create";
    case AdEvent::Load: return "load";
    case AdEvent::Loaded: return "loaded";
    case AdEvent::LoadFailed: return "load-failed";
    case AdEvent::Show: return "show";
    case AdEvent::Shown: return "shown";
    case AdEvent::ShowFailed: return "show-failed";
    case AdEvent::Clicked: return "clicked";
    case AdEvent::Completed: return "completed";
    case AdEvent::Skipped: return "skipped";
    case AdEvent::Closed: return "closed";
    case AdEvent::Hide: return "hide";
    case AdEvent::Destroy: return "destroy";
    case AdEvent::Reward: return "reward";
    }
    return "initialize";
}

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

AdTimeline::AdTimeline() : ring_(kKept) {}

void AdTimeline::record(AdTimelineEntry entry) {
    std::lock_guard lock(mutex_);
    auto same = [&](const Counted& c) {
        return c.key.network == entry.network && c.key.kind == entry.kind && c.key.event == entry.event &&
               c.key.placement == entry.placement;
    };
    if (auto it = std::find_if(counts_.begin(), counts_.end(), same); it != counts_.end()) ++it->n;
    else counts_.push_back({{0, entry.network, entry.kind, entry.placement, entry.event, {}}, 1});
    if (kept_ < kKept) ring_[(first_ + kept_++) % kKept] = std::move(entry);
    else {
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
    first_ = kept_ = 0;
    counts_.clear();
}

} // namespace sk::ads
