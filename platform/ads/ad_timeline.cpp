#include "platform/ads/ad_timeline.h"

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
