/*
 * Names a banner's position and joins it with the size into one placement word.
 */
#include "platform/ads/primary_types.h"

namespace sk::ads {

std::string_view toString(AdPosition position) {
    switch (position) {
    case AdPosition::Top: return "top";
    case AdPosition::Bottom: return "bottom";
    case AdPosition::TopLeft: return "top-left";
    case AdPosition::TopRight: return "top-right";
    case AdPosition::BottomLeft: return "bottom-left";
    case AdPosition::BottomRight: return "bottom-right";
    case AdPosition::Center: return "center";
    }
    return "top";
}

std::string bannerPlacementName(AdPosition position, AdSize size) {
    // Small means exactly 320x50: at Top that gives "smart-top", while 300x250 there gives
    // "top-large" and 320x50 at Bottom gives "bottom-small".
    const bool small = size == AdSize::banner();
    if (position == AdPosition::Top && small) return "smart-top";
    return std::string(toString(position)) + (small ? "-small" : "-large");
}

} // namespace sk::ads
